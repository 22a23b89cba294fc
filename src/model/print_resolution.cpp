/*
 * Turns a selection's pixel size and a format's print size into dots per inch, grades that figure
 * against two thresholds, and puts it into a status line; resolution_text calls the other two.
 */
#include "print_resolution.h"

#include "formats.h"

#include <algorithm>
#include <cmath>

double effective_dpi(QSize selection, int code)
{
    const PrintFormat* f = format_row(code);
    if (!f || selection.width() <= 0 || selection.height() <= 0)
        return 0;
    const double long_px = std::max(selection.width(), selection.height());
    const double short_px = std::min(selection.width(), selection.height());
    // print_size is long x short at sheet_dpi.
    const double long_in = double(f->print_size.width()) / sheet_dpi;
    const double short_in = double(f->print_size.height()) / sheet_dpi;
    // Sides are paired long with long, so a turned selection scores the same; e.g. 3000 x 2000 px
    // on a print of 6 x 4 in gives min(500, 500) = 500.
    return std::min(long_px / long_in, short_px / short_in);
}

ResolutionLevel resolution_level(double dpi)
{
    if (dpi < poor_resolution_dpi)
        return ResolutionLevel::Poor;
    if (dpi < low_resolution_dpi)
        return ResolutionLevel::Low;
    return ResolutionLevel::Good;
}

QString resolution_text(QSize selection, int code)
{
    const double dpi = effective_dpi(selection, code);
    if (dpi <= 0)
        return {};
    // The figure is floored, so 199.9 dpi reads 199 and is graded Low.
    const QString figure = QStringLiteral("Разрешение печати: %1 dpi").arg(int(std::floor(dpi)));
    switch (resolution_level(dpi)) {
    case ResolutionLevel::Poor:
        // Both warnings name low_resolution_dpi as the figure to reach, the Poor one too.
        return figure + QStringLiteral(" — очень низкое, будет нерезко (нужно от %1)").arg(int(low_resolution_dpi));
    case ResolutionLevel::Low:
        return figure + QStringLiteral(" — низкое, возможна нерезкость (лучше от %1)").arg(int(low_resolution_dpi));
    case ResolutionLevel::Good:
        break;
    }
    return figure;
}
