#pragma once
// The one wrapper around Magick++: the codec for the file types Qt has no reader or writer for
// (PCX, DCX, JPEG 2000, PSD, DICOM, TGA writing, GIF writing). Works on bytes in memory so that
// file names are never parsed by ImageMagick. Nothing here throws.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace magick_io {

// The ImageMagick coder for these bytes: found from the content, or for types without a
// signature (TGA) from the extension (lower case, no dot). Empty when it is no type we read.
QString read_format(const QByteArray& data, const QString& extension);

// Decodes the first picture of data with the coder format (from read_format). Refuses pictures
// of more than max_pixels before decoding them. The result is Format_RGB32, or ARGB32 when the
// picture has alpha. dpi_x/dpi_y: the recorded resolution, 0 when none.
bool read(const QByteArray& data, const QString& format, qint64 max_pixels, QImage& image, double& dpi_x,
          double& dpi_y, QString* error);

// Encodes image as format ("GIF", "PCX", "TGA", "JP2", "J2K", "DCX"), recording dpi where the type
// has room (0: none).
bool write(const QImage& image, const QString& format, double dpi_x, double dpi_y, QByteArray& out,
           QString* error);

} // namespace magick_io
