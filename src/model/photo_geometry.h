#pragma once
// Where a photo's edits leave it, as exact integer geometry: any sequence of crops and quarter
// turns comes down to one rectangle of the oriented source picture, turned a number of quarters.
#include "photo_edits.h"

#include <QRect>
#include <QSize>

struct PhotoFrame {
    QRect rect;       // in pixels of the source as decoded, EXIF orientation applied
    int quarters = 0; // then turned this many quarters counter-clockwise, 0..3
    QSize size() const;
};

// Size after a number of quarter turns.
QSize turned_size(QSize size, int quarters);

// The rectangle r of a picture turned `quarters` counter-clockwise (turned is that picture's
// size), as the same pixels of the picture before the turns.
QRect unturned_rect(const QRect& r, QSize turned, int quarters);

// The frame that the edits, applied in order to a source of size `source`, leave. A crop is
// clipped to the picture it applies to; an empty one is ignored.
PhotoFrame resolve_edits(QSize source, const PhotoEdits& edits);

// The part of `rect` (in pixels of a picture of size full) in a scaled copy of size scaled,
// widened to whole scaled pixels and kept inside it.
QRect scaled_rect(const QRect& rect, QSize full, QSize scaled);

// The rectangle r of a picture shown upright by EXIF orientation 1..8 (as Qt's reader turns it),
// as the same pixels of the picture as stored, of size stored.
QRect stored_rect(const QRect& r, QSize stored, int orientation);
