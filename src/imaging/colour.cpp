#include "colour.h"

#include "srgb_curve.h"

#include <QCryptographicHash>
#include <QMutex>

#include <cmath>
#include <cstring>
#include <list>
#include <thread>

#include <lcms2.h>

namespace colour {

namespace {

void quiet(cmsContext, cmsUInt32Number, const char*) {}

void init_once()
{
    static const bool done = [] {
        cmsSetLogErrorHandler(quiet); // a broken profile is expected input, not a message
        return true;
    }();
    (void)done;
}

constexpr bool little_endian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
// QImage's 32-bit pixels as bytes in memory
constexpr cmsUInt32Number argb32 = little_endian ? TYPE_BGRA_8 : TYPE_ARGB_8;

struct ProfileClose {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileClose>;

// sRGB's curve as lcms2's parametric type 4 (IEC 61966-2-1).
cmsToneCurve* srgb_curve()
{
    const cmsFloat64Number p[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, p);
}

constexpr std::array<double, 8> srgb_xy = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290};

Profile profile_from(const Description& d)
{
    init_once();
    if (!d.icc.isEmpty())
        return Profile(cmsOpenProfileFromMem(d.icc.constData(), cmsUInt32Number(d.icc.size())));
    const std::array<double, 8>& xy = d.has_primaries ? d.primaries : srgb_xy;
    const cmsCIExyY white = {xy[6], xy[7], 1.0};
    const cmsCIExyYTRIPLE rgb = {{xy[0], xy[1], 1.0}, {xy[2], xy[3], 1.0}, {xy[4], xy[5], 1.0}};
    cmsToneCurve* curve = nullptr;
    if (!d.has_curve || d.curve == Curve::Srgb)
        curve = srgb_curve();
    else
        curve = cmsBuildGamma(nullptr, d.curve == Curve::Linear ? 1.0 : d.gamma);
    if (!curve)
        return {};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    Profile p(cmsCreateRGBProfile(&white, &rgb, curves));
    cmsFreeToneCurve(curve);
    return p;
}

bool near(double a, double b, double tolerance)
{
    return std::abs(a - b) <= tolerance;
}

// A matrix profile with sRGB's colorants and curves (however it was written): no transform.
bool profile_is_srgb(cmsHPROFILE p)
{
    if (cmsGetColorSpace(p) != cmsSigRgbData || !cmsIsMatrixShaper(p))
        return false;
    static const Profile reference(cmsCreate_sRGBProfile());
    const cmsTagSignature colorants[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int c = 0; c < 3; ++c) {
        const auto* mine = static_cast<const cmsCIEXYZ*>(cmsReadTag(p, colorants[c]));
        const auto* want = static_cast<const cmsCIEXYZ*>(cmsReadTag(reference.get(), colorants[c]));
        if (!mine || !want || !near(mine->X, want->X, 0.003) || !near(mine->Y, want->Y, 0.003) ||
            !near(mine->Z, want->Z, 0.003))
            return false;
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(p, curves[c]));
        const auto* want_curve = static_cast<const cmsToneCurve*>(cmsReadTag(reference.get(), curves[c]));
        if (!curve || !want_curve)
            return false;
        for (double v = 0.05; v < 1.0; v += 0.05)
            if (!near(cmsEvalToneCurveFloat(curve, cmsFloat32Number(v)),
                      cmsEvalToneCurveFloat(want_curve, cmsFloat32Number(v)), 0.003))
                return false;
    }
    return true;
}

struct TransformFree {
    void operator()(void* t) const { cmsDeleteTransform(t); }
};

// A matrix profile's transform written out: its curves as tables over the 256 levels, one
// 3x3 matrix to linear sRGB, sRGB's curve back by table. lcms2 gives the same numbers (the
// tests hold them to its own transform) at several times the cost on 8-bit pixels.
struct MatrixShaper {
    // part[out][in][level]: what level of input channel `in` adds to output channel `out`, in
    // linear light scaled to linear_steps (the curve and the matrix entry together)
    std::array<std::array<std::array<qint32, 256>, 3>, 3> part;
};

// What converting from one source needs: nothing (sRGB), a transform, or nothing possible.
struct Plan {
    bool identity = false;
    std::shared_ptr<void> transform; // null with identity false: the profile is unusable
    std::shared_ptr<const MatrixShaper> shaper; // for 8-bit RGB when the profile allows it
};

bool invert3(const double m[9], double out[9])
{
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (std::abs(det) < 1e-12)
        return false;
    out[0] = (m[4] * m[8] - m[5] * m[7]) / det;
    out[1] = (m[2] * m[7] - m[1] * m[8]) / det;
    out[2] = (m[1] * m[5] - m[2] * m[4]) / det;
    out[3] = (m[5] * m[6] - m[3] * m[8]) / det;
    out[4] = (m[0] * m[8] - m[2] * m[6]) / det;
    out[5] = (m[2] * m[3] - m[0] * m[5]) / det;
    out[6] = (m[3] * m[7] - m[4] * m[6]) / det;
    out[7] = (m[1] * m[6] - m[0] * m[7]) / det;
    out[8] = (m[0] * m[4] - m[1] * m[3]) / det;
    return true;
}

// Columns: the red, green and blue colorants (XYZ, D50) of a matrix profile.
bool colorants(cmsHPROFILE p, double m[9])
{
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(p, tags[c]));
        if (!xyz)
            return false;
        m[c] = xyz->X;
        m[3 + c] = xyz->Y;
        m[6 + c] = xyz->Z;
    }
    return true;
}

// The written-out transform of a matrix RGB profile whose curves start at black (so black
// point compensation changes nothing); null for any other.
std::shared_ptr<const MatrixShaper> matrix_shaper(cmsHPROFILE source, cmsHPROFILE srgb)
{
    if (cmsGetColorSpace(source) != cmsSigRgbData || !cmsIsMatrixShaper(source))
        return {};
    double from[9], to[9], to_inverse[9];
    if (!colorants(source, from) || !colorants(srgb, to) || !invert3(to, to_inverse))
        return {};
    double matrix[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            matrix[r * 3 + c] = 0;
            for (int k = 0; k < 3; ++k)
                matrix[r * 3 + c] += to_inverse[r * 3 + k] * from[k * 3 + c];
        }
    auto shaper = std::make_shared<MatrixShaper>();
    const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int c = 0; c < 3; ++c) {
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(source, curves[c]));
        if (!curve || cmsEvalToneCurveFloat(curve, 0.0f) > 1e-5f)
            return {};
        for (int i = 0; i < 256; ++i) {
            const double linear = cmsEvalToneCurveFloat(curve, cmsFloat32Number(i / 255.0));
            for (int out = 0; out < 3; ++out)
                shaper->part[size_t(out)][size_t(c)][size_t(i)] =
                    qint32(std::lround(matrix[out * 3 + c] * linear * linear_steps));
        }
    }
    return shaper;
}

Plan make_plan(const Description& d, cmsUInt32Number in_format, cmsUInt32Number out_format)
{
    Profile source = profile_from(d);
    if (!source)
        return {};
    const cmsColorSpaceSignature space = cmsGetColorSpace(source.get());
    const int in_space = int(T_COLORSPACE(in_format));
    const cmsColorSpaceSignature wanted = in_space == PT_CMYK   ? cmsSigCmykData
                                          : in_space == PT_GRAY ? cmsSigGrayData
                                                                : cmsSigRgbData;
    if (space != wanted)
        return {};
    if (wanted == cmsSigRgbData && profile_is_srgb(source.get()))
        return Plan{true, {}};
    static const Profile srgb(cmsCreate_sRGBProfile());
    // Matrix profiles: relative colorimetric keeps in-gamut colours (skin) exact. Profiles with
    // tables carry a perceptual mapping made for exactly this.
    const bool matrix = cmsIsMatrixShaper(source.get());
    const cmsUInt32Number intent =
        !matrix && cmsIsIntentSupported(source.get(), INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT) ? INTENT_PERCEPTUAL
                                                                                              : INTENT_RELATIVE_COLORIMETRIC;
    // No cache inside the transform: it is used from several threads at once.
    const cmsUInt32Number flags = cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE |
                                  (T_EXTRA(in_format) ? cmsFLAGS_COPY_ALPHA : 0);
    void* t = cmsCreateTransform(source.get(), in_format, srgb.get(), out_format, intent, flags);
    if (!t)
        return {};
    const bool eight_bit_rgb = in_format == argb32 && out_format == argb32;
    return Plan{false, std::shared_ptr<void>(t, TransformFree()),
                eight_bit_rgb && matrix ? matrix_shaper(source.get(), srgb.get()) : nullptr};
}

// An order holds photos from a few cameras: their plans are made once.
Plan plan_for(const Description& d, cmsUInt32Number in_format, cmsUInt32Number out_format)
{
    QCryptographicHash key(QCryptographicHash::Sha1);
    key.addData(d.icc);
    key.addData(QByteArrayView(reinterpret_cast<const char*>(d.primaries.data()), sizeof(d.primaries)));
    const double rest[5] = {double(d.has_primaries), double(d.has_curve), double(d.curve), d.gamma,
                            double(in_format) * 65536.0 + out_format};
    key.addData(QByteArrayView(reinterpret_cast<const char*>(rest), sizeof(rest)));
    const QByteArray id = key.result();

    struct Entry {
        QByteArray id;
        Plan plan;
    };
    static QMutex mutex;
    static std::list<Entry> held;
    {
        QMutexLocker lock(&mutex);
        for (auto it = held.begin(); it != held.end(); ++it)
            if (it->id == id) {
                held.splice(held.begin(), held, it);
                return held.front().plan;
            }
    }
    Plan plan;
    {
        // lcms2 reads a profile's tags on first use and keeps them in the profile: the shared
        // sRGB profiles are used by one thread at a time.
        static QMutex making;
        QMutexLocker one_at_a_time(&making);
        plan = make_plan(d, in_format, out_format);
    }
    QMutexLocker lock(&mutex);
    held.push_front(Entry{id, plan});
    if (held.size() > 8)
        held.pop_back();
    return plan;
}

void shape_row(const MatrixShaper& s, const uchar* srgb, QRgb* row, int width)
{
    auto out = [&](int channel, QRgb p) {
        const auto& part = s.part[size_t(channel)];
        const qint32 v = part[0][size_t(qRed(p))] + part[1][size_t(qGreen(p))] + part[2][size_t(qBlue(p))];
        return uint(srgb[std::clamp(v, 0, linear_steps)]); // out of gamut: clipped, as lcms2 does
    };
    for (int x = 0; x < width; ++x) {
        const QRgb p = row[x];
        row[x] = (p & 0xFF000000u) | (out(0, p) << 16) | (out(1, p) << 8) | out(2, p);
    }
}

// Rows of picture through the plan, on both cores for a large picture.
void transform_rows(QImage& picture, const Plan& plan)
{
    const int width = picture.width();
    const MatrixShaper* shaper = picture.depth() == 32 ? plan.shaper.get() : nullptr;
    const uchar* srgb = linear_to_srgb8().data();
    auto run = [&](int from, int to) {
        for (int y = from; y < to; ++y) {
            uchar* row = picture.scanLine(y);
            if (shaper)
                shape_row(*shaper, srgb, reinterpret_cast<QRgb*>(row), width);
            else
                cmsDoTransform(plan.transform.get(), row, row, cmsUInt32Number(width));
        }
    };
    (void)picture.bits(); // detached once, before the threads share it
    const int h = picture.height();
    if (qint64(width) * h < 2'000'000) {
        run(0, h);
        return;
    }
    std::thread upper([&] { run(0, h / 2); });
    run(h / 2, h);
    upper.join();
}

} // namespace

Description adobe_rgb()
{
    Description d;
    d.has_primaries = true;
    d.primaries = {0.64, 0.33, 0.21, 0.71, 0.15, 0.06, 0.3127, 0.3290};
    d.has_curve = true;
    d.curve = Curve::Gamma;
    d.gamma = 563.0 / 256.0;
    return d;
}

bool is_srgb(const Description& d)
{
    if (d.empty())
        return true;
    if (d.icc.isEmpty()) {
        bool primaries = !d.has_primaries;
        if (d.has_primaries) {
            primaries = true;
            for (size_t i = 0; i < 8; ++i)
                primaries = primaries && near(d.primaries[i], srgb_xy[i], 0.002);
        }
        // A gamma of 2.2 on sRGB's primaries is how older writers say sRGB (PNG gAMA 45455).
        const bool curve = !d.has_curve || d.curve == Curve::Srgb || (d.curve == Curve::Gamma && near(d.gamma, 2.2, 0.02));
        return primaries && curve;
    }
    return plan_for(d, argb32, argb32).identity;
}

bool to_srgb(QImage& picture, const Description& d)
{
    if (picture.isNull() || d.empty())
        return false;
    if (d.icc.isEmpty() && (is_srgb(d) || picture.format() == QImage::Format_Grayscale8))
        return false;
    const bool deep = picture.depth() == 64;
    if (deep) {
        if (picture.format() != QImage::Format_RGBA64 && picture.format() != QImage::Format_RGBX64)
            picture.convertTo(picture.hasAlphaChannel() ? QImage::Format_RGBA64 : QImage::Format_RGBX64);
    } else if (picture.format() == QImage::Format_Grayscale8) {
        // A grey profile (its own gamma or dot gain): grey in, sRGB out, into a new picture.
        if (d.icc.isEmpty())
            return false;
        const Plan plan = plan_for(d, TYPE_GRAY_8, argb32);
        if (!plan.transform)
            return false;
        QImage rgb(picture.size(), QImage::Format_RGB32);
        if (rgb.isNull())
            return false;
        for (int y = 0; y < picture.height(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(rgb.scanLine(y));
            cmsDoTransform(plan.transform.get(), picture.constScanLine(y), out, cmsUInt32Number(picture.width()));
            for (int x = 0; x < picture.width(); ++x)
                out[x] |= 0xFF000000u;
        }
        rgb.setDotsPerMeterX(picture.dotsPerMeterX());
        rgb.setDotsPerMeterY(picture.dotsPerMeterY());
        picture = std::move(rgb);
        return true;
    } else if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32) {
        if (picture.format() == QImage::Format_Grayscale16)
            return false;
        picture.convertTo(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
    const cmsUInt32Number format = deep ? TYPE_RGBA_16 : argb32;
    const Plan plan = plan_for(d, format, format);
    if (plan.identity || !plan.transform)
        return false;
    transform_rows(picture, plan);
    return true;
}

CmykRows::CmykRows() = default;

void CmykRows::open(const QByteArray& icc, bool inverted)
{
    transform_.reset();
    if (icc.isEmpty() || !is_cmyk_profile(icc))
        return;
    Description d;
    d.icc = icc;
    transform_ = plan_for(d, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, argb32).transform;
}

CmykRows::~CmykRows() = default;

void CmykRows::convert(const uchar* cmyk, QRgb* out, int width) const
{
    cmsDoTransform(transform_.get(), cmyk, out, cmsUInt32Number(width));
    for (int i = 0; i < width; ++i)
        out[i] |= 0xFF000000u; // lcms2 leaves the alpha byte as it found it
}

bool is_cmyk_profile(const QByteArray& icc)
{
    return icc.size() >= 128 && icc.mid(16, 4) == "CMYK";
}

const QByteArray& srgb_icc()
{
    static const QByteArray bytes = [] {
        init_once();
        Profile p(cmsCreate_sRGBProfile());
        cmsSetProfileVersion(p.get(), 2.1);
        cmsUInt32Number size = 0;
        if (!cmsSaveProfileToMem(p.get(), nullptr, &size) || size == 0)
            return QByteArray();
        QByteArray out(qsizetype(size), Qt::Uninitialized);
        if (!cmsSaveProfileToMem(p.get(), out.data(), &size))
            return QByteArray();
        return out;
    }();
    return bytes;
}

QImage on_white(const QImage& picture)
{
    if (picture.isNull() || !picture.hasAlphaChannel())
        return picture;
    QImage flat = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (flat.isNull())
        return {};
    // Premultiplied over white: c + (255 - a) in each channel.
    for (int y = 0; y < flat.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(flat.scanLine(y));
        for (int x = 0; x < flat.width(); ++x) {
            const QRgb p = row[x];
            const int paper = 255 - qAlpha(p);
            row[x] = qRgb(qRed(p) + paper, qGreen(p) + paper, qBlue(p) + paper);
        }
    }
    flat.reinterpretAsFormat(QImage::Format_RGB32);
    return flat;
}

} // namespace colour
