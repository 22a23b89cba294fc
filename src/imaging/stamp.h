#pragma once
// The date and comment stamp drawn into a print, in pixels of the print (300 dpi).
#include "stamp_settings.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

// The stamp face (DejaVu Sans, Cyrillic) at the largest pixel size whose ascent + descent on
// device is at most cell_height; equal to it wherever the face's sizes allow.
QFont stamp_font(int cell_height, bool bold, bool italic, bool underline, const QPaintDevice* device = nullptr);

// Draws text as one line with its cell's top-left corner at the stamp position of the print,
// outline rings first, then the text; transparent background, clipped to the print. The
// cell is exactly settings.cell_height pixels high.
// Paints into print in place. Returns false (print untouched) for empty text or a null print.
bool draw_stamp(QImage& print, const QString& text, const StampSettings& settings);
