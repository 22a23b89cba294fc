/*
 * Prints sheet images at their true physical size. print_sheets opens one painter on the printer
 * and asks the callback for each sheet only when its page comes. paint_sheet draws each sheet into
 * the rectangle that print_target_rect computes on the whole paper. print_sheet is the one-sheet
 * case.
 */
#include "print_sheet.h"

#include "print_geometry.h"

#include <QPainter>
#include <QPrinter>

void paint_sheet(QPainter& painter, const QImage& image, double image_dpi_x, double image_dpi_y,
                 const QRectF& page, double device_dpi_x, double device_dpi_y)
{
    if (image.isNull())
        return;
    const QRectF target = print_target_rect(image.size(), image_dpi_x, image_dpi_y, page, device_dpi_x, device_dpi_y);
    painter.save();
    painter.setClipRect(page);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

bool print_sheet(QPrinter& printer, const QImage& image, double image_dpi_x, double image_dpi_y)
{
    return print_sheets(printer, 1, [&](int) { return PrintedSheet{image, image_dpi_x, image_dpi_y}; });
}

bool print_sheets(QPrinter& printer, int count, const std::function<PrintedSheet(int)>& sheet)
{
    if (count <= 0)
        return false;
    // Because the first sheet is fetched before the painter begins, a null first sheet refuses the
    // job before anything is sent to the printer.
    PrintedSheet first = sheet(0);
    if (first.image.isNull())
        return false;
    printer.setFullPage(true); // painter origin = paper corner, no margins
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    bool whole = true;
    for (int i = 0; i < count; ++i) {
        const PrintedSheet s = i == 0 ? std::move(first) : sheet(i);
        if (i > 0 && !printer.newPage()) {
            whole = false;
            break;
        }
        // A later null sheet still gets its new page, left blank, and makes the result false while
        // the remaining sheets print.
        if (s.image.isNull()) {
            whole = false;
            continue;
        }
        const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
        const QRectF page(QPointF(0, 0), paper.size());
        paint_sheet(painter, s.image, s.dpi_x, s.dpi_y, page, printer.logicalDpiX(), printer.logicalDpiY());
    }
    return painter.end() && whole;
}
