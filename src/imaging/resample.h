#pragma once
// Scaling a picture to print size with the Lanczos 3 filter in linear light: sharp, without the
// moiré of an area average, and without the darkening of fine detail that filtering gamma-coded
// numbers gives. Thread-safe.
#include <QImage>
#include <QSize>

namespace resample {

// picture at exactly size (proportions as given). 32-bit RGB in and out; a picture with alpha
// keeps it (filtered premultiplied). The same size returns picture itself. Null when out of
// memory.
QImage to_size(const QImage& picture, QSize size);

} // namespace resample
