/*
 * Folds a photo's edit list into one PhotoFrame and converts rectangles between turned, scaled and
 * stored pixel spaces. resolve_edits starts from the whole source. Each crop or pad is read in the
 * current picture's pixels, its photo part is taken back through the turns with unturned_rect, and
 * the result narrows rect, which so stays in oriented source pixels throughout. Turns only add to
 * quarters and turn any canvas with them. scaled_rect maps a rectangle into a scaled copy, and
 * stored_rect maps it into the picture as stored before EXIF orientation.
 */
#include "photo_geometry.h"

#include <algorithm>
#include <cmath>

QSize PhotoFrame::picture_size() const
{
    return turned_size(rect.size(), quarters);
}

QRect PhotoFrame::picture() const
{
    // Without a canvas the picture is the whole edited image, so it lies at the origin.
    return QRect(padded() ? at : QPoint(0, 0), picture_size());
}

QSize PhotoFrame::size() const
{
    return padded() ? canvas : picture_size();
}

QSize turned_size(QSize size, int quarters)
{
    return (quarters & 1) ? size.transposed() : size;
}

QRect unturned_rect(const QRect& r, QSize turned, int quarters)
{
    QRect out = r;
    QSize now = turned;
    // Only quarters & 3 counts, so 5 acts as 1. Example: in a turned 2 x 4 picture, (0, 3, 1, 1)
    // goes back to (4 - 4, 0, 1, 1) = (0, 0, 1, 1) of the 4 x 2 picture.
    for (int i = 0; i < (quarters & 3); ++i) {
        // One counter-clockwise quarter sends (x, y) of a W x H picture to (y, W - 1 - x).
        const int w_before = now.height();
        out = QRect(w_before - (out.y() + out.height()), out.x(), out.height(), out.width());
        now = now.transposed();
    }
    return out;
}

QRect turned_rect(const QRect& r, QSize size, int quarters)
{
    QRect out = r;
    QSize now = size;
    for (int i = 0; i < (quarters & 3); ++i) {
        // One counter-clockwise quarter sends (x, y) of a W x H picture to (y, W - 1 - x).
        out = QRect(out.y(), now.width() - (out.x() + out.width()), out.height(), out.width());
        now = now.transposed();
    }
    return out;
}

bool pad_within_reason(QSize canvas, QSize picture)
{
    // Example: a 1000 x 600 picture allows a canvas of up to 2002 pixels a side.
    const qint64 longest = 2LL * std::max(picture.width(), picture.height()) + 2;
    return !canvas.isEmpty() && canvas.width() <= longest && canvas.height() <= longest;
}

PhotoFrame resolve_edits(QSize source, const PhotoEdits& edits)
{
    PhotoFrame f{QRect(QPoint(0, 0), source), 0, {}, {}};
    for (const PhotoEdit& e : edits) {
        if (e.kind == PhotoEdit::Kind::Turn) {
            // Any number of quarters is brought into 0..3, so -1 becomes 3.
            const int q = ((e.quarters % 4) + 4) % 4;
            if (f.padded()) {
                // The canvas turns with the picture on it.
                f.at = turned_rect(f.picture(), f.canvas, q).topLeft();
                f.canvas = turned_size(f.canvas, q);
            }
            f.quarters = (f.quarters + q) % 4;
            continue;
        }
        // A crop or pad rect is in the pixels of the picture as it is now, which is the canvas
        // when padded.
        const QSize now = f.size();
        QRect target = e.rect;
        if (e.kind == PhotoEdit::Kind::Crop)
            target &= QRect(QPoint(0, 0), now);
        else if (!pad_within_reason(target.size(), now))
            continue;
        const QRect shown = f.picture();
        // kept is the part of the target that is photo rather than white paper.
        const QRect kept = target & shown;
        if (target.isEmpty() || kept.isEmpty())
            continue;
        // kept is made relative to the picture, then undone through the turns and added to rect's
        // corner, so rect stays in source pixels.
        const QRect local = unturned_rect(kept.translated(-shown.topLeft()), shown.size(), f.quarters);
        f.rect = QRect(f.rect.topLeft() + local.topLeft(), local.size());
        // White is left only where the new canvas reaches beyond the photo.
        if (kept == target) {
            f.canvas = QSize();
            f.at = QPoint();
        } else {
            f.canvas = target.size();
            f.at = kept.topLeft() - target.topLeft();
        }
    }
    return f;
}

QRect scaled_rect(const QRect& rect, QSize full, QSize scaled)
{
    if (full.isEmpty() || scaled.isEmpty())
        return {};
    // Flooring the start and ceiling the end widens the rect to whole scaled pixels. Example: at
    // 1000 to 100, x 15 and width 10 give pixels 1 to 2.
    const double sx = double(scaled.width()) / full.width(), sy = double(scaled.height()) / full.height();
    const int x0 = int(std::floor(rect.x() * sx)), y0 = int(std::floor(rect.y() * sy));
    const int x1 = int(std::ceil((rect.x() + rect.width()) * sx));
    const int y1 = int(std::ceil((rect.y() + rect.height()) * sy));
    // The max keeps at least one pixel when the end rounds onto the start.
    const QRect r = QRect(QPoint(x0, y0), QPoint(std::max(x0, x1 - 1), std::max(y0, y1 - 1)));
    return r & QRect(QPoint(0, 0), scaled);
}

// Orientations 5 to 8 swap the rect's width and height. Value 1 and any unknown value return r
// unchanged.
QRect stored_rect(const QRect& r, QSize stored, int orientation)
{
    const int w = stored.width(), h = stored.height();
    const int x = r.x(), y = r.y(), rw = r.width(), rh = r.height();
    switch (orientation) {
    case 2: // mirrored
        return QRect(w - x - rw, y, rw, rh);
    case 3: // half a turn
        return QRect(w - x - rw, h - y - rh, rw, rh);
    case 4: // flipped
        return QRect(x, h - y - rh, rw, rh);
    case 5: // transposed
        return QRect(y, x, rh, rw);
    case 6: // a quarter clockwise
        return QRect(y, h - x - rw, rh, rw);
    case 7: // transversed
        return QRect(w - y - rh, h - x - rw, rh, rw);
    case 8: // a quarter counter-clockwise
        return QRect(w - y - rh, x, rh, rw);
    default:
        return r;
    }
}
