#include "resample.h"

#include "resample_kernel.h"
#include "srgb_curve.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace resample {

namespace {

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

// The loops below get an AVX2 copy chosen when the program loads. ThreadSanitizer instruments
// the chooser, which then runs before its runtime is ready: its builds keep the plain copy.
#if defined(__SANITIZE_THREAD__)
#define WITH_AVX2_CLONE
#else
#define WITH_AVX2_CLONE __attribute__((target_clones("avx2", "default")))
#endif

// Eight floats at a time; without AVX the compiler splits them in two.
typedef float v8 __attribute__((vector_size(32)));
constexpr int lanes = 8;

__attribute__((always_inline)) inline v8 load8(const float* p)
{
    v8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// acc += w * row over n floats: the down pass, whole rows at a time.
WITH_AVX2_CLONE void accumulate(float* __restrict acc,
                                                                   const float* __restrict row, float w,
                                                                   size_t n)
{
    for (size_t i = 0; i < n; ++i)
        acc[i] += w * row[i];
}

// The across pass of C planes (stride apart): out_c[x] = sum of weights[x][k] * in_c[first[x] + k].
// Weights are padded to whole vectors with zeros; each plane has that much room past its end.
template <int C>
WITH_AVX2_CLONE void across(const float* __restrict in, size_t stride,
                                                               const int* first, const float* __restrict weights,
                                                               int taps, int out_w, float* __restrict out)
{
    for (int x = 0; x < out_w; ++x) {
        const float* w = weights + size_t(x) * size_t(taps);
        const float* p = in + first[x];
        v8 sum[C] = {};
        for (int k = 0; k < taps; k += lanes) {
            const v8 wk = load8(w + k);
            for (int c = 0; c < C; ++c)
                sum[c] += wk * load8(p + size_t(c) * stride + size_t(k));
        }
        for (int c = 0; c < C; ++c)
            out[size_t(c) * size_t(out_w) + size_t(x)] =
                ((sum[c][0] + sum[c][1]) + (sum[c][2] + sum[c][3])) + ((sum[c][4] + sum[c][5]) + (sum[c][6] + sum[c][7]));
    }
}

// One row of the picture in linear light as C planes of width floats (B, G, R[, A],
// premultiplied), stride apart.
template <int C>
void linear_row(const QRgb* in, int width, float* out, size_t stride)
{
    const auto& lin = to_linear();
    float* b = out;
    float* g = out + stride;
    float* r = out + 2 * stride;
    for (int x = 0; x < width; ++x) {
        const QRgb p = in[x];
        if constexpr (C == 4) {
            const float a = qAlpha(p) / 255.0f;
            b[x] = lin[qBlue(p)] * a;
            g[x] = lin[qGreen(p)] * a;
            r[x] = lin[qRed(p)] * a;
            out[3 * stride + size_t(x)] = a;
        } else {
            b[x] = lin[qBlue(p)];
            g[x] = lin[qGreen(p)];
            r[x] = lin[qRed(p)];
        }
    }
}

// Taps rounded up to whole vectors, zeros after the real ones.
ResampleTaps padded(ResampleTaps t)
{
    const int wide = (t.taps + lanes - 1) / lanes * lanes;
    if (wide == t.taps)
        return t;
    std::vector<float> w(t.first.size() * size_t(wide), 0.0f);
    for (size_t o = 0; o < t.first.size(); ++o)
        std::copy_n(&t.weights[o * size_t(t.taps)], t.taps, &w[o * size_t(wide)]);
    t.weights = std::move(w);
    t.taps = wide;
    return t;
}

template <int C>
QImage run(const QImage& source, QSize size)
{
    const int in_w = source.width(), in_h = source.height();
    const int out_w = size.width(), out_h = size.height();
    QImage out(size, C == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull())
        return {};
    const ResampleTaps across_taps = padded(resample_taps(in_w, out_w));
    const ResampleTaps down = resample_taps(in_h, out_h);
    // a plane of the linear row holds one channel, with room for the padded taps past its end
    const size_t stride = size_t(in_w) + size_t(across_taps.taps);
    std::vector<float> linear(stride * C, 0.0f);
    const size_t narrow = size_t(out_w) * C; // a row filtered across, planar

    // Across first, as each input row is read once (it is the widest); the narrow rows are
    // kept in a ring while the output rows still need them, and filtered down from there.
    const int ring = down.taps;
    std::vector<float> rows(size_t(ring) * narrow);
    int next_row = 0; // the next input row to filter across
    std::vector<float> column(narrow);
    for (int oy = 0; oy < out_h; ++oy) {
        const int first = down.first[size_t(oy)];
        const float* wy = &down.weights[size_t(oy) * size_t(down.taps)];
        const int count = std::min(down.taps, in_h - first);
        next_row = std::max(next_row, first);
        for (; next_row < first + count; ++next_row) {
            linear_row<C>(reinterpret_cast<const QRgb*>(source.constScanLine(next_row)), in_w, linear.data(), stride);
            float* slot = &rows[size_t(next_row % ring) * narrow];
            across<C>(linear.data(), stride, across_taps.first.data(), across_taps.weights.data(), across_taps.taps,
                      out_w, slot);
        }
        std::fill(column.begin(), column.end(), 0.0f);
        for (int k = 0; k < count; ++k)
            if (wy[k] != 0.0f)
                accumulate(column.data(), &rows[size_t((first + k) % ring) * narrow], wy[k], narrow);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(oy));
        const uchar* srgb = linear_to_srgb8().data();
        auto encode = [srgb](float v) { return encode_srgb8(srgb, v); };
        const float* b = column.data();
        const float* g = b + out_w;
        const float* r = g + out_w;
        for (int ox = 0; ox < out_w; ++ox) {
            if constexpr (C == 4) {
                const float a = std::clamp(r[out_w + ox], 0.0f, 1.0f);
                const float un = a > 0 ? 1.0f / a : 0.0f;
                line[ox] = qRgba(encode(r[ox] * un), encode(g[ox] * un), encode(b[ox] * un), int(std::lround(a * 255)));
            } else {
                line[ox] = qRgb(encode(r[ox]), encode(g[ox]), encode(b[ox]));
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
