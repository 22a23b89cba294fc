#pragma once
// The one print routine: a sheet at its own resolution, centred on the page.
#include <QImage>
#include <QRectF>

class QPainter;
class QPrinter;

// Paints image into painter at true size, centred on page (device pixels at device_dpi),
// cut off where it overhangs the page.
void paint_sheet(QPainter& painter, const QImage& image, double image_dpi_x, double image_dpi_y,
                 const QRectF& page, double device_dpi_x, double device_dpi_y);

// One page on printer: the whole paper counts as the printable area. False when the job could
// not be started or finished.
bool print_sheet(QPrinter& printer, const QImage& image, double image_dpi_x, double image_dpi_y);
