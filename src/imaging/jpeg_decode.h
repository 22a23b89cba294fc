#pragma once
// JPEG through libjpeg with the checks a print counter needs: a corrupt-data warning refuses the
// file (libjpeg would paint a grey or garbage band and go on), a progressive file with more
// scans than any encoder writes is refused while it decodes (each scan costs a pass over the
// whole picture), and a header that claims more pixels than its bytes can hold is refused before
// anything is allocated. Decodes at 1/2, 1/4 or 1/8 scale (DCT scaling) for previews.
// Thread-safe: no state outside the call.
#include "load_failure.h"

#include <QImage>
#include <QRect>
#include <QSize>

namespace jpeg_decode {

// Real encoders write at most a few dozen scans (libjpeg's progressive script: 10), and their
// scans together pass over each 8x8 block a few times (libjpeg's script: at most 6). Each pass
// over a 6000 x 6000 picture costs about 25 ms, so a file past either limit is refused as it
// is read, before it holds the operator for long.
constexpr int max_scans = 100;
constexpr int max_passes = 12;

struct Result {
    LoadFailure failure = LoadFailure::None;
    QSize full_size;   // as the header records it, before scaling
    double dpi_x = 0;  // JFIF density; 0 when JFIF records none (aspect ratio only)
    double dpi_y = 0;
    QByteArray icc;    // the embedded ICC profile (APP2); a CMYK one is applied already
};

bool is_jpeg(const uchar* data, size_t size);

// Scale denominator (1, 2, 4 or 8) for a picture of full_size shown fitted into box: the
// smallest picture that still fills box at that fit. An empty box means full size.
int scale_for(QSize full_size, QSize box);

// Decodes data at 1/scale_denom (1, 2, 4, 8) into Format_RGB32 (colour; CMYK through its embedded
// profile, without one the way Qt's reader does) or Format_Grayscale8. Pixels as Qt's JPEG reader gives them at full size.
// No EXIF orientation is applied. On failure out is untouched.
// With a region (pixels as stored, at full scale), out holds only that part, clipped to the
// picture: the same pixels the whole decode holds there. Rows above it and columns beside it are
// only entropy-decoded, so a crop costs a fraction of the whole picture's time and memory. The
// rest of the file is still read to its end, so damage anywhere in it refuses the file.
// eighths 1..7 (with scale_denom 1) decodes at eighths/8 by DCT scaling, a region included: out
// then holds the region's part at that scale, its edges at the nearest whole pixels.
Result decode(const uchar* data, size_t size, int scale_denom, qint64 max_pixels, QImage& out,
              QRect region = {}, int eighths = 8);

} // namespace jpeg_decode
