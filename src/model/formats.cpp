/*
 * A fixed table of the four print formats, looked up by code, with helpers that derive a selection
 * ratio, a scaled print size and a button caption from a row.
 */
#include "formats.h"

namespace {
const PrintFormat rows[format_count] = {
    {1, "143x100", {1689, 1181}, 4, "4x143x100", "[143x100]", QStringLiteral("Свободных мест 143х100:"),
     "/templates/template_a4_v1.png"},
    {2, "150x100", {1772, 1181}, 3, "3x150x100", "[150x100]", QStringLiteral("Свободных мест 150х100:"),
     "/templates/template_a4_v2.png"},
    {3, "200x140", {2362, 1654}, 2, "2x200x140", "[200x140]", QStringLiteral("Свободных мест 140х200:"),
     "/templates/template_a4_v3.png"},
    {4, "287x200", {3388, 2360}, 1, "1x200x287", "[287x200]", QString(), "/templates/template_a4_v4.png"},
};
} // namespace

const PrintFormat* format_row(int code)
{
    if (code < 1 || code > format_count)
        return nullptr;
    // Code 1 is row 0.
    return &rows[code - 1];
}

double selection_ratio(int code, Orientation orientation)
{
    const PrintFormat* f = format_row(code);
    if (!f)
        return 0;
    const double across = f->print_size.width(), down = f->print_size.height();
    // print_size is long x short, so Horizontal gives short / long: code 1 gives 1181 / 1689,
    // about 0.70, and Vertical gives the inverse.
    return orientation == Orientation::Horizontal ? down / across : across / down;
}

QSize print_size_for(QSize image, int code)
{
    const PrintFormat* f = format_row(code);
    if (!f)
        return image;
    // With code 2, a 4000x3000 image becomes 1772x1181 and a 3000x4000 one becomes 1181x1772.
    // After the first replacement the second test is false, and a square image passes both tests
    // unchanged.
    QSize s = image;
    if (s.width() > s.height())
        s = f->print_size;
    if (s.width() < s.height())
        s = f->print_size.transposed();
    return s;
}

QString format_button_caption(int code, int count)
{
    const PrintFormat* f = format_row(code);
    return f ? f->button_stem + " (" + QString::number(count) + ")" : QString();
}
