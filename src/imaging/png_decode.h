#pragma once
// PNG through libpng with the checks a print counter needs. Before libpng sees the file, its
// chunks are walked: a chunk whose length runs past the end of the file (libpng would reserve
// the declared length first), a missing end chunk, or picture data too short to inflate to the
// declared size refuse it. While decoding, a bad CRC or a bad zlib checksum refuses it, and the
// memory for ancillary chunks is capped. Thread-safe: no state outside the call.
#include "colour.h"
#include "load_failure.h"

#include <QImage>

namespace png_decode {

struct Result {
    LoadFailure failure = LoadFailure::None;
    int dpm_x = 0; // pHYs in dots per metre; 0 when none
    int dpm_y = 0;
    QSize size; // of the whole picture as stored
    colour::Description colour; // iCCP, or gAMA and cHRM; empty for sRGB or nothing said
};

bool is_png(const uchar* data, size_t size);

// Checks the chunk layout only (no decoding): None, Damaged or TooLarge.
LoadFailure check_chunks(const uchar* data, size_t size, qint64 max_pixels);

// Decodes into Format_RGB32, or Format_ARGB32 when the file has transparency. On failure out is
// untouched. With a valid box, a picture at least twice the size that fits in it is shrunk by a
// whole factor row by row as it is read (not for interlaced files), so out stays near the box.
Result decode(const uchar* data, size_t size, qint64 max_pixels, QImage& out, QSize box = {});

} // namespace png_decode
