/*
 * Turns dropped paths into one flat file list for intake. Plain paths are taken as they are, and
 * each folder is walked at any depth for names with a photo extension, sorted by their relative
 * path. One limit covers all paths together, photos past it are counted as left out, and folders
 * giving no photo files are recorded.
 */
#include "drop_files.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

bool is_photo_file_name(const QString& name)
{
    static const QStringList extensions = {
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("jpe"),  QStringLiteral("jfif"),
        QStringLiteral("png"),  QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("bmp"),
        QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("heif"),
        QStringLiteral("avif"), QStringLiteral("jp2"),  QStringLiteral("j2k"),  QStringLiteral("pcx"),
        QStringLiteral("tga"),  QStringLiteral("psd"),  QStringLiteral("ppm"),  QStringLiteral("pgm"),
    };
    // Only the part after the last dot counts, without regard to case; a name without a dot has an
    // empty suffix and is not taken.
    return extensions.contains(QFileInfo(name).suffix(), Qt::CaseInsensitive);
}

QString empty_folder_message(const QString& folder_name)
{
    return QStringLiteral("В перетащенной папке нет фотографий: %1").arg(folder_name);
}

DropFiles files_of_drop(const QStringList& paths, int limit)
{
    DropFiles drop;
    QCollator by_name;
    by_name.setNumericMode(true);
    by_name.setCaseSensitivity(Qt::CaseInsensitive);
    auto take = [&](const QString& file) {
        if (int(drop.files.size()) < limit)
            drop.files << file;
        else
            ++drop.left_out;
    };
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            take(path); // a file, or a name intake will report as unreadable
            continue;
        }
        QStringList found;
        // Without QDir::Hidden, hidden files are not listed.
        QDirIterator it(path, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (is_photo_file_name(file))
                found << file;
        }
        const QDir root(path);
        std::sort(found.begin(), found.end(), [&](const QString& a, const QString& b) {
            // Sorting by the path inside the dropped folder keeps each subfolder's files together,
            // ordered by subfolder name first.
            return by_name.compare(root.relativeFilePath(a), root.relativeFilePath(b)) < 0;
        });
        // Checked before the limit applies, so a folder whose photos were all left out is not
        // listed as empty.
        if (found.isEmpty())
            drop.empty_folders << path;
        for (const QString& f : found)
            take(f);
    }
    return drop;
}
