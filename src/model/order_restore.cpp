/*
 * Decides which journal entries of a run folder come back, rescues the copies of those that
 * cannot, clears out the rest and words the operator's message. check_copies moves entries whose
 * file is missing, is not a file, or differs from its recorded size into reading.rejected.
 * copies_to_keep_aside reads that list, or, when the journal was unreadable, the folder itself, to
 * name files for move_aside. remove_unlisted deletes everything not kept except the folder's own
 * files, and report summarises reading together with the count restored and the rescue folder.
 */
#include "order_restore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace order_restore {

namespace {

// The journal and any name starting with "run.lock" belong to the folder itself and are never
// moved. remove_unlisted also skips them, except a directory sitting under the journal's name.
bool own_file(const QString& name)
{
    return name == order_journal::file_name() || name.startsWith(QStringLiteral("run.lock"));
}

bool sheet_file(const QString& name)
{
    return name.startsWith(QStringLiteral("sheet-")) && name.endsWith(QStringLiteral(".raw"));
}

// Lines of the message listing the entries that did not come back; a long list is cut.
constexpr int listed_max = 20;

} // namespace

// New rejects are appended after any that parse already made, and the current index is remapped
// onto the kept entries as parse does it.
void check_copies(const QString& folder, JournalReading& reading)
{
    QList<JournalPhoto> kept;
    kept.reserve(reading.journal.photos.size());
    int current = -1;
    for (qsizetype i = 0; i < reading.journal.photos.size(); ++i) {
        const JournalPhoto& p = reading.journal.photos[i];
        // parse has already checked p.copy to be a plain file name, so this path stays inside
        // folder.
        const QFileInfo copy(folder + QLatin1Char('/') + p.copy);
        QString reason;
        if (!copy.exists())
            reason = QStringLiteral("нет копии файла");
        else if (!copy.isFile())
            reason = QStringLiteral("на месте копии файла не файл");
        else if (p.bytes >= 0 && copy.size() != p.bytes)
            reason = QStringLiteral("копия файла повреждена (%1 байт вместо %2)").arg(copy.size()).arg(p.bytes);
        if (!reason.isEmpty()) {
            // The name is kept only when a file exists under it, as for a size mismatch, so that
            // file can be moved aside. A missing copy, or a directory in its place, leaves the
            // name empty.
            reading.rejected.append({copy.isFile() ? p.copy : QString(), p.caption, reason});
            continue;
        }
        if (i == reading.journal.current)
            current = int(kept.size());
        kept.append(p);
    }
    reading.journal.photos = std::move(kept);
    // When the current photo was dropped, the first kept one becomes current; when none is kept,
    // current becomes -1.
    reading.journal.current = current >= 0 ? current : (reading.journal.photos.isEmpty() ? -1 : 0);
}

QStringList copies_to_keep_aside(const QString& folder, const JournalReading& reading)
{
    QStringList names;
    // When the journal was read, only files of rejected entries that are still present are named.
    // When it was unreadable, any regular file may be a copy, so every one is named, hidden ones
    // included, except the folder's own files and composed sheets.
    if (reading.unreadable.isEmpty()) {
        for (const JournalRejected& r : reading.rejected)
            if (!r.copy.isEmpty() && QFileInfo(folder + QLatin1Char('/') + r.copy).isFile())
                names << r.copy;
        return names;
    }
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        if (!own_file(f.fileName()) && !sheet_file(f.fileName()))
            names << f.fileName();
    return names;
}

QString move_aside(const QString& folder, const QStringList& names, const QString& base)
{
    if (names.isEmpty())
        return {};
    // The target is named after the folder's last component, with -2, -3 and so on added until the
    // name is free: run, then run-2.
    QString target = base + QLatin1Char('/') + QFileInfo(folder).fileName();
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + QLatin1Char('/') + QFileInfo(folder).fileName() + QStringLiteral("-%1").arg(n);
    // If the folder cannot be made, nothing is moved and the result is empty.
    if (!QDir().mkpath(target))
        return {};
    int moved = 0;
    for (const QString& name : names) {
        const QString from = folder + QLatin1Char('/') + name, to = target + QLatin1Char('/') + name;
        // The copies are read-only; a rename keeps them so, a copy across disks is made so.
        if (QFile::rename(from, to) ||
            (QFile::copy(from, to) && QFileInfo(to).size() == QFileInfo(from).size() &&
             QFile::setPermissions(from, QFileDevice::ReadOwner | QFileDevice::WriteOwner) && QFile::remove(from)))
            ++moved;
        else
            QFile::remove(to);
    }
    // An empty target folder is removed again, so a failed rescue leaves nothing behind under
    // base.
    if (moved == 0) {
        QDir().rmdir(target);
        return {};
    }
    return target;
}

int remove_unlisted(const QString& folder, const QSet<QString>& keep)
{
    int removed = 0;
    QDir dir(folder);
    // Directories, hidden and system entries are listed too, so nothing but the kept names
    // survives.
    for (const QFileInfo& f : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString name = f.fileName();
        // A folder in the journal's place would keep the journal from being written.
        if ((own_file(name) && !(f.isDir() && name == order_journal::file_name())) || keep.contains(name))
            continue;
        bool gone = false;
        // A symbolic link to a directory is removed as a link; its target is not followed.
        if (f.isDir() && !f.isSymLink()) {
            gone = QDir(f.absoluteFilePath()).removeRecursively();
        } else {
            // Copies are read-only, so write permission is granted before removal. The result is
            // not checked because the removal decides success.
            QFile::setPermissions(f.absoluteFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            gone = dir.remove(name);
        }
        removed += gone;
    }
    return removed;
}

// An unreadable journal gives the failure line. When nothing was rejected the result is empty,
// even if moved_to is set. Otherwise it reports restored of restored plus rejected, and names at
// most listed_max entries.
QString report(const JournalReading& reading, int restored, const QString& moved_to)
{
    QString text;
    if (!reading.unreadable.isEmpty()) {
        text = QStringLiteral("Не удалось восстановить незавершённый заказ: %1.").arg(reading.unreadable);
    } else {
        if (reading.rejected.isEmpty())
            return {};
        text = QStringLiteral("Заказ восстановлен не полностью: восстановлено фотографий %1 из %2.\n"
                              "Не восстановлены:")
                   .arg(restored)
                   .arg(restored + reading.rejected.size());
        for (qsizetype i = 0; i < reading.rejected.size() && i < listed_max; ++i)
            text += QStringLiteral("\n- %1: %2").arg(reading.rejected[i].caption, reading.rejected[i].reason);
        if (reading.rejected.size() > listed_max)
            text += QStringLiteral("\n... и ещё %1").arg(reading.rejected.size() - listed_max);
    }
    // The rescue folder is named in both cases, in native separators.
    if (!moved_to.isEmpty())
        text += QStringLiteral("\nКопии файлов, которые не удалось восстановить, перенесены в папку:\n%1")
                    .arg(QDir::toNativeSeparators(moved_to));
    return text;
}

} // namespace order_restore
