/*
 * Helpers for photo-page tabs. They elide captions to a fixed pixel width in the bold tab font,
 * and draw the copies badge and the red "!" warning mark onto copies of tab icons. Both markers
 * paint on a copy, so the shared icon they start from stays untouched.
 */
#include "tab_caption.h"

#include <QFontMetrics>
#include <QPainter>

const QString low_resolution_tip =
    QStringLiteral("Низкое разрешение: фото кадрировано с малым числом точек для этого формата, "
                   "отпечаток будет нерезким. Перекадрируйте его или выберите меньший формат.");

QString tab_text(const QString& caption, QFont tab_font)
{
    tab_font.setBold(true); // the tab bar draws captions bold
    return QFontMetrics(tab_font).elidedText(caption, Qt::ElideMiddle, tab_text_max_width);
}

void paint_warning_mark(QPainter& painter, const QRectF& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(QColor(220, 0, 0));
    // Shrinking the disc by half a pixel keeps its 1-pixel white outline inside rect instead of
    // clipped at the edge.
    painter.drawEllipse(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    // The glyph height is 80% of the mark, never below 6 pixels; the 11-pixel mark of
    // warning_marked gets 8.
    f.setPixelSize(qMax(6, int(rect.height() * 0.8)));
    painter.setFont(f);
    painter.setPen(Qt::white);
    painter.drawText(rect, Qt::AlignCenter, QStringLiteral("!"));
    painter.restore();
}

QString copies_label(int copies)
{
    return QStringLiteral("x%1").arg(copies);
}

QPixmap copies_marked(const QPixmap& icon, int copies)
{
    QPixmap out = icon.copy();
    QPainter p(&out);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(9);
    p.setFont(f);
    // Sizes are divided by devicePixelRatio because the painter works in logical pixels; a
    // 32-pixel icon at ratio 2 gets a band 16 wide.
    const qreal w = out.width() / out.devicePixelRatio();
    const QRectF box(0, 0, w, 10);
    p.fillRect(box, QColor(0, 0, 0, 170));
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, copies_label(copies));
    return out;
}

QPixmap warning_marked(const QPixmap& icon)
{
    QPixmap out = icon.copy();
    QPainter p(&out);
    const qreal d = 11;
    // An 11-by-11 mark whose right and bottom edges meet the icon's lower right corner.
    paint_warning_mark(p, QRectF(out.width() / out.devicePixelRatio() - d, out.height() / out.devicePixelRatio() - d, d, d));
    return out;
}
