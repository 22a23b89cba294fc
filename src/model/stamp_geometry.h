#pragma once
// Geometry of the date and comment stamp, in pixels of the print (300 dpi).
#include <QList>
#include <QPoint>

// Round(mm x 11.8), halves to even.
int stamp_mm_to_px(int mm);
// Round(mm_border x 1.81), halves to even: how far the outline reaches beyond the glyphs, pixels.
int stamp_ring_count(int mm_border);
// Top-left corner of the text cell on a print of height h.
QPoint stamp_origin(int print_height, int mm_x, int mm_y, int cell_height);
