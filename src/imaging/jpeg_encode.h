#pragma once
// JPEG for prints and sheets through libjpeg: quality 100 with every chroma sample kept (4:4:4),
// so that coloured edges such as the stamp's are not smeared, tagged with the sRGB profile.
// Thread-safe: no state outside the call.
#include <QByteArray>
#include <QImage>

namespace jpeg_encode {

// Encodes image (alpha dropped as it stands: flatten it first) at quality, with a JFIF density
// of dpi_x x dpi_y dots per inch when both are positive, and icc as its APP2 profile when not
// empty. Grey pictures (Format_Grayscale8) are written as one channel without a profile.
// Chroma is kept whole (4:4:4) unless halved is set (4:2:0, libjpeg's default: smaller, for
// pictures only the screen shows). Appends nothing to out and returns false when libjpeg fails.
enum class Chroma { Whole, Halved };
bool encode(const QImage& image, int quality, double dpi_x, double dpi_y, const QByteArray& icc, QByteArray& out,
            Chroma chroma = Chroma::Whole);

// The sampling factors (h, v) of each component of a JPEG: {1,1} x 3 for 4:4:4.
QList<QPair<int, int>> sampling_factors(const QByteArray& jpeg);

} // namespace jpeg_encode
