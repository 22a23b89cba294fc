#include "paper_stats.h"

#include "formats.h"

PaperStats paper_stats(const QList<int>& codes)
{
    PaperStats s;
    for (int c : codes)
        if (c >= 0 && c <= format_count)
            ++s.count[c];
    for (int code = 1; code <= format_count; ++code) {
        const int cap = format_row(code)->capacity;
        s.sheets[code] = (s.count[code] + cap - 1) / cap;
        s.sheets_total += s.sheets[code];
        if (code <= 3)
            s.free[code] = cap * s.sheets[code] - s.count[code];
    }
    return s;
}
