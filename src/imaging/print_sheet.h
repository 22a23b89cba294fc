#pragma once
// The one print routine: a sheet at its own resolution, centred on the page.
#include <QImage>
#include <QRectF>

#include <functional>

class QPainter;
class QPrinter;

// Paints image into painter at true size, centred on page (device pixels at device_dpi),
// cut off where it overhangs the page.
void paint_sheet(QPainter& painter, const QImage& image, double image_dpi_x, double image_dpi_y,
                 const QRectF& page, double device_dpi_x, double device_dpi_y);

// One page on printer: the whole paper counts as the printable area. False when the job could
// not be started or finished.
bool print_sheet(QPrinter& printer, const QImage& image, double image_dpi_x, double image_dpi_y);

// A sheet to print: its pixels and resolution.
struct PrintedSheet {
    QImage image;
    double dpi_x = 0, dpi_y = 0;
};

// count sheets as one job, a page each, every one as print_sheet prints it; sheet(i) is asked
// for each in turn, so only one is held at a time. False when the job could not be started or
// finished, or a sheet had no pixels.
bool print_sheets(QPrinter& printer, int count, const std::function<PrintedSheet(int)>& sheet);
