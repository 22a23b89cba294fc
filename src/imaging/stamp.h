#pragma once
// The date and comment stamp drawn into a print, in pixels of the print (300 dpi).
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

struct StampSettings {
    int mm_x = 3;            // left margin, millimetres
    int mm_y = 3;            // bottom margin of the text cell, millimetres
    int cell_height = 42;    // ascent + descent, pixels
    QColor font_color = Qt::yellow;
    QColor border_color = Qt::black;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool border = false;     // outline rings around the glyphs
    int mm_border = 2;       // outline size, tenths of a millimetre
};

// The stamp face (DejaVu Sans, Cyrillic) at the largest pixel size whose ascent + descent on
// device is at most cell_height; equal to it wherever the face's sizes allow.
QFont stamp_font(int cell_height, bool bold, bool italic, bool underline, const QPaintDevice* device = nullptr);

// Draws text as one line with its cell's top-left corner at the stamp position of the print,
// outline rings first, then the text; transparent background, clipped to the print. The
// cell is exactly settings.cell_height pixels high.
// Paints into print in place. Returns false (print untouched) for empty text or a null print.
bool draw_stamp(QImage& print, const QString& text, const StampSettings& settings);
