/*
 * Computes Lanczos 3 weights for each output sample: its centre is mapped into input samples, the
 * kernel is evaluated over the inputs within its support, and the weights are normalised into a
 * row of fixed width.
 */
#include "resample_kernel.h"

#include <algorithm>
#include <cmath>

double lanczos3(double x)
{
    x = std::abs(x);
    // At zero the sine ratio is 0/0; its limit there is 1.
    if (x < 1e-9)
        return 1.0;
    if (x >= 3.0)
        return 0.0;
    const double px = M_PI * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

ResampleTaps resample_taps(int in, int out)
{
    ResampleTaps t;
    if (in <= 0 || out <= 0)
        return t;
    const double scale = double(out) / in;
    const double stretch = std::min(1.0, scale); // reducing widens the filter
    const double support = 3.0 / stretch;
    // Halving 200 samples to 100 gives scale 0.5, support 6 and 13 taps; enlarging keeps support 3
    // and 7 taps.
    t.taps = int(std::ceil(support)) * 2 + 1;
    t.first.resize(size_t(out));
    t.weights.assign(size_t(out) * size_t(t.taps), 0.0f);
    std::vector<double> w(size_t(t.taps));
    for (int o = 0; o < out; ++o) {
        const double centre = (o + 0.5) / scale - 0.5; // in input samples
        int lo = int(std::floor(centre - support)) + 1;
        int hi = int(std::ceil(centre + support)) - 1;
        lo = std::max(lo, 0);
        hi = std::min(hi, in - 1);
        // Keeps the span inside the row width.
        hi = std::min(hi, lo + t.taps - 1);
        double sum = 0;
        for (int i = lo; i <= hi; ++i) {
            w[size_t(i - lo)] = lanczos3((i - centre) * stretch);
            sum += w[size_t(i - lo)];
        }
        t.first[size_t(o)] = lo;
        float* row = &t.weights[size_t(o) * size_t(t.taps)];
        for (int i = lo; i <= hi; ++i)
            row[i - lo] = float(sum != 0 ? w[size_t(i - lo)] / sum : (i == lo ? 1.0 : 0.0));
    }
    return t;
}
