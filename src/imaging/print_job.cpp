/*
 * Builds prints from a photo. make_print flattens transparency onto white, resamples to the
 * format's print size and stamps it when asked. print_on_white scales the photo into a rectangle
 * of a white print. The last two turn an image and copy a print onto a sheet.
 */
#include "print_job.h"

#include "colour.h"
#include "formats.h"
#include "resample.h"

#include <QColorSpace>
#include <QPainter>
#include <QTransform>

QImage make_print(const QImage& photo, int code, const QString& text, const std::optional<StampSettings>& stamp)
{
    if (photo.isNull())
        return {};
    const QSize size = print_size_for(photo.size(), code);
    // A print lies on white paper wherever the photo is transparent.
    const QImage flat = colour::on_white(photo);
    // An empty print size keeps the flattened photo as it is, since resample::to_size returns null
    // for an empty size.
    QImage print = size == flat.size() || size.isEmpty() ? flat : resample::to_size(flat, size);
    if (stamp && !text.isEmpty())
        draw_stamp(print, text, *stamp);
    return print;
}

QImage print_on_white(const QImage& photo, QSize print, const QRect& place)
{
    if (photo.isNull() || print.isEmpty() || place.isEmpty())
        return {};
    const QImage flat = colour::on_white(photo);
    const QImage scaled = place.size() == flat.size() ? flat : resample::to_size(flat, place.size());
    QImage out(print, QImage::Format_RGB32);
    if (scaled.isNull() || out.isNull())
        return {};
    out.setColorSpace(scaled.colorSpace());
    out.fill(Qt::white);
    QPainter painter(&out);
    // Source mode copies the scaled photo's pixels unchanged instead of blending them over the
    // white fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(place.topLeft(), scaled);
    return out;
}

QImage turn_quarter_left(const QImage& image)
{
    // Qt turns clockwise; -90 is built exactly, a plain rearrangement of pixels.
    return image.transformed(QTransform().rotate(-90));
}

void place_print(QImage& sheet, const QImage& print, QPoint origin)
{
    QPainter painter(&sheet);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(origin, print);
}
