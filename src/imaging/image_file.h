#pragma once
// The image file layer: load and save by extension, with EXIF. Qt's readers first, Magick++ as
// the fallback; Exiv2 for metadata. Nothing here throws.
#include "image_meta.h"
#include "load_failure.h"
#include "save_failure.h"

#include <QImage>
#include <QString>

namespace image_file {

// Photos larger than this are refused before any pixel is allocated (decompression bombs).
constexpr qint64 max_pixels = 250'000'000;

// Loads pixels (EXIF orientation applied, Format_RGB32 or ARGB32) and metadata.
// On failure returns false, leaves image and meta untouched and says why: the reason code in
// failure, its Russian words in error. Damaged files (truncated, corrupt data, bad checksums,
// a header its data cannot fill) are refused, never shown with grey or garbage bands.
bool load(const QString& path, QImage& image, ImageMeta& meta, QString* error = nullptr,
          LoadFailure* failure = nullptr);

// The same from the bytes of a whole file; extension (no dot) helps only for types without a
// signature (TGA).
bool load_bytes(const QByteArray& data, const QString& extension, QImage& image, ImageMeta& meta,
                LoadFailure* failure = nullptr);

// Saves by the extension of path (jpg/jpeg, gif, tif/tiff, pcx, png, bmp, tga, pxm, ppm, pgm,
// pbm, jp2, j2k, dcx; pdf: one page of the picture's own size at its resolution, lossless).
// JPEG at quality 100. Resolution and, where the type has room, the EXIF
// fields of meta are recorded. Written to a temporary file in the same folder and renamed over
// path, so a failure never leaves half a file. Returns false on failure with the reason code in
// failure and its Russian words in error (no space, no permission, folder missing, ...).
bool save(const QString& path, const QImage& image, const ImageMeta& meta, QString* error = nullptr,
          SaveFailure* failure = nullptr);

// Why writing path failed, from errno of the failed call and a look at the file system.
SaveFailure write_failure(const QString& path, int error_number, qint64 bytes);

// Reads only the metadata of a file (EXIF dates, resolution).
bool read_meta(const QString& path, ImageMeta& meta);

// Pixels only, as load() gives them (same checks, same pixels), without reading EXIF: safe on
// any thread.
bool load_pixels(const QString& path, QImage& image, QString* error = nullptr);

// The part of the upright picture that load_pixels() would give, clipped to it, and the whole
// picture's upright size. A JPEG is decoded only as far as the part needs. With at_least valid,
// a JPEG part may come reduced by DCT scaling (1/2, 1/4, 1/8) as long as it stays at least
// that size; its edges then lie within half a reduced pixel of the part's.
bool load_part(const QString& path, const QRect& part, QImage& image, QSize& whole, QString* error = nullptr,
               QSize at_least = {});

// A reduced picture for the screen: decoded straight to about the size that fits in box (JPEG
// through DCT scaling), EXIF orientation applied, never larger than the picture itself; with
// the size of the whole picture (orientation applied) and the metadata. Same checks and
// reasons as load(). Without exif, safe on any thread; add_exif() completes meta later.
bool load_preview(const QString& path, QSize box, QImage& preview, QSize& full_size, ImageMeta& meta,
                  bool exif, QString* error = nullptr, LoadFailure* failure = nullptr);

// The EXIF part of load()'s metadata, for meta read without it.
void add_exif(const QString& path, ImageMeta& meta);

} // namespace image_file
