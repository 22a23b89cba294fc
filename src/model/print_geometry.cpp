/*
 * Converts an image's pixel size to device pixels through the two resolutions, then centres that
 * size on the page rectangle.
 */
#include "print_geometry.h"

namespace {
double print_length(int pixels, double image_dpi, double device_dpi)
{
    if (image_dpi <= 1)
        return pixels;
    // 3000 px at 300 dpi on a 600 dpi device gives 3000 / 300 x 600 = 6000 device pixels.
    return pixels / image_dpi * device_dpi;
}
} // namespace

QSizeF print_size_on_device(QSize image, double image_dpi_x, double image_dpi_y, double device_dpi_x,
                            double device_dpi_y)
{
    return {print_length(image.width(), image_dpi_x, device_dpi_x),
            print_length(image.height(), image_dpi_y, device_dpi_y)};
}

QRectF print_target_rect(QSize image, double image_dpi_x, double image_dpi_y, const QRectF& page,
                         double device_dpi_x, double device_dpi_y)
{
    const QSizeF size = print_size_on_device(image, image_dpi_x, image_dpi_y, device_dpi_x, device_dpi_y);
    // Half the size on each side of the page centre.
    const QPointF top_left = page.center() - QPointF(size.width() / 2, size.height() / 2);
    return {top_left, size};
}
