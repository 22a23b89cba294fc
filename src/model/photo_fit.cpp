#include "photo_fit.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Nearest whole number of a / b for non-negative a and positive b.
qint64 rounded_ratio(qint64 a, qint64 b)
{
    return (2 * a + b) / (2 * b);
}
} // namespace

QRect fit_canvas(const QRect& content, int code, Orientation orientation)
{
    const PrintFormat* f = format_row(code);
    if (!f || content.isEmpty())
        return {};
    const QSize print = orientation == Orientation::Horizontal ? f->print_size : f->print_size.transposed();
    const qint64 w = content.width(), h = content.height();
    QSize canvas;
    // Taller than the print: the height stays and white goes left and right; else above and below.
    if (h * print.width() > w * print.height())
        canvas = QSize(int(std::max(w, rounded_ratio(h * print.width(), print.height()))), int(h));
    else
        canvas = QSize(int(w), int(std::max(h, rounded_ratio(w * print.height(), print.width()))));
    const QPoint corner = content.topLeft() - QPoint((canvas.width() - content.width()) / 2,
                                                     (canvas.height() - content.height()) / 2);
    return QRect(corner, canvas);
}

QRect print_part(QSize canvas, const QRect& part, QSize print)
{
    const QRect inside = part & QRect(QPoint(0, 0), canvas);
    if (canvas.isEmpty() || print.isEmpty() || inside.isEmpty())
        return {};
    const qint64 w = inside.width(), h = inside.height();
    const bool across = w == canvas.width(), down = h == canvas.height();
    const auto centred = [](int at, int room) { return std::abs(2 * at - room) <= 1; };
    if ((across && centred(inside.y(), canvas.height() - inside.height())) ||
        (down && centred(inside.x(), canvas.width() - inside.width()))) {
        // A fitted photo: one factor, the photo's own (the canvas is whole pixels, and for a
        // small photo too coarse to set the print's proportions or the centre exactly).
        QSize placed;
        if (w * print.height() >= h * print.width())
            placed = QSize(print.width(), int(std::max<qint64>(1, rounded_ratio(h * print.width(), w))));
        else
            placed = QSize(int(std::max<qint64>(1, rounded_ratio(w * print.height(), h))), print.height());
        placed = placed.boundedTo(print);
        return QRect(QPoint((print.width() - placed.width()) / 2, (print.height() - placed.height()) / 2), placed);
    }
    // Any other paper (a crop after a fit): the canvas scaled to the print as a whole.
    const auto x_of = [&](qint64 v) { return int(rounded_ratio(v * print.width(), canvas.width())); };
    const auto y_of = [&](qint64 v) { return int(rounded_ratio(v * print.height(), canvas.height())); };
    const int x0 = x_of(inside.x()), x1 = x_of(qint64(inside.x()) + inside.width());
    const int y0 = y_of(inside.y()), y1 = y_of(qint64(inside.y()) + inside.height());
    return QRect(x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)) & QRect(QPoint(0, 0), print);
}
