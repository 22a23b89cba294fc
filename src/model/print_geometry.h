#pragma once
// Where a picture lands on a printed page when it prints at its own resolution.
#include <QRectF>
#include <QSize>

// Size of the picture on the device, in device pixels: image pixels / image dpi x device dpi,
// per axis. An image dpi of 1 or less stands for the device's own (one pixel per dot).
QSizeF print_size_on_device(QSize image, double image_dpi_x, double image_dpi_y, double device_dpi_x,
                            double device_dpi_y);

// That size centred on page (device pixels); never scaled to fit, so a larger picture
// overhangs the page equally on both sides.
QRectF print_target_rect(QSize image, double image_dpi_x, double image_dpi_y, const QRectF& page,
                         double device_dpi_x, double device_dpi_y);
