#pragma once
// Where the prints of each format lie on an A4 sheet, and when a print is turned to fit its slot.
#include <QList>
#include <QPoint>
#include <QSize>

struct SheetSlot {
    QPoint origin;     // top-left corner of the placed print, sheet pixels at 300 dpi
    bool portrait;     // orientation the print must stand in
    QSize placed_size; // print size in the slot's orientation
};

// The slots of a format code in filling order; empty for a code outside 1..4.
QList<SheetSlot> sheet_slots(int code);

// True when an image of this size must be turned a quarter to stand like its slot.
// A square image is never turned.
bool needs_turn(QSize image, bool portrait_slot);
