#include "resample.h"

#include "resample_kernel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <vector>

namespace resample {

namespace {

double srgb_to_linear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double linear_to_srgb(double v)
{
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

const std::array<float, 256>& to_linear()
{
    static const auto table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = float(srgb_to_linear(i / 255.0));
        return t;
    }();
    return table;
}

// Linear light back to 8 bits: fine enough that every level survives the round trip (the
// darkest step of sRGB is 0.0003 in linear light).
constexpr int out_steps = 16384;
const std::vector<uchar>& to_srgb8()
{
    static const auto table = [] {
        std::vector<uchar> t(out_steps + 1);
        for (int i = 0; i <= out_steps; ++i)
            t[size_t(i)] = uchar(std::lround(255.0 * linear_to_srgb(double(i) / out_steps)));
        return t;
    }();
    return table;
}

inline uchar encode(float v)
{
    const float clamped = std::clamp(v, 0.0f, 1.0f);
    return to_srgb8()[size_t(clamped * out_steps + 0.5f)];
}

// One row of the picture in linear light, C floats a pixel (B, G, R[, A], premultiplied).
template <int C>
void linear_row(const QRgb* in, int width, float* out)
{
    const auto& lin = to_linear();
    for (int x = 0; x < width; ++x) {
        const QRgb p = in[x];
        if constexpr (C == 4) {
            const float a = qAlpha(p) / 255.0f;
            out[4 * x] = lin[qBlue(p)] * a;
            out[4 * x + 1] = lin[qGreen(p)] * a;
            out[4 * x + 2] = lin[qRed(p)] * a;
            out[4 * x + 3] = a;
        } else {
            out[3 * x] = lin[qBlue(p)];
            out[3 * x + 1] = lin[qGreen(p)];
            out[3 * x + 2] = lin[qRed(p)];
        }
    }
}

template <int C>
QImage run(const QImage& source, QSize size)
{
    const int in_w = source.width(), in_h = source.height();
    const int out_w = size.width(), out_h = size.height();
    QImage out(size, C == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull())
        return {};
    const ResampleTaps across = resample_taps(in_w, out_w);
    const ResampleTaps down = resample_taps(in_h, out_h);
    const size_t row_floats = size_t(in_w) * C;

    // Input rows in linear light, kept while the output rows still need them (they advance).
    std::deque<std::vector<float>> rows;
    int rows_from = 0;
    std::vector<float> column(row_floats); // one output row filtered down, still full width
    for (int oy = 0; oy < out_h; ++oy) {
        const int first = down.first[size_t(oy)];
        const float* wy = &down.weights[size_t(oy) * size_t(down.taps)];
        const int count = std::min(down.taps, in_h - first);
        while (!rows.empty() && rows_from < first) {
            rows.pop_front();
            ++rows_from;
        }
        if (rows.empty())
            rows_from = first;
        while (rows_from + int(rows.size()) < first + count) {
            const int y = rows_from + int(rows.size());
            rows.emplace_back(row_floats);
            linear_row<C>(reinterpret_cast<const QRgb*>(source.constScanLine(y)), in_w, rows.back().data());
        }
        // Down first: whole rows at a time, which the compiler turns into vector code.
        std::fill(column.begin(), column.end(), 0.0f);
        for (int k = 0; k < count; ++k) {
            const float w = wy[k];
            const float* row = rows[size_t(first - rows_from + k)].data();
            float* acc = column.data();
            for (size_t i = 0; i < row_floats; ++i)
                acc[i] += w * row[i];
        }
        // Then across, into the output row.
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(oy));
        for (int ox = 0; ox < out_w; ++ox) {
            const int from = across.first[size_t(ox)];
            const float* wx = &across.weights[size_t(ox) * size_t(across.taps)];
            const int n = std::min(across.taps, in_w - from);
            const float* src = column.data() + size_t(from) * C;
            float b = 0, g = 0, r = 0, a = 0;
            for (int k = 0; k < n; ++k) {
                b += wx[k] * src[C * k];
                g += wx[k] * src[C * k + 1];
                r += wx[k] * src[C * k + 2];
                if constexpr (C == 4)
                    a += wx[k] * src[C * k + 3];
            }
            if constexpr (C == 4) {
                a = std::clamp(a, 0.0f, 1.0f);
                const float un = a > 0 ? 1.0f / a : 0.0f;
                line[ox] = qRgba(encode(r * un), encode(g * un), encode(b * un), int(std::lround(a * 255)));
            } else {
                line[ox] = qRgb(encode(r), encode(g), encode(b));
            }
        }
    }
    out.setDotsPerMeterX(source.dotsPerMeterX());
    out.setDotsPerMeterY(source.dotsPerMeterY());
    return out;
}

} // namespace

QImage to_size(const QImage& picture, QSize size)
{
    if (picture.isNull() || size.isEmpty())
        return {};
    if (picture.size() == size)
        return picture;
    const bool alpha = picture.hasAlphaChannel();
    const QImage::Format want = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const QImage source = picture.format() == want ? picture : picture.convertToFormat(want);
    if (source.isNull())
        return {};
    return alpha ? run<4>(source, size) : run<3>(source, size);
}

} // namespace resample
