/*
 * Measures free room on the disk of a folder and words the intake message when a drop does not fit
 * with the reserve kept.
 */
#include "disk_space.h"

#include <QStorageInfo>

namespace disk_space {

namespace {
qint64 megabytes_up(qint64 bytes)
{
    // Rounds up to whole mebibytes: 1 byte gives 1, exactly 1 << 20 gives 1.
    return (bytes + (1 << 20) - 1) >> 20;
}
} // namespace

std::function<qint64(const QString&)>& free_bytes()
{
    // Held in a static so that assigning through the returned reference swaps the probe for every
    // later caller.
    static std::function<qint64(const QString&)> probe = [](const QString& folder) -> qint64 {
        const QStorageInfo disk(folder);
        return disk.isValid() ? disk.bytesAvailable() : -1;
    };
    return probe;
}

bool room_for(qint64 bytes, qint64 free)
{
    // Unknown free space (-1) never blocks a copy.
    return free < 0 || free >= bytes + reserve;
}

QString intake_message(int files, qint64 bytes, qint64 free)
{
    return QStringLiteral("Недостаточно места на диске: не добавлено файлов: %1. Нужно %2 МБ "
                          "(файлы %3 МБ и запас %4 МБ для листов и экспорта), свободно %5 МБ. "
                          "Освободите место на диске и перетащите эти файлы снова.")
        .arg(files)
        .arg(megabytes_up(bytes + reserve))
        .arg(megabytes_up(bytes))
        .arg(reserve >> 20)
        .arg(qMax<qint64>(0, free) >> 20);
}

} // namespace disk_space
