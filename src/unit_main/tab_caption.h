#pragma once
// Tab captions of the photo pages: shortened for the tab bar, marked for a coarse crop.
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QString>

constexpr int tab_text_max_width = 220; // pixels of the tab's bold caption

extern const QString low_resolution_tip;

// caption as the tab shows it: whole when it fits tab_text_max_width in the tab's bold face,
// otherwise shortened in the middle with an ellipsis.
QString tab_text(const QString& caption, QFont tab_font);
// The icon with a red warning mark over its lower right corner.
QPixmap warning_marked(const QPixmap& icon);
// "x2" and up: the prints ordered of a photo, written into the upper part of its icon.
QPixmap copies_marked(const QPixmap& icon, int copies);
QString copies_label(int copies); // "x2"
// Paints the warning mark (a red disc with "!") into rect.
void paint_warning_mark(QPainter& painter, const QRectF& rect);
