/*
 * Computes thumbnail geometry for the photo board: thumb_size gives a photo's box,
 * thumb_picture_rect where the photo sits in it, thumb_grid the positions of the row layout, and
 * thumb_shown_size the on-screen size at one of three scales. The name functions map layouts and
 * scales to and from settings strings.
 */
#include "thumb_geometry.h"

#include <algorithm>

QSize thumb_size(QSize photo)
{
    // Sides below 1 count as 1, so the divisions never divide by zero, and the 64-bit products
    // keep 150 x side from overflowing. Example: 4000 x 3000 gives 150 x 4000 / 3000 = 200, a 200
    // x 150 box; a square takes the second branch and gets 150 x 150.
    const qint64 w = qMax(1, photo.width()), h = qMax(1, photo.height());
    if (w > h)
        return {int(std::clamp<qint64>(150 * w / h, 1, thumb_long_side_max)), 150};
    return {150, int(std::clamp<qint64>(150 * h / w, 1, thumb_long_side_max))};
}

QRect thumb_picture_rect(QSize photo)
{
    const QSize box = thumb_size(photo);
    const qint64 w = qMax(1, photo.width()), h = qMax(1, photo.height());
    // A shape beyond the longest thumbnail is letterboxed: its short side shrinks instead.
    if (w > h && 150 * w / h > thumb_long_side_max) {
        // Example: 12000 x 1000 gives 1800 > 1500, so the box is 1500 x 150 and the band is 1500 x
        // 125 at y = (150 - 125) / 2 = 12.
        const int side = int(qMax<qint64>(1, thumb_long_side_max * h / w));
        return {0, (box.height() - side) / 2, box.width(), side};
    }
    if (h > w && 150 * h / w > thumb_long_side_max) {
        const int side = int(qMax<qint64>(1, thumb_long_side_max * w / h));
        return {(box.width() - side) / 2, 0, side, box.height()};
    }
    return {QPoint(0, 0), box};
}

QString thumb_label(int index)
{
    return QString::number(index + 1).rightJustified(2, '0');
}

QList<QPoint> thumb_grid(const QList<QSize>& sizes, int width, int gap)
{
    QList<QPoint> out;
    out.reserve(sizes.size());
    int x = gap, y = gap, row_height = 0;
    for (const QSize& s : sizes) {
        // A thumbnail wraps only when it is not the first in its row, which keeps one wider than
        // the board on a row of its own. Example with width 400, gap 8 and two thumbnails 200
        // wide: the first goes to (8, 8), then 216 + 200 + 8 = 424 > 400 moves the second to the
        // next row.
        if (x > gap && x + s.width() + gap > width) {
            x = gap;
            y += row_height + gap;
            row_height = 0;
        }
        out << QPoint(x, y);
        x += s.width() + gap;
        row_height = qMax(row_height, s.height());
    }
    return out;
}

BoardLayout board_layout_on_opening(BoardLayout last, int photos)
{
    return photos >= board_grid_from ? BoardLayout::Grid : last;
}

int thumb_shown_side(ThumbScale scale)
{
    switch (scale) {
    case ThumbScale::Small:
        return 100;
    case ThumbScale::Large:
        return 200;
    case ThumbScale::Medium:
        break;
    }
    return 150;
}

QSize thumb_shown_size(QSize picture, ThumbScale scale)
{
    const qint64 side = thumb_shown_side(scale);
    // Integer halves-up rounding: (2 x n x side + 150) / 300.
    const auto shown = [side](int n) { return int(qMax<qint64>(1, (2 * qint64(n) * side + 150) / 300)); };
    return {shown(picture.width()), shown(picture.height())};
}

QString board_layout_name(BoardLayout layout)
{
    return layout == BoardLayout::Grid ? QStringLiteral("grid") : QStringLiteral("free");
}

std::optional<BoardLayout> board_layout_from_name(const QString& name)
{
    if (name == QLatin1String("grid"))
        return BoardLayout::Grid;
    if (name == QLatin1String("free"))
        return BoardLayout::Free;
    return std::nullopt;
}

QString thumb_scale_name(ThumbScale scale)
{
    switch (scale) {
    case ThumbScale::Small:
        return QStringLiteral("small");
    case ThumbScale::Large:
        return QStringLiteral("large");
    case ThumbScale::Medium:
        break;
    }
    return QStringLiteral("medium");
}

std::optional<ThumbScale> thumb_scale_from_name(const QString& name)
{
    // Matching goes through thumb_scale_name, so each name is spelled in one place; the comparison
    // is exact and case-sensitive.
    for (ThumbScale s : {ThumbScale::Small, ThumbScale::Medium, ThumbScale::Large})
        if (name == thumb_scale_name(s))
            return s;
    return std::nullopt;
}
