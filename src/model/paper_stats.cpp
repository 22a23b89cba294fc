/*
 * Counts photos per format code, derives the A4 sheets each format needs and the free places on
 * their last sheets, and words the totals as Russian lines with the right noun forms.
 */
#include "paper_stats.h"

#include "formats.h"

#include <QStringList>

QString russian_count(int n, const QString& one, const QString& few, const QString& many)
{
    // Endings 11 to 14 always take the "many" form. Otherwise the last digit decides: 21 takes
    // "one", 22 takes "few", 25 and 112 take "many".
    const int tens = n % 100;
    const int last = n % 10;
    const QString& word = tens >= 11 && tens <= 14 ? many : last == 1 ? one : last >= 2 && last <= 4 ? few : many;
    return QStringLiteral("%1 %2").arg(n).arg(word);
}

QString order_summary(const PaperStats& s)
{
    QStringList lines;
    // Only formats with at least one photo get a line. Unprocessed photos (code 0) get a separate
    // line at the end.
    for (int code = 1; code <= format_count; ++code)
        if (s.count[code] > 0)
            lines << QStringLiteral("%1: %2, %3")
                         .arg(format_row(code)->button_stem,
                              russian_count(s.count[code], QStringLiteral("отпечаток"), QStringLiteral("отпечатка"),
                                            QStringLiteral("отпечатков")),
                              russian_count(s.sheets[code], QStringLiteral("лист"), QStringLiteral("листа"),
                                            QStringLiteral("листов")));
    if (s.count[0] > 0)
        lines << QStringLiteral("Не обработано: ") +
                     russian_count(s.count[0], QStringLiteral("фотография"), QStringLiteral("фотографии"),
                                   QStringLiteral("фотографий"));
    return lines.join(QLatin1Char('\n'));
}

PaperStats paper_stats(const QList<int>& codes)
{
    PaperStats s;
    // Codes outside 0..format_count are ignored.
    for (int c : codes)
        if (c >= 0 && c <= format_count)
            ++s.count[c];
    for (int code = 1; code <= format_count; ++code) {
        const int cap = format_row(code)->capacity;
        // Ceiling division: 40 prints at a capacity of 3 need 14 sheets.
        s.sheets[code] = (s.count[code] + cap - 1) / cap;
        s.sheets_total += s.sheets[code];
        // Free places are kept only for codes 1 to 3, as the array holds no more. With 40 prints
        // at a capacity of 3, that is 42 - 40 = 2.
        if (code <= 3)
            s.free[code] = cap * s.sheets[code] - s.count[code];
    }
    return s;
}
