#include "thumb_geometry.h"

QSize thumb_size(QSize photo)
{
    const qint64 w = qMax(1, photo.width()), h = qMax(1, photo.height());
    if (w > h)
        return {int(qMax<qint64>(1, 150 * w / h)), 150};
    return {150, int(qMax<qint64>(1, 150 * h / w))};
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
