/*
 * Maps a print-dialog choice onto sheet indices counted from 0, and builds a queue name from a
 * folder and a time.
 */
#include "print_range.h"

#include <QLocale>

#include <algorithm>

QList<int> sheets_to_print(PrintChoice choice, int count, int current, int from, int to)
{
    QList<int> sheets;
    if (count <= 0)
        return sheets;
    switch (choice) {
    case PrintChoice::All:
        // All becomes the full range 1..count, so it goes through the same loop as Range.
        from = 1;
        to = count;
        break;
    case PrintChoice::Current:
        if (current >= 0 && current < count)
            sheets << current;
        return sheets;
    case PrintChoice::Range:
        if (from <= 0 && to <= 0) { // no range entered: the dialog means every page
            from = 1;
            to = count;
        }
        from = std::max(from, 1);
        // A to of 0 or less means up to the last sheet: from 3, to 0 with count 5 gives sheets 2,
        // 3, 4.
        to = std::min(to <= 0 ? count : to, count);
        break;
    }
    for (int page = from; page <= to; ++page)
        sheets << page - 1;
    return sheets;
}

QString print_job_name(const QString& first_photo_folder, const QDateTime& when)
{
    const QString stamp = QLocale().toString(when, QStringLiteral("dd.MM.yyyy HH:mm"));
    return first_photo_folder.isEmpty() ? QStringLiteral("Vesmark: %1").arg(stamp)
                                        : QStringLiteral("Vesmark: %1, %2").arg(first_photo_folder, stamp);
}
