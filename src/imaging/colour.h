#pragma once
// Colour management through lcms2: a photo's pixels are brought to sRGB once, where they are
// decoded, so that the screen and every print show the same colours; output is tagged sRGB.
// Photos that are untagged or already sRGB are never transformed (their pixels stay exact).
// A profile lcms2 cannot use leaves the pixels as they are (taken as sRGB), never refuses them.
// Thread-safe.
#include <QByteArray>
#include <QImage>

#include <array>
#include <memory>

namespace colour {

enum class Curve { Srgb, Gamma, Linear };

// What a file says about the colours of its pixels.
struct Description {
    QByteArray icc;      // an embedded ICC profile; empty when none
    // Without a profile: CIE xy of red, green, blue and white, and the transfer curve (gamma:
    // the decoding exponent, 2.2 for a gAMA of 1/2.2). has_primaries false: the sRGB primaries.
    bool has_primaries = false;
    std::array<double, 8> primaries{};
    bool has_curve = false;
    Curve curve = Curve::Srgb;
    double gamma = 0;

    bool empty() const { return icc.isEmpty() && !has_primaries && !has_curve; }
};

// Adobe RGB (1998) as cameras mean it when EXIF says ColorSpace 2 or interoperability R03.
Description adobe_rgb();

// Whether the description means sRGB (or nothing): no transform is needed.
bool is_srgb(const Description& description);

// Converts picture (32-bit RGB/ARGB or 64-bit RGBA, alpha kept; grey with a grey profile becomes
// 32-bit RGB) from description to sRGB in place: relative colorimetric with black point compensation for matrix profiles, perceptual
// for profiles with tables. Returns true when the pixels were transformed; false when nothing
// was to be done or the profile is unusable (pixels unchanged).
bool to_srgb(QImage& picture, const Description& description);

// Rows of CMYK samples (4 bytes a pixel, Adobe's inverted storage when inverted) to 32-bit RGB
// through an embedded CMYK profile. valid() is false without a usable CMYK profile.
class CmykRows {
public:
    CmykRows();
    ~CmykRows();
    CmykRows(const CmykRows&) = delete;
    CmykRows& operator=(const CmykRows&) = delete;
    void open(const QByteArray& icc, bool inverted);
    bool valid() const { return transform_ != nullptr; }
    void convert(const uchar* cmyk, QRgb* out, int width) const;

private:
    std::shared_ptr<void> transform_;
};

// Whether an ICC profile's header names CMYK data (its colour space field).
bool is_cmyk_profile(const QByteArray& icc);

// The sRGB profile output files carry (ICC version 2, read by every lab's software).
const QByteArray& srgb_icc();

// A picture with its alpha dropped onto white paper (32-bit RGB); opaque pictures are returned
// as they are (shared, no copy).
QImage on_white(const QImage& picture);

} // namespace colour
