#pragma once
// sRGB's transfer curve (IEC 61966-2-1) and a table that brings linear light back to 8 bits.
#include <QtGlobal>

#include <vector>

double srgb_to_linear(double v); // 0..1 both ways
double linear_to_srgb(double v);

// Linear light in [0, 1] to 8-bit sRGB by table: index round(v * linear_steps). Fine enough that
// every 8-bit level survives the round trip (sRGB's darkest step is 0.0003 in linear light).
constexpr int linear_steps = 16384;
const std::vector<uchar>& linear_to_srgb8();

inline uchar encode_srgb8(const uchar* table, float v)
{
    const float clamped = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
    return table[int(clamped * linear_steps + 0.5f)];
}
