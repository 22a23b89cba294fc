/*
 * Implements the sRGB piecewise curve in both directions and builds once, on first call, a table
 * of linear_steps + 1 entries from linear light to rounded 8-bit values.
 */
#include "srgb_curve.h"

#include <cmath>

double srgb_to_linear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double linear_to_srgb(double v)
{
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

const std::vector<uchar>& linear_to_srgb8()
{
    static const std::vector<uchar> table = [] {
        std::vector<uchar> t(linear_steps + 1);
        for (int i = 0; i <= linear_steps; ++i)
            t[size_t(i)] = uchar(std::lround(255.0 * linear_to_srgb(double(i) / linear_steps)));
        return t;
    }();
    return table;
}
