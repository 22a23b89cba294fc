#pragma once
// Colour charts in files with embedded profiles, and how far a decoded chart lies from lcms2's
// own conversion of the same stored numbers (CIEDE2000). Shared by the colour test and the
// colour benchmark. Profiles come from Debian packages (colord-data: Adobe RGB, ProPhoto;
// libgs-common: a CMYK profile with tables) or are made here with lcms2 (Display P3).
#include "colour.h"
#include "heif_io.h"
#include "jpeg_decode.h"
#include "jpeg_encode.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <exiv2/exiv2.hpp>
#include <jpeglib.h>
#include <lcms2.h>
#include <libheif/heif.h>

namespace charts {

constexpr int patch = 16; // pixels; whole JPEG blocks, so flat patches survive coding
constexpr int columns = 6;
constexpr int rows = 4;

// The 24 patches of the classic colour checker (8-bit numbers); 0 and 1 are the skin tones.
inline const std::vector<std::array<int, 3>>& patches()
{
    static const std::vector<std::array<int, 3>> p = {
        {115, 82, 68},   {194, 150, 130}, {98, 122, 157},  {87, 108, 67},   {133, 128, 177}, {103, 189, 170},
        {214, 126, 44},  {80, 91, 166},   {193, 90, 99},   {94, 60, 108},   {157, 188, 64},  {224, 163, 46},
        {56, 61, 150},   {70, 148, 73},   {175, 54, 60},   {231, 199, 31},  {187, 86, 149},  {8, 133, 161},
        {243, 243, 242}, {200, 200, 200}, {160, 160, 160}, {122, 122, 121}, {85, 85, 85},    {52, 52, 52}};
    return p;
}
inline bool is_skin(int i) { return i < 2; }
inline QPoint centre(int i) { return QPoint((i % columns) * patch + patch / 2, (i / columns) * patch + patch / 2); }

// The chart in 8 bits (stored numbers, whatever space they are meant in).
inline QImage chart()
{
    QImage img(columns * patch, rows * patch, QImage::Format_RGB32);
    for (int i = 0; i < int(patches().size()); ++i) {
        const auto& c = patches()[size_t(i)];
        for (int y = 0; y < patch; ++y)
            for (int x = 0; x < patch; ++x)
                img.setPixel((i % columns) * patch + x, (i / columns) * patch + y, qRgb(c[0], c[1], c[2]));
    }
    return img;
}

inline QByteArray profile_bytes(cmsHPROFILE p)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    QByteArray out(qsizetype(size), '\0');
    cmsSaveProfileToMem(p, out.data(), &size);
    cmsCloseProfile(p);
    return out;
}

// Display P3: P3 primaries, D65, the sRGB curve (what phones embed).
inline QByteArray display_p3()
{
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE rgb = {{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    const cmsFloat64Number p[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, p);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &rgb, curves);
    cmsFreeToneCurve(curve);
    return profile_bytes(profile);
}

inline QByteArray grey_gamma22()
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    return profile_bytes(profile);
}

inline QByteArray file_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
inline QByteArray adobe_rgb() { return file_bytes("/usr/share/color/icc/colord/AdobeRGB1998.icc"); }
inline QByteArray prophoto() { return file_bytes("/usr/share/color/icc/colord/ProPhotoRGB.icc"); }
inline QByteArray srgb_colord() { return file_bytes("/usr/share/color/icc/colord/sRGB.icc"); }
inline QByteArray cmyk() { return file_bytes("/usr/share/color/icc/ghostscript/default_cmyk.icc"); }

// ---- fixtures ---------------------------------------------------------------------------------

inline QByteArray with_exif(const QByteArray& file, const std::function<void(Exiv2::ExifData&)>& fill)
{
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(file.constData()), long(file.size()));
    image->readMetadata();
    Exiv2::ExifData exif;
    fill(exif);
    image->setExifData(exif);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.open();
    QByteArray out(io.size(), Qt::Uninitialized);
    io.read(reinterpret_cast<Exiv2::byte*>(out.data()), long(out.size()));
    io.close();
    return out;
}

inline QByteArray jpeg(const QImage& picture, const QByteArray& icc)
{
    QByteArray out;
    jpeg_encode::encode(picture, 100, 0, 0, icc, out);
    return out;
}

// A chart-sized JPEG at quality 100 straight through libjpeg (the kinds Qt does not write), its
// rows filled by row(y, samples), with icc as its profile.
inline QByteArray chart_jpeg(int components, J_COLOR_SPACE space, const QByteArray& icc,
                             const std::function<void(int, JSAMPLE*)>& row)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long mem_size = 0;
    jpeg_mem_dest(&cinfo, &mem, &mem_size);
    cinfo.image_width = columns * patch;
    cinfo.image_height = rows * patch;
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    if (!icc.isEmpty())
        jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET*>(icc.constData()), unsigned(icc.size()));
    std::vector<JSAMPLE> samples(size_t(cinfo.image_width) * size_t(components));
    while (cinfo.next_scanline < cinfo.image_height) {
        row(int(cinfo.next_scanline), samples.data());
        JSAMPROW p = samples.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray out(reinterpret_cast<const char*>(mem), qsizetype(mem_size));
    std::free(mem);
    return out;
}

// CMYK numbers (ink, 0..255) as Adobe's writers store them: inverted, with their marker (libjpeg
// writes it for CMYK).
inline QByteArray cmyk_jpeg(const std::vector<std::array<int, 4>>& inks, const QByteArray& icc)
{
    return chart_jpeg(4, JCS_CMYK, icc, [&](int y, JSAMPLE* out) {
        for (int x = 0; x < columns * patch; ++x) {
            const auto& ink = inks[size_t((y / patch) * columns + x / patch) % inks.size()];
            for (int c = 0; c < 4; ++c)
                out[4 * x + c] = JSAMPLE(255 - ink[size_t(c)]);
        }
    });
}

// A grey chart (patch i at level grey_level(i)) in one channel, with icc as its profile.
inline int grey_level(int i) { return 8 + i * 10; }
inline QByteArray grey_jpeg(const QByteArray& icc)
{
    return chart_jpeg(1, JCS_GRAYSCALE, icc, [](int y, JSAMPLE* out) {
        for (int x = 0; x < columns * patch; ++x)
            out[x] = JSAMPLE(grey_level((y / patch) * columns + x / patch));
    });
}

inline std::array<double, 4> chart_grey(int i)
{
    return {grey_level(i) / 255.0, 0, 0, 0};
}

// Inks for the CMYK chart: the checker's colours as plain complements, then pure inks (cyan
// 100 % first: (0, 174, 239) on paper).
inline std::vector<std::array<int, 4>> inks()
{
    std::vector<std::array<int, 4>> out = {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {0, 0, 0, 255},
                                           {255, 255, 0, 0}, {0, 255, 255, 0}};
    for (size_t i = 6; i < patches().size(); ++i) {
        const auto& c = patches()[i];
        const int k = 255 - std::max({c[0], c[1], c[2]});
        out.push_back({255 - c[0] - k, 255 - c[1] - k, 255 - c[2] - k, k});
    }
    return out;
}

inline QByteArray png(const QImage& picture, const QByteArray& icc)
{
    QImage tagged = picture;
    if (!icc.isEmpty())
        tagged.setColorSpace(QColorSpace::fromIccProfile(icc));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(tagged);
    return out;
}

// 16 bits a channel, the chart's numbers scaled by 257.
inline QByteArray tiff16(const QByteArray& icc)
{
    QImage deep = chart().convertToFormat(QImage::Format_RGBX64);
    deep.setColorSpace(QColorSpace::fromIccProfile(icc));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "tiff").write(deep);
    return out;
}

inline QByteArray heic(const QImage& picture, const QByteArray& icc)
{
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossless(encoder, true);
    heif_image* image = nullptr;
    heif_image_create(picture.width(), picture.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, picture.width(), picture.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            uint8_t* p = plane + y * stride + x * 3;
            p[0] = uint8_t(qRed(c));
            p[1] = uint8_t(qGreen(c));
            p[2] = uint8_t(qBlue(c));
        }
    heif_image_set_raw_color_profile(image, "prof", icc.constData(), size_t(icc.size()));
    heif_image_handle* handle = nullptr;
    heif_context_encode_image(ctx, image, encoder, nullptr, &handle);
    QByteArray out;
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* user) {
                           static_cast<QByteArray*>(user)->append(static_cast<const char*>(data), qsizetype(size));
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                       }};
    heif_context_write(ctx, &writer, &out);
    heif_image_handle_release(handle);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(ctx);
    return out;
}

// ---- measuring ---------------------------------------------------------------------------------

struct Errors {
    double mean = 0, max = 0, skin = 0; // CIEDE2000
};

// lcms2's own conversion of the stored numbers to sRGB (float, then clipped like any 8-bit
// output), in CIELAB D50.
class Reference {
public:
    // in_format: TYPE_RGB_DBL (0..1), TYPE_CMYK_DBL (0..100) or TYPE_GRAY_DBL (0..1)
    Reference(const QByteArray& icc, cmsUInt32Number in_format, cmsUInt32Number intent)
    {
        cmsHPROFILE source = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        to_srgb_ = cmsCreateTransform(source, in_format, srgb, TYPE_RGB_DBL, intent, cmsFLAGS_BLACKPOINTCOMPENSATION);
        srgb_to_lab_ = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
        cmsCloseProfile(source);
        cmsCloseProfile(srgb);
        cmsCloseProfile(lab);
    }
    ~Reference()
    {
        if (to_srgb_)
            cmsDeleteTransform(to_srgb_);
        cmsDeleteTransform(srgb_to_lab_);
    }
    bool valid() const { return to_srgb_ != nullptr; }

    cmsCIELab expected(const std::array<double, 4>& stored) const
    {
        double rgb[3];
        cmsDoTransform(to_srgb_, stored.data(), rgb, 1);
        for (double& v : rgb)
            v = std::clamp(v, 0.0, 1.0);
        return lab(rgb);
    }
    cmsCIELab lab_of(QRgb pixel) const
    {
        const double rgb[3] = {qRed(pixel) / 255.0, qGreen(pixel) / 255.0, qBlue(pixel) / 255.0};
        return lab(rgb);
    }
    QRgb expected_rgb(const std::array<double, 4>& stored) const
    {
        double rgb[3];
        cmsDoTransform(to_srgb_, stored.data(), rgb, 1);
        auto c = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
        return qRgb(c(rgb[0]), c(rgb[1]), c(rgb[2]));
    }

private:
    cmsCIELab lab(const double* rgb) const
    {
        cmsCIELab out;
        cmsDoTransform(srgb_to_lab_, rgb, &out, 1);
        return out;
    }
    cmsHTRANSFORM to_srgb_ = nullptr;
    cmsHTRANSFORM srgb_to_lab_ = nullptr;
};

// Errors of a decoded chart against the reference, patch by patch; stored(i) gives patch i's
// stored numbers in the reference's input format.
inline Errors chart_errors(const QImage& decoded, const Reference& reference,
                           const std::function<std::array<double, 4>(int)>& stored, int count = 24)
{
    Errors e;
    int skins = 0;
    for (int i = 0; i < count; ++i) {
        cmsCIELab want = reference.expected(stored(i));
        cmsCIELab got = reference.lab_of(decoded.pixel(centre(i)));
        const double d = cmsCIE2000DeltaE(&want, &got, 1, 1, 1);
        e.mean += d / count;
        e.max = std::max(e.max, d);
        if (is_skin(i)) {
            e.skin += d;
            ++skins;
        }
    }
    if (skins)
        e.skin /= skins;
    return e;
}

// The stored numbers of patch i of a decoded picture (as its decoder gave them, no colour
// conversion), 0..1.
inline std::array<double, 4> stored_rgb(const QImage& raw, int i)
{
    const QRgb p = raw.pixel(centre(i));
    return {qRed(p) / 255.0, qGreen(p) / 255.0, qBlue(p) / 255.0, 0};
}

inline std::array<double, 4> chart_rgb(int i)
{
    const auto& c = patches()[size_t(i)];
    return {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, 0};
}

inline std::array<double, 4> chart_ink(int i)
{
    const std::array<int, 4> k = inks()[size_t(i)];
    return {k[0] / 2.55, k[1] / 2.55, k[2] / 2.55, k[3] / 2.55};
}

// The chart as a JPEG decoder gives it before any colour conversion.
inline QImage raw_jpeg(const QByteArray& file)
{
    QImage raw;
    jpeg_decode::decode(reinterpret_cast<const uchar*>(file.constData()), size_t(file.size()), 1, 1 << 28, raw);
    return raw;
}

inline QImage raw_heif(const QByteArray& file)
{
    QImage raw;
    heif_io::read(file, 1 << 28, raw, nullptr);
    return raw;
}

} // namespace charts
