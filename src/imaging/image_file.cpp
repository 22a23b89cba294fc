#include "image_file.h"

#include "exiv2_io.h"
#include "heif_io.h"
#include "magick_io.h"
#include "pdf_sheets.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <cmath>
#include <cstring>

namespace image_file {

namespace {

void set_error(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

void init_reader_limit()
{
    // Qt refuses more than 128 MB of pixels by default; allow every picture up to max_pixels
    // at 4 bytes each. Larger headers are refused by the size check before decoding.
    static const bool done = [] {
        QImageReader::setAllocationLimit(int((max_pixels * 4 + (1 << 20) - 1) >> 20));
        return true;
    }();
    (void)done;
}

struct JpegCheck {
    bool complete = false;
    double dpi_x = 0; // JFIF density; 0 when JFIF records none (aspect ratio only)
    double dpi_y = 0;
};

// Walks the JPEG segments to the end-of-image marker. libjpeg decodes a truncated file with
// only a warning and a grey band; a print counter must not print that. The entropy-coded data
// of a scan never holds 0xFF followed by anything but 0x00 or a restart marker, so the walk
// finds the real EOI and ignores data appended after it (phones append videos there).
JpegCheck check_jpeg(const uchar* p, qint64 n)
{
    JpegCheck r;
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return r;
    qint64 i = 2;
    while (i < n) {
        if (p[i] != 0xFF) {
            // stray bytes between segments: libjpeg skips to the next marker too
            const void* ff = std::memchr(p + i, 0xFF, size_t(n - i));
            if (!ff)
                return r;
            i = static_cast<const uchar*>(ff) - p;
        }
        while (i < n && p[i] == 0xFF)
            ++i;
        if (i >= n)
            return r;
        const uchar marker = p[i++];
        if (marker == 0xD9) {
            r.complete = true;
            return r;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length field
        if (i + 2 > n)
            return r;
        const qint64 length = (qint64(p[i]) << 8) | p[i + 1];
        if (length < 2 || i + length > n)
            return r;
        if (marker == 0xE0 && length >= 14 && std::memcmp(p + i + 2, "JFIF\0", 5) == 0) {
            const uchar unit = p[i + 9]; // 1: per inch, 2: per centimetre
            const int x = (p[i + 10] << 8) | p[i + 11];
            const int y = (p[i + 12] << 8) | p[i + 13];
            if ((unit == 1 || unit == 2) && x > 0 && y > 0) {
                r.dpi_x = unit == 1 ? x : x * 2.54;
                r.dpi_y = unit == 1 ? y : y * 2.54;
            }
        }
        i += length;
        if (marker != 0xDA)
            continue;
        // scan data: up to the next marker that is neither stuffing nor a restart
        for (;;) {
            const void* ff = std::memchr(p + i, 0xFF, size_t(n - i));
            if (!ff)
                return r;
            i = static_cast<const uchar*>(ff) - p;
            if (i + 1 >= n)
                return r;
            const uchar next = p[i + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                i += 2;
                continue;
            }
            if (next == 0xFF) {
                ++i; // fill byte before a marker
                continue;
            }
            break;
        }
    }
    return r;
}

JpegCheck check_jpeg_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 n = file.size();
    if (uchar* p = file.map(0, n)) {
        const JpegCheck r = check_jpeg(p, n);
        file.unmap(p);
        return r;
    }
    const QByteArray all = file.readAll();
    return check_jpeg(reinterpret_cast<const uchar*>(all.constData()), all.size());
}

// Dots per metre as Qt keeps them (whole dots per metre, rounded or truncated) back to dpi:
// the nearest whole dpi when the difference is no more than that, otherwise the exact value.
double dpm_to_dpi(int dpm)
{
    const double dpi = dpm * 0.0254;
    const double whole = std::round(dpi);
    return std::abs(dpi - whole) <= 0.0254 + 1e-9 ? whole : dpi;
}

int dpi_to_dpm(double dpi)
{
    return int(std::lround(dpi / 0.0254));
}

// Whether Qt's reader took a resolution from the file: a QImage whose file recorded none keeps
// the default (the screen's, 96 dpi offscreen), so a file that records exactly that reads as none.
bool has_recorded_dpm(const QImage& image)
{
    static const int dpm = QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX();
    return std::abs(image.dotsPerMeterX() - dpm) > 1 || std::abs(image.dotsPerMeterY() - dpm) > 1;
}

void to_display_format(QImage& image)
{
    const QImage::Format want = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (image.format() != want)
        image.convertTo(want);
}

enum class Writer { Qt, Magick };

struct SaveType {
    const char* extension;
    Writer writer;
    const char* format; // Qt writer format or ImageMagick coder
    bool exif;          // Exiv2 can write an EXIF block into this type
};

const SaveType save_types[] = {
    {"jpg", Writer::Qt, "jpeg", true},  {"jpeg", Writer::Qt, "jpeg", true},
    {"png", Writer::Qt, "png", true},   {"bmp", Writer::Qt, "bmp", false},
    {"ppm", Writer::Qt, "ppm", false},  {"pxm", Writer::Qt, "ppm", false},
    {"pgm", Writer::Qt, "pgm", false},  {"pbm", Writer::Qt, "pbm", false},
    {"tif", Writer::Qt, "tiff", true},  {"tiff", Writer::Qt, "tiff", true},
    {"gif", Writer::Magick, "GIF", false}, {"pcx", Writer::Magick, "PCX", false},
    {"tga", Writer::Magick, "TGA", false}, {"jp2", Writer::Magick, "JP2", true},
    {"j2k", Writer::Magick, "J2K", false}, {"dcx", Writer::Magick, "DCX", false},
};

const SaveType* save_type_for(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    for (const SaveType& t : save_types)
        if (ext == QLatin1String(t.extension))
            return &t;
    return nullptr;
}

// PNG at zlib level 1: an A4 sheet at 300 dpi full of photos takes about 0.9 s here, against
// 1.0 s at level 3 and 14 s at level 9, for files only 7 to 15 % smaller.
// Qt turns a PNG quality q into zlib level (100 - q) * 9 / 91.
constexpr int png_quality = 89;

bool encode_qt(const QImage& image, const SaveType& type, const ImageMeta& meta, QByteArray& out,
               QString* error)
{
    QImage target = image;
    if (qstrcmp(type.format, "pgm") == 0)
        target = image.convertToFormat(QImage::Format_Grayscale8);
    else if (qstrcmp(type.format, "pbm") == 0)
        target = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    else if (qstrcmp(type.format, "jpeg") == 0 && image.hasAlphaChannel())
        target = image.convertToFormat(QImage::Format_RGB32);
    if (target.isNull()) {
        set_error(error, QStringLiteral("недостаточно памяти"));
        return false;
    }
    if (meta.dpi_x > 0 && meta.dpi_y > 0) {
        if (target.constBits() == image.constBits()) {
            // Setting the resolution on a shared image would copy every pixel; a read-only
            // view of the same pixels takes it for free.
            QImage view(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
            view.setColorTable(image.colorTable());
            target = view;
        }
        target.setDotsPerMeterX(dpi_to_dpm(meta.dpi_x));
        target.setDotsPerMeterY(dpi_to_dpm(meta.dpi_y));
    }
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, type.format);
    if (qstrcmp(type.format, "jpeg") == 0)
        writer.setQuality(100);
    else if (qstrcmp(type.format, "png") == 0)
        writer.setQuality(png_quality);
    if (!writer.write(target)) {
        set_error(error, writer.errorString());
        return false;
    }
    return true;
}

struct LoadOptions {
    bool exif = true;
    QSize box;               // valid: decode reduced to fit in it
    QSize* full = nullptr;   // receives the whole picture's size, orientation applied
};

// The size to ask the reader for so that the picture, once oriented, fits in box.
QSize reduced_size(QSize raw, bool transposed, QSize box)
{
    const QSize want = transposed ? box.transposed() : box;
    if (raw.width() <= want.width() && raw.height() <= want.height())
        return raw;
    return raw.scaled(want, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// For JPEG: the exact size of a 1/2, 1/4 or 1/8 DCT-scaled decode, the smallest that still
// shows the picture at nine tenths of the size that fits in box, so nothing is scaled after it.
QSize jpeg_reduced_size(QSize raw, bool transposed, QSize box)
{
    const QSize fit = reduced_size(raw, transposed, box);
    QSize best = raw;
    for (int n = 2; n <= 8; n *= 2) {
        const QSize s((raw.width() + n - 1) / n, (raw.height() + n - 1) / n);
        if (s.width() * 10 < fit.width() * 9 || s.height() * 10 < fit.height() * 9)
            break;
        best = s;
    }
    return best;
}

bool load_with(const QString& path, QImage& image, ImageMeta& meta, QString* error, const LoadOptions& opt);

} // namespace

bool load(const QString& path, QImage& image, ImageMeta& meta, QString* error)
{
    return load_with(path, image, meta, error, LoadOptions{});
}

bool load_pixels(const QString& path, QImage& image, QString* error)
{
    ImageMeta unused;
    return load_with(path, image, unused, error, LoadOptions{false, {}, nullptr});
}

bool load_preview(const QString& path, QSize box, QImage& preview, QSize& full_size, ImageMeta& meta,
                  bool exif, QString* error)
{
    QSize full;
    if (!load_with(path, preview, meta, error, LoadOptions{exif, box, &full}))
        return false;
    full_size = full;
    return true;
}

void add_exif(const QString& path, ImageMeta& meta)
{
    exiv2_io::ExifRead exif;
    exiv2_io::read_exif(path, exif);
    meta.has_exif = exif.has_exif;
    meta.exif_datetime = exif.datetime;
    meta.exif_datetime_original = exif.datetime_original;
    if (meta.dpi_x <= 0 || meta.dpi_y <= 0) {
        meta.dpi_x = exif.dpi_x;
        meta.dpi_y = exif.dpi_y;
    }
}

namespace {

bool load_with(const QString& path, QImage& image, ImageMeta& meta, QString* error, const LoadOptions& opt)
{
    init_reader_limit();
    const QFileInfo info(path);
    if (!info.exists()) {
        set_error(error, QStringLiteral("файл не найден"));
        return false;
    }
    if (!info.isFile()) {
        set_error(error, QStringLiteral("это не файл"));
        return false;
    }
    if (info.size() == 0) {
        set_error(error, QStringLiteral("пустой файл"));
        return false;
    }

    QImage picture;
    double dpi_x = 0, dpi_y = 0;
    QString qt_error;
    // HEIF/AVIF: libheif turns the picture upright by its own irot/imir; EXIF stays for the date.
    const bool heif = heif_io::is_heif_file(path);
    if (heif && !heif_io::read(path, max_pixels, picture, error))
        return false;
    if (!heif) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        if (reader.canRead()) {
            const QSize size = reader.size();
            if (size.isValid() && qint64(size.width()) * size.height() > max_pixels) {
                set_error(error, QStringLiteral("слишком большое изображение: %1 x %2 точек").arg(size.width()).arg(size.height()));
                return false;
            }
            const bool jpeg = reader.format() == "jpeg";
            JpegCheck jpeg_check;
            if (jpeg) {
                jpeg_check = check_jpeg_file(path);
                if (!jpeg_check.complete) {
                    set_error(error, QStringLiteral("файл JPEG обрезан"));
                    return false;
                }
            }
            if (opt.box.isValid() && size.isValid()) {
                const bool transposed = reader.transformation() & QImageIOHandler::TransformationRotate90;
                if (opt.full)
                    *opt.full = transposed ? size.transposed() : size;
                const QSize reduced = jpeg ? jpeg_reduced_size(size, transposed, opt.box)
                                           : reduced_size(size, transposed, opt.box);
                if (reduced != size)
                    reader.setScaledSize(reduced);
            }
            if (reader.read(&picture)) {
                if (jpeg) {
                    // JFIF's own density tells "none" apart from the screen default
                    dpi_x = jpeg_check.dpi_x;
                    dpi_y = jpeg_check.dpi_y;
                } else if (has_recorded_dpm(picture)) {
                    dpi_x = dpm_to_dpi(picture.dotsPerMeterX());
                    dpi_y = dpm_to_dpi(picture.dotsPerMeterY());
                }
            } else {
                qt_error = reader.errorString();
            }
        } else {
            qt_error = reader.errorString();
        }
    }

    if (picture.isNull()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            set_error(error, file.errorString());
            return false;
        }
        const QByteArray data = file.readAll();
        const QString format = magick_io::read_format(data, info.suffix().toLower());
        if (format.isEmpty()) {
            set_error(error, qt_error.isEmpty() ? QStringLiteral("неизвестный формат изображения") : qt_error);
            return false;
        }
        if (!magick_io::read(data, format, max_pixels, picture, dpi_x, dpi_y, error))
            return false;
    }
    if (opt.box.isValid() && !picture.isNull()) {
        // Readers that cannot decode reduced (or did not know the size beforehand) give it all.
        if (opt.full && !opt.full->isValid())
            *opt.full = picture.size();
        const QSize reduced = reduced_size(picture.size(), false, opt.box);
        // A DCT-scaled JPEG may exceed the box a little; only whole pictures are scaled here.
        if (reduced != picture.size() && opt.full && picture.size() == *opt.full)
            picture = picture.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    to_display_format(picture);
    if (picture.isNull()) {
        set_error(error, QStringLiteral("недостаточно памяти"));
        return false;
    }

    exiv2_io::ExifRead exif;
    if (opt.exif)
        exiv2_io::read_exif(path, exif); // a file Exiv2 does not know simply has no EXIF
    if (dpi_x <= 0 || dpi_y <= 0) {
        dpi_x = exif.dpi_x;
        dpi_y = exif.dpi_y;
    }

    image = std::move(picture);
    meta = ImageMeta();
    meta.has_exif = exif.has_exif;
    meta.exif_datetime = exif.datetime;
    meta.exif_datetime_original = exif.datetime_original;
    meta.dpi_x = dpi_x;
    meta.dpi_y = dpi_y;
    return true;
}

} // namespace

bool save(const QString& path, const QImage& image, const ImageMeta& meta, QString* error)
{
    if (pdf_sheets::is_pdf_name(path) && !image.isNull()) // one page at the picture's own size
        return pdf_sheets::write(path, 1, [&](int) { return pdf_sheets::Page{image, meta.dpi_x, meta.dpi_y}; },
                                 QPageSize(), error);
    const SaveType* type = save_type_for(path);
    if (!type) {
        set_error(error, QStringLiteral("неизвестный тип файла: \"%1\"").arg(QFileInfo(path).suffix()));
        return false;
    }
    if (image.isNull()) {
        set_error(error, QStringLiteral("нет изображения для сохранения"));
        return false;
    }

    // The whole file is made in memory first, so nothing touches the disk unless it is complete.
    QByteArray data;
    if (type->writer == Writer::Qt) {
        if (!encode_qt(image, *type, meta, data, error))
            return false;
    } else if (!magick_io::write(image, QLatin1String(type->format), meta.dpi_x, meta.dpi_y, data, error)) {
        return false;
    }
    if (type->exif && meta.has_exif && !exiv2_io::write_exif(data, meta, error))
        return false;

    // Temporary file in the target's folder, renamed over the target only when fully written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        set_error(error, file.errorString());
        return false;
    }
    if (file.write(data) != data.size()) {
        set_error(error, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        set_error(error, file.errorString());
        return false;
    }
    return true;
}

bool read_meta(const QString& path, ImageMeta& meta)
{
    exiv2_io::ExifRead exif;
    if (!exiv2_io::read_exif(path, exif))
        return false;
    meta = ImageMeta();
    meta.has_exif = exif.has_exif;
    meta.exif_datetime = exif.datetime;
    meta.exif_datetime_original = exif.datetime_original;
    meta.dpi_x = exif.dpi_x;
    meta.dpi_y = exif.dpi_y;
    return true;
}

} // namespace image_file
