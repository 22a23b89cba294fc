#include "stamp.h"

#include "stamp_geometry.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

QFont stamp_font(int cell_height, bool bold, bool italic, bool underline, const QPaintDevice* device)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    // Proof quality: smooth glyph edges.
    font.setStyleStrategy(QFont::PreferAntialias);
    auto cell = [&](int pixel_size) {
        font.setPixelSize(pixel_size);
        const QFontMetrics m = device ? QFontMetrics(font, device) : QFontMetrics(font);
        return m.ascent() + m.descent();
    };
    // The cell is about 1.16 em for this face: start just above and step down.
    int size = qMax(1, cell_height);
    while (size > 1 && cell(size) > cell_height)
        --size;
    font.setPixelSize(size);
    return font;
}

namespace {

// The coverage of mask grown by a disk of radius pixels: every pixel takes the strongest
// coverage within that distance (Format_Alpha8 in and out).
QImage grown(const QImage& mask, int radius)
{
    QImage out(mask.size(), QImage::Format_Alpha8);
    out.fill(0);
    const int w = mask.width(), h = mask.height();
    for (int dy = -radius; dy <= radius; ++dy) {
        const int reach = int(std::floor(std::sqrt(double(radius * radius - dy * dy))));
        for (int y = std::max(0, -dy); y < std::min(h, h - dy); ++y) {
            const uchar* from = mask.constScanLine(y + dy);
            uchar* to = out.scanLine(y);
            for (int dx = -reach; dx <= reach; ++dx)
                for (int x = std::max(0, -dx); x < std::min(w, w - dx); ++x)
                    to[x] = std::max(to[x], from[x + dx]);
        }
    }
    return out;
}

} // namespace

bool draw_stamp(QImage& print, const QString& text, const StampSettings& s)
{
    if (text.isEmpty() || print.isNull())
        return false;
    const QFont font = stamp_font(s.cell_height, s.bold, s.italic, s.underline, &print);
    const QPoint cell = stamp_origin(print.height(), s.mm_x, s.mm_y, s.cell_height);
    // The face comes in whole pixel sizes only, so its cell may fall short of the asked height
    // (42 gets 41); a uniform scale makes the drawn cell exactly as high as asked.
    const QFontMetrics metrics(font, &print);
    const double scale = double(s.cell_height) / qMax(1, metrics.ascent() + metrics.descent());
    auto draw_at = [&](QPainter& painter, const QPointF& top_left) {
        painter.setFont(font);
        painter.setBackgroundMode(Qt::TransparentMode);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.save();
        painter.translate(top_left);
        painter.scale(scale, scale);
        painter.drawText(QPointF(0, metrics.ascent()), text); // from the baseline
        painter.restore();
    };

    const int rings = stamp_ring_count(s.mm_border);
    QImage band;
    QRect band_rect;
    if (s.border && rings > 0) {
        // The outline is the glyphs' own coverage grown by a disk `rings` pixels wide: one
        // unbroken band, round at the corners. (A pen that wide stroked along the glyph
        // outlines leaves holes in small counters, where the pen is wider than the curve.)
        const QRectF ink = QRectF(metrics.boundingRect(text)).translated(0, metrics.ascent());
        band_rect = QRectF(cell.x() + ink.x() * scale, cell.y() + ink.y() * scale, ink.width() * scale,
                           ink.height() * scale)
                        .toAlignedRect()
                        .adjusted(-rings - s.cell_height / 4, -rings - 2, rings + s.cell_height / 4, rings + 2) &
                    print.rect();
        if (!band_rect.isEmpty()) {
            QImage mask(band_rect.size(), QImage::Format_Alpha8);
            mask.fill(0);
            QPainter on_mask(&mask);
            on_mask.setPen(Qt::black);
            draw_at(on_mask, QPointF(cell - band_rect.topLeft()));
            on_mask.end();
            band = QImage(band_rect.size(), QImage::Format_ARGB32_Premultiplied);
            band.fill(s.border_color);
            QPainter tint(&band);
            tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            tint.drawImage(0, 0, grown(mask, rings));
        }
    }
    QPainter painter;
    if (!painter.begin(&print))
        return false;
    if (!band.isNull())
        painter.drawImage(band_rect.topLeft(), band);
    painter.setPen(s.font_color);
    draw_at(painter, cell);
    return painter.end();
}
