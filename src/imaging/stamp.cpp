#include "stamp.h"

#include "stamp_geometry.h"

#include <QFontMetrics>
#include <QPainter>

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

bool draw_stamp(QImage& print, const QString& text, const StampSettings& s)
{
    if (text.isEmpty() || print.isNull())
        return false;
    QPainter painter;
    if (!painter.begin(&print))
        return false;
    const QFont font = stamp_font(s.cell_height, s.bold, s.italic, s.underline, &print);
    painter.setFont(font);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPoint cell = stamp_origin(print.height(), s.mm_x, s.mm_y, s.cell_height);
    // The face comes in whole pixel sizes only, so its cell may fall short of the asked height
    // (42 gets 41); a uniform scale makes the drawn cell exactly as high as asked.
    const QFontMetrics metrics = painter.fontMetrics();
    const double scale = double(s.cell_height) / qMax(1, metrics.ascent() + metrics.descent());
    auto draw_at = [&](const QPoint& top_left) {
        painter.save();
        painter.translate(top_left);
        painter.scale(scale, scale);
        painter.drawText(QPointF(0, metrics.ascent()), text); // from the baseline
        painter.restore();
    };

    const int rings = stamp_ring_count(s.mm_border);
    if (s.border && rings > 0) {
        painter.setPen(s.border_color);
        for (int i = 1; i <= rings; ++i)
            for (const QPoint& d : stamp_ring_offsets(i))
                draw_at(cell + d);
    }
    painter.setPen(s.font_color);
    draw_at(cell);
    return painter.end();
}
