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
