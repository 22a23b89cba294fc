#pragma once
// The one wrapper around Exiv2: EXIF read from a file, EXIF written into an encoded file held in
// memory. Exiv2's exceptions and log output stay inside.
#include "image_meta.h"

#include <QByteArray>
#include <QString>

namespace exiv2_io {

struct ExifRead {
    bool has_exif = false;
    QString datetime;          // as stored, trailing NULs dropped
    QString datetime_original;
    double dpi_x = 0;          // from X/YResolution and ResolutionUnit; 0 when absent
    double dpi_y = 0;
    int orientation = 1;       // EXIF Orientation 1..8; 1 when absent or out of range
    bool adobe_rgb = false;    // ColorSpace 2 or interoperability index R03: the camera's Adobe RGB
};

// Reads the EXIF block of the file at path (only the headers, no pixel data).
// False when Exiv2 cannot open or parse the file; out then says no EXIF.
bool read_exif(const QString& path, ExifRead& out);
// The same from a whole file held in memory.
bool read_exif(const QByteArray& data, ExifRead& out);

// Replaces the EXIF block of the encoded file in data (JPEG, PNG, TIFF, JPEG 2000) by DateTime,
// DateTimeOriginal (as given, empty stays empty), X/YResolution = dpi, ResolutionUnit inch and
// ColorSpace sRGB (what is written is sRGB).
// On failure data is unchanged and error says why.
bool write_exif(QByteArray& data, const ImageMeta& meta, QString* error);

} // namespace exiv2_io
