/*
 * Wraps Exiv2 to read a few EXIF fields from a file path or a file held in memory, and to replace
 * the EXIF block of an encoded file held in memory. Each public entry first calls init_once, then
 * catches every exception, turning it into false with the out value reset or an error text. Both
 * readers hand the image Exiv2 opened to read_exif_from, which fills ExifRead through ascii_tag
 * and rational_tag. The writer converts dpi with dpi_rational, lets Exiv2 rewrite the metadata,
 * then copies the rewritten bytes back out of Exiv2's io.
 */
#include "exiv2_io.h"

#include <QFile>

#include <cmath>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace exiv2_io {

namespace {

void init_once()
{
    // Exiv2 logs every oddity of a bad file to stderr; the callers report failures themselves.
    static const bool done = [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::enableBMFF(true); // EXIF of HEIC/HEIF and AVIF photos
        return true;
    }();
    (void)done;
}

QString ascii_tag(const Exiv2::ExifData& exif, const char* key)
{
    // An absent tag gives an empty string.
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end())
        return {};
    std::string s = it->toString();
    // Trailing NULs of the stored value are dropped, e.g. "ab\0\0" becomes "ab"; the bytes are
    // then read as Latin-1.
    while (!s.empty() && s.back() == '\0')
        s.pop_back();
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

double rational_tag(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    // Only the first value counts; absence, a zero denominator or a numerator of 0 or less all
    // give 0, e.g. 300/1 gives 300 and 72/0 gives 0.
    if (it == exif.end() || it->count() < 1)
        return 0;
    const Exiv2::Rational r = it->toRational(0);
    if (r.second == 0 || r.first <= 0)
        return 0;
    return double(r.first) / double(r.second);
}

// dpi as an exact rational: whole numbers over 1, otherwise hundredths.
Exiv2::URational dpi_rational(double dpi)
{
    // 300.0 gives 300/1, 299.5 gives 29950/100, and 0 or less gives 0/1; the 1e-9 tolerance lets a
    // value such as 300.0000000001 count as whole.
    if (dpi <= 0)
        return {0, 1};
    const double whole = std::round(dpi);
    if (std::abs(dpi - whole) < 1e-9)
        return {uint32_t(whole), 1};
    return {uint32_t(std::lround(dpi * 100)), 100};
}

} // namespace

namespace {

bool read_exif_from(Exiv2::Image::AutoPtr image, ExifRead& out)
{
    // Reset first, so fields not found keep their defaults.
    out = ExifRead();
    try {
        if (!image.get())
            return false;
        // Metadata must be read before exifData holds anything.
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        // In a TIFF the first directory (size, strips, resolution) reads as EXIF too; only an
        // EXIF sub-directory makes it an EXIF block there.
        if (image->mimeType() == "image/tiff") {
            for (const Exiv2::Exifdatum& d : exif)
                if (d.groupName() != "Image")
                    out.has_exif = true;
        } else {
            out.has_exif = !exif.empty();
        }
        out.datetime = ascii_tag(exif, "Exif.Image.DateTime");
        out.datetime_original = ascii_tag(exif, "Exif.Photo.DateTimeOriginal");
        // The factor turns the stored resolution into dots per inch: unit 3 multiplies by 2.54
        // (118.11 per cm gives about 300 dpi), and any value other than 2 or 3 gives 0, so both
        // dpi read as absent.
        double unit = 1; // ResolutionUnit 2 (inch) is the EXIF default
        const auto u = exif.findKey(Exiv2::ExifKey("Exif.Image.ResolutionUnit"));
        if (u != exif.end() && u->count() > 0) {
            const long v = u->toLong(0);
            if (v == 3)
                unit = 2.54; // per centimetre
            else if (v != 2)
                unit = 0;    // no absolute unit
        }
        out.dpi_x = rational_tag(exif, "Exif.Image.XResolution") * unit;
        out.dpi_y = rational_tag(exif, "Exif.Image.YResolution") * unit;
        const auto o = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (o != exif.end() && o->count() > 0) {
            const long v = o->toLong(0);
            // A value outside 1..8 falls back to 1.
            out.orientation = v >= 1 && v <= 8 ? int(v) : 1;
        }
        const auto space = exif.findKey(Exiv2::ExifKey("Exif.Photo.ColorSpace"));
        const auto interop = exif.findKey(Exiv2::ExifKey("Exif.Iop.InteroperabilityIndex"));
        // rfind with position 0 is a prefix test, so any interoperability index starting with R03
        // counts.
        out.adobe_rgb = (space != exif.end() && space->count() > 0 && space->toLong(0) == 2) ||
                        (interop != exif.end() && interop->toString().rfind("R03", 0) == 0);
        return true;
    } catch (...) {
        // A partial read is never handed back; the caller sees the same defaults as for a file
        // without EXIF.
        out = ExifRead();
        return false;
    }
}

} // namespace

bool read_exif(const QString& path, ExifRead& out)
{
    init_once();
    try {
        // ImageFactory::open runs before read_exif_from's own try block, so a file it cannot open
        // throws here; the path uses the local file name encoding.
        return read_exif_from(Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString()), out);
    } catch (...) {
        out = ExifRead();
        return false;
    }
}

bool read_exif(const QByteArray& data, ExifRead& out)
{
    init_once();
    try {
        return read_exif_from(Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(data.constData()),
                                                        long(data.size())),
                              out);
    } catch (...) {
        out = ExifRead();
        return false;
    }
}

bool write_exif(QByteArray& data, const ImageMeta& meta, QString* error)
{
    init_once();
    try {
        // data itself is replaced only at the end, after the whole rewritten file has been read
        // back.
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(data.constData()),
                                               long(data.size()));
        if (!image.get()) {
            if (error)
                *error = QStringLiteral("EXIF: неизвестный тип файла");
            return false;
        }
        image->readMetadata();
        // A fresh ExifData replaces the whole block, so no earlier EXIF tag is kept.
        Exiv2::ExifData exif;
        exif["Exif.Image.DateTime"] = meta.exif_datetime.toStdString();
        exif["Exif.Photo.DateTimeOriginal"] = meta.exif_datetime_original.toStdString();
        exif["Exif.Image.XResolution"] = dpi_rational(meta.dpi_x);
        exif["Exif.Image.YResolution"] = dpi_rational(meta.dpi_y);
        // Always inch, matching the per-inch values dpi_rational produces.
        exif["Exif.Image.ResolutionUnit"] = uint16_t(2); // inch
        exif["Exif.Photo.ColorSpace"] = uint16_t(1);     // sRGB
        image->setExifData(exif);
        image->writeMetadata();

        // After writeMetadata the io holds the rewritten file; it is reopened and read from its
        // start in one call.
        Exiv2::BasicIo& io = image->io();
        if (io.open() != 0) {
            if (error)
                *error = QStringLiteral("EXIF: не удалось перечитать записанные данные");
            return false;
        }
        const long size = io.size();
        QByteArray written(size, Qt::Uninitialized);
        io.seek(0, Exiv2::BasicIo::beg);
        const long got = io.read(reinterpret_cast<Exiv2::byte*>(written.data()), size);
        io.close();
        // A short read or an empty result is a failure, and data stays as it was.
        if (got != size || size <= 0) {
            if (error)
                *error = QStringLiteral("EXIF: записанные данные прочитаны не полностью");
            return false;
        }
        data = std::move(written);
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = QStringLiteral("EXIF: ") + QString::fromLocal8Bit(e.what());
        return false;
    } catch (...) {
        if (error)
            *error = QStringLiteral("EXIF: неизвестная ошибка");
        return false;
    }
}

} // namespace exiv2_io
