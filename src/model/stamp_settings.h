#pragma once
// How the date and comment stamp is drawn into a print.
#include <QColor>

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

    bool operator==(const StampSettings&) const = default;
};
