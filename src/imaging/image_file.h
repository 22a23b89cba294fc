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
// pbm, jp2, j2k, dcx). JPEG at quality 100. Resolution and, where the type has room, the EXIF
// fields of meta are recorded. Written to a temporary file in the same folder and renamed over
// path, so a failure never leaves half a file. Returns false on failure with the reason code in
// failure and its Russian words in error (no space, no permission, folder missing, ...).
bool save(const QString& path, const QImage& image, const ImageMeta& meta, QString* error = nullptr,
          SaveFailure* failure = nullptr);

// Reads only the metadata of a file (EXIF dates, resolution).
bool read_meta(const QString& path, ImageMeta& meta);

} // namespace image_file
