#include "format_pictures.h"

#include "formats.h"
#include "sheet_slots.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QtMath>

namespace {
struct Palette {
    QColor light; // top of the fill
    QColor fill;
    QColor outline;
};

Palette format_palette(int code)
{
    switch (code) {
    case 1: return {QColor(0xEF, 0x6F, 0x6C), QColor(0xD3, 0x2F, 0x2F), QColor(0x8B, 0x1A, 0x1A)};
    case 2: return {QColor(0x64, 0xA8, 0xF0), QColor(0x1E, 0x6F, 0xD0), QColor(0x0D, 0x3C, 0x8C)};
    case 3: return {QColor(0x7C, 0xC5, 0x76), QColor(0x38, 0x9E, 0x3C), QColor(0x1B, 0x5E, 0x20)};
    default: return {QColor(0xFF, 0xE8, 0x6E), QColor(0xF5, 0xCC, 0x1A), QColor(0xA0, 0x7A, 0x00)};
    }
}

const QColor sheet_border(0x9E, 0x9E, 0x9E);

// Maps a slot of the 2480 x 3508 sheet onto a picture's sheet rectangle, in whole pixels
// inside its border. Start edges round up and end edges stop a pixel short of the next one,
// so slots that touch on the sheet keep a one-pixel gap and a symmetric layout stays symmetric.
QRect map_slot(const SheetSlot& s, const QRect& sheet)
{
    const double kx = double(sheet.width()) / sheet_width;
    const double ky = double(sheet.height()) / sheet_height;
    const int x0 = qMax(1, qCeil(s.origin.x() * kx));
    const int y0 = qMax(1, qCeil(s.origin.y() * ky));
    const int x1 = qMin(sheet.width() - 1, qCeil((s.origin.x() + s.placed_size.width()) * kx) - 1);
    const int y1 = qMin(sheet.height() - 1, qCeil((s.origin.y() + s.placed_size.height()) * ky) - 1);
    return QRect(sheet.x() + x0, sheet.y() + y0, qMax(1, x1 - x0), qMax(1, y1 - y0));
}

// White sheet with a thin grey border and the format's slots, coloured.
void paint_sheet(QPainter& p, const QRect& sheet, int code, bool shade)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(sheet, Qt::white);
    p.setPen(sheet_border);
    p.setBrush(Qt::NoBrush);
    p.drawRect(sheet.adjusted(0, 0, -1, -1));

    const Palette pal = format_palette(code);
    for (const SheetSlot& s : sheet_slots(code)) {
        const QRect r = map_slot(s, sheet);
        if (shade) {
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, pal.light);
            g.setColorAt(1, pal.fill);
            p.fillRect(r, g);
        } else {
            p.fillRect(r, pal.fill);
        }
        p.setPen(pal.outline);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

// Sky, sun and two hills in a grey frame.
QImage landscape_icon()
{
    QImage img(tab_icon_width, tab_icon_height, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    const QRect area(1, 1, tab_icon_width - 2, tab_icon_height - 2);

    QLinearGradient sky(area.topLeft(), area.bottomLeft());
    sky.setColorAt(0, QColor(0x4A, 0x90, 0xE2));
    sky.setColorAt(1, QColor(0xBF, 0xE0, 0xFF));
    p.fillRect(area, sky);

    p.setRenderHint(QPainter::Antialiasing, true);
    p.setClipRect(area);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xC1, 0x07));
    p.drawEllipse(QPointF(9.5, 6.0), 2.6, 2.6);

    p.setBrush(QColor(0x5D, 0xA1, 0x3F));
    p.drawEllipse(QPointF(3.0, 21.0), 9.0, 8.0);
    p.setBrush(QColor(0x3B, 0x7A, 0x2A));
    p.drawEllipse(QPointF(13.5, 22.0), 8.0, 7.0);

    p.setClipping(false);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(sheet_border);
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, tab_icon_width - 1, tab_icon_height - 1);
    return img;
}
} // namespace

QImage format_tab_image(int code)
{
    if (!format_row(code))
        return landscape_icon();
    QImage img(tab_icon_width, tab_icon_height, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    paint_sheet(p, img.rect(), code, false);
    return img;
}

QPixmap format_tab_icon(int code)
{
    return QPixmap::fromImage(format_tab_image(code));
}

QImage format_button_image(int code)
{
    if (!format_row(code))
        return QImage();
    QImage img(button_picture_width, button_picture_height, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);

    // A4 proportions inside 60 x 80, leaving a pixel below and right for the shadow
    const int h = button_picture_height - 2;
    const int w = qRound(h * double(sheet_width) / sheet_height);
    const QRect sheet((button_picture_width - w) / 2, 0, w, h);
    p.fillRect(sheet.translated(2, 2), QColor(0, 0, 0, 40));
    p.fillRect(sheet.translated(1, 1), QColor(0, 0, 0, 40));
    paint_sheet(p, sheet, code, true);
    return img;
}

QPixmap format_button_picture(int code)
{
    const QImage img = format_button_image(code);
    return img.isNull() ? QPixmap() : QPixmap::fromImage(img);
}

namespace {
QList<QPixmap>* icon_list = nullptr;

void release_icon_list()
{
    delete icon_list;
    icon_list = nullptr;
}
} // namespace

const QList<QPixmap>& image_list()
{
    if (!icon_list) {
        icon_list = new QList<QPixmap>;
        for (int code = 0; code <= format_count; ++code)
            icon_list->append(format_tab_icon(code));
        // pixmaps must not outlive the application object
        qAddPostRoutine(release_icon_list);
    }
    return *icon_list;
}
