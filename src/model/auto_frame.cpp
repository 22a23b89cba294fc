#include "auto_frame.h"

#include "view_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Start of a window of length len on [0, extent) that holds [lo, hi) and is centred on it as far
// as the photo allows.
int place_window(int extent, int len, int lo, int hi)
{
    const double centre = (lo + hi) / 2.0;
    const int start = int(std::floor(centre - len / 2.0 + 0.5));
    return std::clamp(start, 0, std::max(0, extent - len));
}

} // namespace

QRect auto_frame_rect(QSize photo, double ratio, const QList<QRect>& faces)
{
    if (photo.isEmpty() || !(ratio > 0))
        return {};
    const int w = max_ratio_width(photo.width(), photo.height(), ratio);
    const int h = ratio_height(w, ratio);
    if (w <= 0 || h <= 0)
        return {};
    const bool free_x = w < photo.width(); // the frame spans the other axis whole
    const int extent = free_x ? photo.width() : photo.height();
    const int len = free_x ? w : h;

    // Faces as spans along the free axis, margins added, clipped to the photo; largest first.
    struct Span {
        int lo, hi;
        qint64 area;
    };
    QList<Span> spans;
    const QRect bounds(QPoint(0, 0), photo);
    for (const QRect& face : faces) {
        const QRect f = face.normalized() & bounds;
        if (f.isEmpty())
            continue;
        const int m = int(std::ceil(std::max(f.width(), f.height()) * face_margin));
        const int lo = free_x ? f.left() - m : f.top() - m;
        const int hi = free_x ? f.right() + 1 + m : f.bottom() + 1 + m;
        spans.append({std::max(lo, 0), std::min(hi, extent), qint64(f.width()) * f.height()});
    }
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.area > b.area; });

    int lo = 0, hi = extent; // no faces: the centre of the photo
    bool any = false;
    for (const Span& s : spans) {
        const int new_lo = any ? std::min(lo, s.lo) : s.lo;
        const int new_hi = any ? std::max(hi, s.hi) : s.hi;
        if (new_hi - new_lo > len && any)
            continue; // would push a kept face out
        lo = new_lo;
        hi = new_hi;
        any = true;
    }
    const int start = place_window(extent, len, lo, hi);
    return free_x ? QRect(start, 0, w, h) : QRect(0, start, w, h);
}

Orientation auto_orientation(QSize photo, int format_code)
{
    const auto area = [&](Orientation o) {
        const QRect r = auto_frame_rect(photo, selection_ratio(format_code, o), {});
        return qint64(r.width()) * r.height();
    };
    return area(Orientation::Vertical) > area(Orientation::Horizontal) ? Orientation::Vertical
                                                                       : Orientation::Horizontal;
}
