#pragma once
// A zone plate (a circular chirp whose frequency grows from 0 at the centre to the Nyquist limit
// at the edge) and the aliasing a reduction leaves in it: in the ring where the plate's
// frequency is 1.3 to 2 times the reduced picture's Nyquist limit nothing can be shown, so any
// variation left there (its standard deviation, in 8-bit levels) is aliasing. Shared by the
// resampling test and its benchmark.
#include <QImage>

#include <cmath>

namespace zone_plate {

inline QImage make(int side)
{
    QImage img(side, side, QImage::Format_RGB32);
    const double c = (side - 1) / 2.0;
    const double radius = side / 2.0;
    // phase k r^2: frequency k r / pi cycles a pixel, 0.5 (Nyquist) at the edge
    const double k = M_PI * 0.5 / radius;
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const double r2 = (x - c) * (x - c) + (y - c) * (y - c);
            const int v = int(std::lround(127.5 + 127.5 * std::cos(k * r2)));
            line[x] = qRgb(v, v, v);
        }
    }
    return img;
}

// Standard deviation of the grey level in the ring 1.3-2x the reduced Nyquist limit.
inline double residual(const QImage& reduced, int source_side)
{
    const double scale = double(reduced.width()) / source_side;
    const double c = (reduced.width() - 1) / 2.0;
    // plate frequency at reduced radius r: 0.5 * (r / scale) / (source_side / 2) cycles per
    // source pixel; the reduced Nyquist limit is 0.5 * scale of them
    const double half = source_side / 2.0;
    const double inner = 1.3 * scale * half * scale, outer = 2.0 * scale * half * scale;
    double sum = 0, sum2 = 0;
    long n = 0;
    for (int y = 0; y < reduced.height(); ++y)
        for (int x = 0; x < reduced.width(); ++x) {
            const double r = std::hypot(x - c, y - c);
            if (r < inner || r > outer)
                continue;
            const double v = qGreen(reduced.pixel(x, y));
            sum += v;
            sum2 += v * v;
            ++n;
        }
    if (n == 0)
        return 0;
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, sum2 / n - mean * mean));
}

} // namespace zone_plate
