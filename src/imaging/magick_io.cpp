/*
 * Reads and writes pictures through Magick++ using bytes in memory. read_format chooses a coder
 * name from the leading bytes, or for Targa from the extension. read pings the data first, so the
 * size is checked against max_pixels before any pixels are decoded. It then copies the pixels into
 * a 32-bit QImage in the byte order QImage uses and turns the recorded resolution into dots per
 * inch. write goes the other way, from a 32-bit QImage to the bytes of the requested coder. Both
 * call init_once before touching ImageMagick, and they catch every exception, turning it into text
 * for the optional error pointer.
 */
#include "magick_io.h"

#include <Magick++.h>

#include <cstring>

namespace magick_io {

namespace {

// The static local is initialised only once, even when threads call this at the same moment, so
// InitializeMagick runs once per process.
void init_once()
{
    static const bool done = [] {
        Magick::InitializeMagick(nullptr);
        return true;
    }();
    (void)done;
}

// Channel order of QImage::Format_ARGB32 / RGB32 in memory.
const char* qt_pixel_map()
{
    // A 32-bit QImage stores each pixel as the word 0xAARRGGBB, so on a little-endian machine the
    // bytes in memory run B, G, R, A.
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "BGRA" : "ARGB";
}

// The size check comes first, so memcmp never reads past the data; checking 4 bytes at offset 128
// needs at least 132 bytes.
bool starts_with(const QByteArray& data, qsizetype at, const char* bytes, qsizetype n)
{
    return data.size() >= at + n && std::memcmp(data.constData() + at, bytes, size_t(n)) == 0;
}

void set_error(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

QString read_format(const QByteArray& data, const QString& extension)
{
    const auto* b = reinterpret_cast<const unsigned char*>(data.constData());
    // The checks run in order and the first match wins; only when no content check matches is the
    // extension tried.
    if (starts_with(data, 0, "\xB1\x68\xDE\x3A", 4))
        return QStringLiteral("DCX");
    // PCX: manufacturer 10, version 0..5, run-length encoding 1, 1..8 bits per plane pixel
    if (data.size() >= 128 && b[0] == 0x0A && b[1] <= 5 && b[2] == 1 && b[3] >= 1 && b[3] <= 8)
        return QStringLiteral("PCX");
    if (starts_with(data, 0, "\x00\x00\x00\x0C\x6A\x50\x20\x20\x0D\x0A\x87\x0A", 12))
        return QStringLiteral("JP2");
    if (starts_with(data, 0, "\xFF\x4F\xFF\x51", 4))
        return QStringLiteral("J2K");
    if (starts_with(data, 0, "8BPS", 4))
        return QStringLiteral("PSD");
    // Data shorter than 132 bytes fails this check through starts_with instead of being read out
    // of range.
    if (starts_with(data, 128, "DICM", 4))
        return QStringLiteral("DCM");
    // Targa has no signature.
    static const char* const targa[] = {"tga", "targa", "vda", "icb", "vst"};
    // The comparison is exact, so the extension must already be lower case.
    for (const char* t : targa)
        if (extension == QLatin1String(t))
            return QStringLiteral("TGA");
    return {};
}

bool read(const QByteArray& data, const QString& format, qint64 max_pixels, QImage& image, double& dpi_x,
          double& dpi_y, QString* error)
{
    // An empty format from read_format is refused here, before ImageMagick is initialised.
    if (format.isEmpty()) {
        set_error(error, QStringLiteral("неизвестный формат изображения"));
        return false;
    }
    init_once();
    try {
        const Magick::Blob blob(data.constData(), size_t(data.size()));
        Magick::Image picture;
        // Keeps ImageMagick warnings from being thrown as exceptions, so only errors reach the
        // catch blocks.
        picture.quiet(true);
        // Naming the coder makes ImageMagick use the one read_format chose.
        picture.magick(format.toStdString());
        picture.subImage(0); // multi-page types: the first page only
        picture.subRange(1);
        // Reads only the attributes, not the pixels, so an oversized picture is refused before its
        // pixels are allocated.
        picture.ping(blob);
        const qint64 w = qint64(picture.columns());
        const qint64 h = qint64(picture.rows());
        if (w <= 0 || h <= 0) {
            set_error(error, QStringLiteral("в файле нет изображения"));
            return false;
        }
        // The product is taken in 64 bits: 20000 x 20000 = 400,000,000 is compared without
        // overflow.
        if (w * h > max_pixels) {
            set_error(error, QStringLiteral("слишком большое изображение: %1 x %2 точек").arg(w).arg(h));
            return false;
        }
        picture.read(blob);
        const bool alpha = picture.matte();
        QImage out(int(picture.columns()), int(picture.rows()),
                   alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (out.isNull()) {
            set_error(error, QStringLiteral("недостаточно памяти"));
            return false;
        }
        // 32-bit rows are never padded, so the whole picture goes in one call.
        picture.write(0, 0, size_t(out.width()), size_t(out.height()), qt_pixel_map(), Magick::CharPixel,
                      out.bits());
        double dx = picture.xResolution();
        double dy = picture.yResolution();
        // Pixels per centimetre are scaled by 2.54, so 118.11 becomes about 300 dpi; undefined
        // units give no resolution at all.
        switch (picture.resolutionUnits()) {
        case Magick::PixelsPerInchResolution:
            break;
        case Magick::PixelsPerCentimeterResolution:
            dx *= 2.54;
            dy *= 2.54;
            break;
        default:
            dx = dy = 0;
        }
        // image, dpi_x and dpi_y are assigned only on success, and on failure they keep their old
        // values.
        image = std::move(out);
        dpi_x = dx > 0 ? dx : 0;
        dpi_y = dy > 0 ? dy : 0;
        return true;
    } catch (const std::exception& e) {
        // Both catch blocks only fill error and fall through to return false, so no exception
        // leaves this function.
        set_error(error, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        set_error(error, QStringLiteral("ImageMagick: неизвестная ошибка"));
    }
    return false;
}

bool write(const QImage& image, const QString& format, double dpi_x, double dpi_y, QByteArray& out,
           QString* error)
{
    if (image.isNull()) {
        set_error(error, QStringLiteral("нет изображения для записи"));
        return false;
    }
    init_once();
    const bool alpha = image.hasAlphaChannel();
    // RGB32 already holds 0xff in its alpha byte, so both read with the same channel map.
    const QImage src = (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32)
                           ? image
                           : image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (src.isNull()) {
        set_error(error, QStringLiteral("недостаточно памяти"));
        return false;
    }
    try {
        // The pixels are read from src with the same channel map that read uses, and src stays
        // alive for the whole call.
        Magick::Image picture(size_t(src.width()), size_t(src.height()), qt_pixel_map(), Magick::CharPixel,
                              src.constBits());
        picture.quiet(true);
        // Turning alpha off for an opaque picture keeps coders from writing an alpha channel made
        // of the 0xff bytes.
        picture.matte(alpha);
        if (dpi_x > 0 && dpi_y > 0) {
            picture.resolutionUnits(Magick::PixelsPerInchResolution);
            // Rounded to whole dots per inch: 299.7 becomes 300.
            picture.density(Magick::Geometry(size_t(qRound(dpi_x)), size_t(qRound(dpi_y))));
        }
        picture.quality(100);
        // The coder is chosen after the pixels are loaded, and it decides the type of the encoded
        // bytes.
        picture.magick(format.toStdString());
        Magick::Blob blob;
        picture.write(&blob);
        // An empty blob counts as a failure even though no exception was thrown.
        if (blob.length() == 0) {
            set_error(error, QStringLiteral("ImageMagick ничего не записал"));
            return false;
        }
        // out is replaced, not appended to.
        out = QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length()));
        return true;
    } catch (const std::exception& e) {
        set_error(error, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        set_error(error, QStringLiteral("ImageMagick: неизвестная ошибка"));
    }
    return false;
}

} // namespace magick_io
