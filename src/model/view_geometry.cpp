/*
 * Pure geometry for an image view and its selection: fitting and scrolling a scaled image, and
 * turning mouse drags into selection rectangles on the image's pixel grid. A rectangle's far edges
 * are taken as left + width and top + height, the grid lines, not QRect::right() and bottom().
 * Under a ratio every height comes from ratio_height, and max_ratio_width bounds the width so that
 * this height still fits the room. hit_handle picks the grabbed part; drawn_rect, resized_rect and
 * moved_rect follow the drag; clamped_rect and turned_rect make a rectangle valid again.
 */
#include "view_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Whole-pixel position that centres length inside room.
double centred(int room, int length)
{
    // Negative when length exceeds room: room 100 and length 103 give floor(-1.5) = -2.
    return std::floor((room - length) / 2.0);
}

int clamp_int(double v, int lo, int hi)
{
    return static_cast<int>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
}

// The part of a rectangle that lies on one side of an anchor line: start and length.
struct Span {
    int start;
    int length;
};

Span span_from(int anchor, int direction, int length)
{
    return direction > 0 ? Span{anchor, length} : Span{anchor - length, length};
}

// Room from an anchor line to the bounds in one direction.
int room_towards(int anchor, int direction, int lo, int length)
{
    // A positive direction measures to the far grid line lo + length, a negative one to lo itself.
    return direction > 0 ? lo + length - anchor : anchor - lo;
}

} // namespace

QSize scaled_size(QSize image, double zoom)
{
    // !(zoom > 0) also rejects NaN. Each side is at least 1: 3000 x 2000 at zoom 0.0001 rounds to
    // 0 x 0 and becomes 1 x 1.
    if (image.isEmpty() || !(zoom > 0))
        return {};
    return {std::max(1, static_cast<int>(std::lround(image.width() * zoom))),
            std::max(1, static_cast<int>(std::lround(image.height() * zoom)))};
}

ViewPlacement fit_placement(QSize image, QSize view)
{
    if (image.isEmpty() || view.isEmpty())
        return {};
    // Example: an image of 4000 x 3000 in a view of 800 x 700 gives zoom min(0.2, 0.233) = 0.2, a
    // scaled size of 800 x 600 and the offset (0, 50).
    const double zoom = std::min(double(view.width()) / image.width(),
                                 double(view.height()) / image.height());
    const QSize scaled = scaled_size(image, zoom);
    return {zoom, QPointF(centred(view.width(), scaled.width()), centred(view.height(), scaled.height()))};
}

QPointF clamp_offset(QPointF offset, QSize scaled, QSize view)
{
    auto axis = [](double off, int scaled_len, int view_len) {
        if (scaled_len <= view_len)
            return centred(view_len, scaled_len);
        // Allowed offsets run from view - scaled (far edge flush) to 0 (near edge flush): scaled
        // 1000 in a view of 800 with offset -250.4 rounds to -250 and is clamped to -200.
        return std::clamp(std::round(off), double(view_len - scaled_len), 0.0);
    };
    return {axis(offset.x(), scaled.width(), view.width()), axis(offset.y(), scaled.height(), view.height())};
}

int ratio_height(int width, double ratio)
{
    return static_cast<int>(std::floor(width * ratio + 0.5));
}

int max_ratio_width(int max_width, int max_height, double ratio)
{
    if (max_width <= 0 || max_height <= 0)
        return 0;
    // A zero, negative or NaN ratio means a free selection, so only the width limit applies.
    if (!(ratio > 0))
        return max_width;
    // Start near the answer, then settle the rounding exactly.
    int w = static_cast<int>(std::min<double>(max_width, std::floor((max_height + 0.5) / ratio)));
    // Example: limits 1000 x 300 at ratio 1.5: the guess floor(300.5 / 1.5) = 200 gives height
    // 300, which fits, while 201 gives 302, so 200 is the answer.
    while (w > 0 && ratio_height(w, ratio) > max_height)
        --w;
    while (w < max_width && ratio_height(w + 1, ratio) <= max_height)
        ++w;
    return w;
}

Handle hit_handle(const QRectF& view_rect, QPointF point, double zone)
{
    if (view_rect.isEmpty())
        return Handle::None;
    const double l = view_rect.left(), r = view_rect.right();
    const double t = view_rect.top(), b = view_rect.bottom();
    const double x = point.x(), y = point.y();
    if (x < l - zone || x > r + zone || y < t - zone || y > b + zone)
        return Handle::None;

    // -1 near the low edge, +1 near the high edge, 0 neither; the nearer edge wins when the
    // rectangle is thinner than the grab band.
    auto side = [zone](double v, double lo, double hi) {
        const double dlo = std::abs(v - lo), dhi = std::abs(v - hi);
        // When both edges are equally near and within the zone, this test fails and the high edge
        // wins: a rectangle from 10 to 14 with zone 5 gives +1 for x = 12.
        if (dlo <= zone && (dlo < dhi || dhi > zone))
            return -1;
        if (dhi <= zone)
            return 1;
        return 0;
    };
    const int sx = side(x, l, r), sy = side(y, t, b);
    // A point in the grab band just outside an edge still counts as that edge, since only the
    // distance to the edge line matters.
    if (sx < 0 && sy < 0) return Handle::TopLeft;
    if (sx > 0 && sy < 0) return Handle::TopRight;
    if (sx < 0 && sy > 0) return Handle::BottomLeft;
    if (sx > 0 && sy > 0) return Handle::BottomRight;
    if (sx < 0) return Handle::Left;
    if (sx > 0) return Handle::Right;
    if (sy < 0) return Handle::Top;
    if (sy > 0) return Handle::Bottom;
    return Handle::Inside;
}

QPoint snap_to_grid(QPointF image_point, const QRect& bounds)
{
    // The upper limit is left + width, the far grid line, so a point can reach the boundary after
    // the image's last pixel.
    return {clamp_int(std::round(image_point.x()), bounds.left(), bounds.left() + bounds.width()),
            clamp_int(std::round(image_point.y()), bounds.top(), bounds.top() + bounds.height())};
}

QRect drawn_rect(QPoint anchor, QPoint current, double ratio, const QRect& bounds)
{
    if (bounds.isEmpty())
        return {};
    const QPoint a(std::clamp(anchor.x(), bounds.left(), bounds.left() + bounds.width()),
                   std::clamp(anchor.y(), bounds.top(), bounds.top() + bounds.height()));
    const int dx = current.x() - a.x(), dy = current.y() - a.y();
    // A zero drag counts as positive, so the rectangle then starts at the anchor.
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const int room_x = room_towards(a.x(), sx, bounds.left(), bounds.width());
    const int room_y = room_towards(a.y(), sy, bounds.top(), bounds.height());

    int w, h;
    if (ratio > 0) {
        const int room_w = max_ratio_width(room_x, room_y, ratio);
        // Example in bounds 1000 x 800, dragged from (900, 100) to (1100, 400) at ratio 0.75:
        // wanted is max(200, round(300 / 0.75)) = 400, but room_w is 100, so the result is (900,
        // 100, 100, 75).
        const double wanted = std::max(std::abs(dx) * 1.0, std::round(std::abs(dy) / ratio));
        w = static_cast<int>(std::min<double>(wanted, room_w));
        h = ratio_height(w, ratio);
    } else {
        // Without a ratio each axis is capped by its own room, independently of the other.
        w = std::min(std::abs(dx), room_x);
        h = std::min(std::abs(dy), room_y);
    }
    if (w <= 0 || h <= 0)
        return {};
    const Span xs = span_from(a.x(), sx, w), ys = span_from(a.y(), sy, h);
    return {xs.start, ys.start, xs.length, ys.length};
}

QRect resized_rect(const QRect& start, Handle handle, QPoint current, double ratio,
                   const QRect& bounds)
{
    if (bounds.isEmpty() || start.isEmpty())
        return {};
    // Grid lines of the start rectangle.
    const int l = start.left(), r = start.left() + start.width();
    const int t = start.top(), b = start.top() + start.height();
    switch (handle) {
    // Corners reuse drawn_rect with the opposite corner as anchor, so a corner dragged past that
    // anchor flips the rectangle across it.
    case Handle::TopLeft: return drawn_rect({r, b}, current, ratio, bounds);
    case Handle::TopRight: return drawn_rect({l, b}, current, ratio, bounds);
    case Handle::BottomLeft: return drawn_rect({r, t}, current, ratio, bounds);
    case Handle::BottomRight: return drawn_rect({l, t}, current, ratio, bounds);
    case Handle::None:
    // Inside and None return start passed through clamped_rect: normalised and fitted to the
    // bounds, not moved.
    case Handle::Inside: return clamped_rect(start, ratio, bounds);
    default: break;
    }

    const bool horizontal = handle == Handle::Left || handle == Handle::Right;
    // current is clamped onto the bounds grid, so a dragged edge never goes past the bounds.
    const QPoint c(std::clamp(current.x(), bounds.left(), bounds.left() + bounds.width()),
                   std::clamp(current.y(), bounds.top(), bounds.top() + bounds.height()));
    if (horizontal) {
        const int anchor = handle == Handle::Left ? r : l;
        const int d = c.x() - anchor, dir = d < 0 ? -1 : 1;
        int w = std::abs(d);
        // Without a ratio only the width changes; top and height stay those of start.
        int y = t, h = start.height();
        if (ratio > 0) {
            // Capping the width to what fits the whole bounds height keeps h within the bounds, so
            // the clamp below never gets an upper limit under its lower one.
            w = std::min(w, max_ratio_width(room_towards(anchor, dir, bounds.left(), bounds.width()),
                                            bounds.height(), ratio));
            h = ratio_height(w, ratio);
            // The other axis keeps its centre, pushed back inside when it grows past an edge.
            y = clamp_int(std::floor((t + b - h) / 2.0), bounds.top(), bounds.top() + bounds.height() - h);
        }
        if (w <= 0 || h <= 0)
            return {};
        const Span xs = span_from(anchor, dir, w);
        return {xs.start, y, xs.length, h};
    }

    const int anchor = handle == Handle::Top ? b : t;
    const int d = c.y() - anchor, dir = d < 0 ? -1 : 1;
    int h = std::abs(d);
    int x = l, w = start.width();
    if (ratio > 0) {
        const int room_w = max_ratio_width(bounds.width(), room_towards(anchor, dir, bounds.top(), bounds.height()), ratio);
        // The dragged edge only proposes a height: the width derived from it is capped, then the
        // height is taken again from that width. Example in bounds 1000 x 800, start (100, 100,
        // 200, 150), ratio 0.75, Bottom dragged to y = 400: h 300 gives w 400 and h 300, x =
        // floor((100 + 300 - 400) / 2) = 0, so (0, 100, 400, 300).
        w = static_cast<int>(std::min<double>(std::round(h / ratio), room_w));
        h = ratio_height(w, ratio);
        x = clamp_int(std::floor((l + r - w) / 2.0), bounds.left(), bounds.left() + bounds.width() - w);
    }
    if (w <= 0 || h <= 0)
        return {};
    const Span ys = span_from(anchor, dir, h);
    return {x, ys.start, w, ys.length};
}

QRect moved_rect(const QRect& start, QPoint delta, const QRect& bounds)
{
    if (bounds.isEmpty() || start.isEmpty())
        return {};
    // A rectangle shrinks only when it is larger than the bounds, to their size; otherwise only
    // the position is clamped. Example in bounds 1000 x 800: (900, 700, 200, 150) moved by (50, 0)
    // ends at (800, 650).
    const int w = std::min(start.width(), bounds.width());
    const int h = std::min(start.height(), bounds.height());
    const int x = std::clamp(start.x() + delta.x(), bounds.left(), bounds.left() + bounds.width() - w);
    const int y = std::clamp(start.y() + delta.y(), bounds.top(), bounds.top() + bounds.height() - h);
    return {x, y, w, h};
}

QRect clamped_rect(const QRect& rect, double ratio, const QRect& bounds)
{
    const QRect n = rect.normalized();
    if (bounds.isEmpty() || n.isEmpty())
        return {};
    // Anchored at the top-left corner, as if drawn from there.
    const int x = std::clamp(n.x(), bounds.left(), bounds.left() + bounds.width());
    const int y = std::clamp(n.y(), bounds.top(), bounds.top() + bounds.height());
    // The clamped corner stays where it is and only the size shrinks to the room: (950, 100, 200,
    // 100) without a ratio in bounds 1000 x 800 becomes (950, 100, 50, 100).
    const int room_x = bounds.left() + bounds.width() - x;
    const int room_y = bounds.top() + bounds.height() - y;
    int w, h;
    if (ratio > 0) {
        // Under a ratio the height of rect is not used; it follows from the capped width.
        w = std::min(n.width(), max_ratio_width(room_x, room_y, ratio));
        h = ratio_height(w, ratio);
    } else {
        w = std::min(n.width(), room_x);
        h = std::min(n.height(), room_y);
    }
    if (w <= 0 || h <= 0)
        return {};
    return {x, y, w, h};
}

QRect turned_rect(const QRect& rect, double ratio, const QRect& bounds)
{
    const QRect n = rect.normalized();
    // A free selection (ratio 0) turns into an empty rectangle.
    if (bounds.isEmpty() || n.isEmpty() || !(ratio > 0))
        return {};
    // Capping against the whole bounds keeps w and h within them, so both clamps below have valid
    // limits.
    const int w = std::min(n.height(), max_ratio_width(bounds.width(), bounds.height(), ratio));
    const int h = ratio_height(w, ratio);
    if (w <= 0 || h <= 0)
        return {};
    // About the centre, in doubles: an odd size must not drift a pixel per turn one way.
    const double cx = n.x() + n.width() / 2.0;
    const double cy = n.y() + n.height() / 2.0;
    // Example in bounds 1000 x 800: (100, 100, 300, 200) turned with ratio 1.5 becomes (150, 50,
    // 200, 300), and turning that with ratio 2/3 gives (100, 100, 300, 200) again.
    const int x = std::clamp(int(std::lround(cx - w / 2.0)), bounds.left(), bounds.left() + bounds.width() - w);
    const int y = std::clamp(int(std::lround(cy - h / 2.0)), bounds.top(), bounds.top() + bounds.height() - h);
    return QRect(x, y, w, h);
}
