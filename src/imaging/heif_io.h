#pragma once
// The one wrapper around libheif: HEIC/HEIF photos from phones and AVIF. The picture comes out
// upright by the file's own rotation and mirror properties (irot/imir); its EXIF Orientation
// describes the same turn and must not be applied again. Nothing here throws.
#include "colour.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace heif_io {

// Whether the first bytes of a file are an ISO media 'ftyp' box of a HEIF or AVIF still image.
bool is_heif(const QByteArray& head);

// Decodes the primary picture of the file (Format_RGB32, or ARGB32 with alpha). Pictures of
// more than max_pixels are refused from the declared size, before anything is decoded. colour
// receives the file's ICC profile or colour description (nclx), when asked for.
bool read(const QByteArray& data, qint64 max_pixels, QImage& image, QString* error,
          colour::Description* colour = nullptr);

} // namespace heif_io
