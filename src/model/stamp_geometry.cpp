#include "stamp_geometry.h"

#include <cmath>

namespace {
// Extended precision, rounding to nearest with halves to even (the default FE mode).
int round_even(long double v)
{
    return int(std::nearbyintl(v));
}
constexpr long double px_per_mm = 11.8L;
constexpr long double rings_per_unit = 1.81L;
} // namespace

int stamp_mm_to_px(int mm)
{
    return round_even(mm * px_per_mm);
}

int stamp_ring_count(int mm_border)
{
    return round_even(mm_border * rings_per_unit);
}

QPoint stamp_origin(int print_height, int mm_x, int mm_y, int cell_height)
{
    return {stamp_mm_to_px(mm_x), print_height - (stamp_mm_to_px(mm_y) + cell_height)};
}
