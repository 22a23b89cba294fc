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
    if (image.isNull())
        return false;
    printer.setFullPage(true); // painter origin = paper corner, no margins
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF page(QPointF(0, 0), paper.size());
    paint_sheet(painter, image, image_dpi_x, image_dpi_y, page, printer.logicalDpiX(), printer.logicalDpiY());
    return painter.end();
}
