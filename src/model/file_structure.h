#pragma once
// What a picture file's own structure says before any decoder runs: its kind by signature, and
// the few header facts that decide whether its data can be what it claims. Linear in the bytes
// looked at, never more than the file; nothing here allocates for the picture.
#include <QRect>
#include <QSize>

#include <cstddef>

namespace file_structure {

enum class Kind { Unknown, Jpeg, Png, Tiff, Heif, WebP, Jp2, Gif, Bmp, Riff };

Kind kind_of(const unsigned char* data, size_t size);

// The kinds whose files carry an EXIF block that the metadata reader may look for.
bool carries_exif(Kind kind);

// A JPEG's frame header, found by a walk over the marker segments before the first scan.
struct JpegHeader {
    bool ok = false;      // a frame header with a size, then a scan, inside the file
    QSize size;           // as stored
    size_t scan_at = 0;   // offset of the first scan's marker: everything before it is header
    int segments = 0;     // marker segments walked
};
// More segments than this before the first scan is no camera's file (cameras write a dozen).
constexpr int jpeg_max_segments = 4000;
JpegHeader jpeg_header(const unsigned char* data, size_t size);

// A GIF's logical screen and its first picture (in screen pixels).
struct GifHeader {
    bool ok = false; // signature, screen and a first image descriptor inside the file
    QSize screen;
    QRect first;
};
GifHeader gif_header(const unsigned char* data, size_t size);
// Whether a GIF's first picture covers enough of its screen to be the picture: one that paints
// a corner of a huge screen is a header its data cannot fill.
bool gif_fills_screen(const GifHeader& gif);

// An uncompressed BMP's pixel array lies inside the file; true for the kinds whose size cannot
// be told from the header (run-length coding, embedded JPEG or PNG).
bool bmp_pixels_inside(const unsigned char* data, size_t size);

// A RIFF file (WebP) is exactly as long as its header says and its chunks fill it: a cut
// file, or one with something appended, is not what was written.
bool riff_chunks_inside(const unsigned char* data, size_t size);

} // namespace file_structure
