#pragma once
// Where a photo's edits leave it, as exact integer geometry: any sequence of crops, pads and
// quarter turns comes down to one rectangle of the oriented source picture, turned a number of
// quarters, and, once padded, lying at a place on a white canvas.
#include "photo_edits.h"

#include <QPoint>
#include <QRect>
#include <QSize>

struct PhotoFrame {
    QRect rect;       // in pixels of the source as decoded, EXIF orientation applied
    int quarters = 0; // then turned this many quarters counter-clockwise, 0..3
    QSize canvas;     // empty: the picture is the turned rect; else white paper of this size...
    QPoint at;        // ... with the turned rect's top-left corner here
    bool padded() const { return !canvas.isEmpty(); }
    QSize picture_size() const; // the turned rect alone
    QRect picture() const;      // where the turned rect lies in the edited picture
    QSize size() const;         // the edited picture: the canvas, or the turned rect
    bool operator==(const PhotoFrame&) const = default;
};

// Size after a number of quarter turns.
QSize turned_size(QSize size, int quarters);

// The rectangle r of a picture turned `quarters` counter-clockwise (turned is that picture's
// size), as the same pixels of the picture before the turns.
QRect unturned_rect(const QRect& r, QSize turned, int quarters);

// The rectangle r of a picture of size `size`, as the same pixels once the picture is turned
// `quarters` counter-clockwise (the inverse of unturned_rect).
QRect turned_rect(const QRect& r, QSize size, int quarters);

// No pad this program makes is longer than twice the picture's longer side: a longer one (a
// damaged journal) is ignored rather than allocated.
bool pad_within_reason(QSize canvas, QSize picture);

// The frame that the edits, applied in order to a source of size `source`, leave. A crop is
// clipped to the picture it applies to; a crop or pad that keeps none of the photo is ignored,
// and so is an unreasonable pad.
PhotoFrame resolve_edits(QSize source, const PhotoEdits& edits);

// The part of `rect` (in pixels of a picture of size full) in a scaled copy of size scaled,
// widened to whole scaled pixels and kept inside it.
QRect scaled_rect(const QRect& rect, QSize full, QSize scaled);

// The rectangle r of a picture shown upright by EXIF orientation 1..8 (as Qt's reader turns it),
// as the same pixels of the picture as stored, of size stored.
QRect stored_rect(const QRect& r, QSize stored, int orientation);
