#pragma once
// Geometry of the image view: fitting, scrolling, and the selection rules. Rectangles are in
// image pixels unless named otherwise; a selection ratio is height / width, 0 meaning free.
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

// Zoom and the view position of the image's top-left corner.
struct ViewPlacement {
    double zoom = 1.0;
    QPointF offset;
};

// Size in view pixels of an image shown at zoom (at least 1 x 1 for a non-empty image).
QSize scaled_size(QSize image, double zoom);

// The largest zoom at which the whole image fits into the view, proportions kept (small images
// are enlarged too), centred on whole pixels. Zoom 1 at (0, 0) when either size is empty.
ViewPlacement fit_placement(QSize image, QSize view);

// Keeps an offset sensible for the view: along an axis where the scaled image is smaller than
// the view it is centred, otherwise no grey margin shows inside the view. Whole pixels.
QPointF clamp_offset(QPointF offset, QSize scaled, QSize view);

// Height that belongs to a width under a held ratio: round(width x ratio), halves up.
int ratio_height(int width, double ratio);

// The widest selection whose ratio height still fits into max_height (and max_width).
int max_ratio_width(int max_width, int max_height, double ratio);

// Parts of a selection that the mouse can grab.
enum class Handle { None, Inside, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// Which part of a selection shown at view_rect (view pixels) lies under point; zone is the
// half width of the grab band around the outline, in view pixels. Corners win over edges,
// edges over the inside.
Handle hit_handle(const QRectF& view_rect, QPointF point, double zone);

// A selection drawn from anchor towards current (grid points, image pixels). With a ratio the
// width is the larger of the horizontal drag and the vertical drag divided by the ratio, and
// the height follows from the width. The anchor is first brought into bounds; the rectangle
// then shrinks (keeping the ratio) to stay inside. Empty when nothing is covered.
QRect drawn_rect(QPoint anchor, QPoint current, double ratio, const QRect& bounds);

// The selection after dragging one of its handles to current. A corner keeps the opposite
// corner fixed; an edge keeps the opposite edge and, under a ratio, the centre of the other
// axis. Inside and None leave the rectangle as it is (use moved_rect).
QRect resized_rect(const QRect& start, Handle handle, QPoint current, double ratio,
                   const QRect& bounds);

// start moved by delta, then pushed back inside bounds; the size never changes.
QRect moved_rect(const QRect& start, QPoint delta, const QRect& bounds);

// Any rectangle made a valid selection: normalised, height derived from width under a ratio,
// shrunk to fit the bounds keeping the ratio, then moved inside. Empty when nothing remains.
QRect clamped_rect(const QRect& rect, double ratio, const QRect& bounds);

// The selection turned a quarter about its centre for the other orientation's ratio: its width
// becomes what its height was, shrunk (keeping the ratio) when it would not fit the bounds, and
// moved inside them when its centre is too near an edge. Empty when nothing remains.
QRect turned_rect(const QRect& rect, double ratio, const QRect& bounds);

// A view point as a grid point of the image (nearest pixel boundary), inside bounds.
QPoint snap_to_grid(QPointF image_point, const QRect& bounds);
