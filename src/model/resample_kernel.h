#pragma once
// The weights of a one-dimensional resampling with the Lanczos 3 filter. Reducing, the filter is
// widened by the reduction so that it removes what the smaller picture cannot hold (no moiré);
// enlarging, it interpolates with three lobes (sharper than bilinear or bicubic).
#include <vector>

double lanczos3(double x);

struct ResampleTaps {
    int taps = 0;            // weights per output sample (the widest; unused ones are 0)
    std::vector<int> first;  // first input sample of each output sample
    std::vector<float> weights; // taps per output sample, summing to 1
};

// From `in` samples to `out` samples, both positive; pixel centres aligned (x + 0.5 maps to
// (x + 0.5) * out / in). Inputs past the edges are left out and the rest renormalised.
ResampleTaps resample_taps(int in, int out);
