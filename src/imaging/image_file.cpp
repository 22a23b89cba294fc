#include "image_file.h"

#include "colour.h"
#include "exiv2_io.h"
#include "file_structure.h"
#include "gif_check.h"
#include "heif_io.h"
#include "jpeg_decode.h"
#include "jpeg_encode.h"
#include "magick_io.h"
#include "pdf_sheets.h"
#include "photo_geometry.h"
#include "png_decode.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QTransform>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <sys/statvfs.h>
#include <unistd.h>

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
    static const qint64 dpm = QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX();
    // 64 bits: a hostile file may record any int, INT_MIN included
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

// Types that hold transparency keep it; in the others it lies on white paper.
bool keeps_alpha(const SaveType& type)
{
    for (const char* f : {"png", "tiff", "GIF", "TGA", "JP2", "J2K"})
        if (qstrcmp(type.format, f) == 0)
            return true;
    return false;
}

bool encode_qt(const QImage& image, const SaveType& type, const ImageMeta& meta, QByteArray& out,
               QString* error)
{
    if (qstrcmp(type.format, "jpeg") == 0) {
        // Qt's writer subsamples chroma even at quality 100 and writes no profile.
        if (jpeg_encode::encode(image, 100, meta.dpi_x, meta.dpi_y, colour::srgb_icc(), out))
            return true;
        set_error(error, QStringLiteral("не удалось записать JPEG"));
        return false;
    }
    QImage target = image;
    if (qstrcmp(type.format, "pgm") == 0)
        target = image.convertToFormat(QImage::Format_Grayscale8);
    else if (qstrcmp(type.format, "pbm") == 0)
        target = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    if (target.isNull()) {
        set_error(error, QStringLiteral("недостаточно памяти"));
        return false;
    }
    const bool tagged = qstrcmp(type.format, "png") == 0 || qstrcmp(type.format, "tiff") == 0;
    if ((meta.dpi_x > 0 && meta.dpi_y > 0) || tagged) {
        if (target.constBits() == image.constBits()) {
            // Setting the resolution on a shared image would copy every pixel; a read-only
            // view of the same pixels takes it for free.
            QImage view(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
            view.setColorTable(image.colorTable());
            target = view;
        }
        if (meta.dpi_x > 0 && meta.dpi_y > 0) {
            target.setDotsPerMeterX(dpi_to_dpm(meta.dpi_x));
            target.setDotsPerMeterY(dpi_to_dpm(meta.dpi_y));
        }
        // Qt's PNG and TIFF writers record the picture's colour space as its ICC profile.
        if (tagged && target.format() != QImage::Format_Grayscale8 && target.format() != QImage::Format_Mono)
            target.setColorSpace(QColorSpace::fromIccProfile(colour::srgb_icc()));
    }
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, type.format);
    if (qstrcmp(type.format, "png") == 0)
        writer.setQuality(png_quality);
    if (!writer.write(target)) {
        set_error(error, writer.errorString());
        return false;
    }
    return true;
}

} // namespace

namespace {

// EXIF orientation 1..8 applied the way Qt's reader does (mirror or flip, then a quarter turn
// clockwise).
QImage oriented(QImage image, int orientation)
{
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.mirrored(false, true).transformed(QTransform().rotate(90));
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        return image.mirrored(true, false).transformed(QTransform().rotate(90));
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

// TIFF: the strips or tiles of the first picture must lie inside the file. A tiny file that
// claims a huge picture would otherwise be decoded as a page of grey.
bool tiff_strips_inside(const QByteArray& data)
{
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    const quint64 n = quint64(data.size());
    if (n < 8)
        return false;
    const bool le = p[0] == 'I';
    auto u16 = [&](quint64 at) -> quint32 {
        return le ? quint32(p[at]) | (quint32(p[at + 1]) << 8) : (quint32(p[at]) << 8) | quint32(p[at + 1]);
    };
    auto u32 = [&](quint64 at) -> quint32 {
        return le ? quint32(p[at]) | (quint32(p[at + 1]) << 8) | (quint32(p[at + 2]) << 16) | (quint32(p[at + 3]) << 24)
                  : (quint32(p[at]) << 24) | (quint32(p[at + 1]) << 16) | (quint32(p[at + 2]) << 8) | quint32(p[at + 3]);
    };
    if (u16(2) != 42)
        return true; // BigTIFF and others: left to the decoder
    const quint64 ifd = u32(4);
    if (ifd + 2 > n)
        return false;
    const quint32 entries = u16(ifd);
    if (ifd + 2 + quint64(entries) * 12 > n)
        return false;
    // value (or offset of the values) of tag; count and type filled in
    struct Field {
        quint32 type = 0, count = 0;
        quint64 at = 0; // where the values are
        bool found = false;
    };
    auto field = [&](quint32 tag) {
        Field f;
        for (quint32 i = 0; i < entries; ++i) {
            const quint64 e = ifd + 2 + quint64(i) * 12;
            if (u16(e) != tag)
                continue;
            f.type = u16(e + 2);
            f.count = u32(e + 4);
            const quint64 bytes = quint64(f.count) * (f.type == 3 ? 2 : 4);
            f.at = bytes <= 4 ? e + 8 : u32(e + 8);
            f.found = f.at + bytes <= n && (f.type == 3 || f.type == 4);
            break;
        }
        return f;
    };
    auto value = [&](const Field& f, quint32 i) -> quint64 { return f.type == 3 ? u16(f.at + 2 * i) : u32(f.at + 4 * i); };
    Field offsets = field(273), counts = field(279); // strips
    if (!offsets.found) {
        offsets = field(324); // tiles
        counts = field(325);
    }
    if (!offsets.found || !counts.found || offsets.count != counts.count || offsets.count == 0)
        return false;
    for (quint32 i = 0; i < offsets.count; ++i) {
        const quint64 at = value(offsets, i), size = value(counts, i);
        if (size == 0 || at + size > n)
            return false;
    }
    return true;
}

// No photo compresses beyond this many pixels per byte of file (a blank A4 page in fax coding
// reaches about 15000). A file that claims more is a header without its picture: readers would
// allocate the whole claimed size and fill it with grey or garbage.
constexpr qint64 max_pixels_per_byte = 100'000;

bool bytes_can_hold(const QByteArray& data, qint64 pixels)
{
    return pixels <= qint64(data.size()) * max_pixels_per_byte;
}

bool is_tiff(const QByteArray& data)
{
    return data.startsWith(QByteArray("II*\0", 4)) || data.startsWith(QByteArray("MM\0*", 4));
}

struct Decoded {
    QImage image;
    double dpi_x = 0, dpi_y = 0;
    bool orientation_applied = false;
    QSize full_size; // of the whole picture as stored (before orientation); empty: image's own
    bool part_only = false; // image holds only the wanted part (as stored)
    colour::Description colour; // what the file says of its colours, not yet applied
};

// What a load is for: the whole picture, or a preview that fits in box.
struct LoadOptions {
    bool exif = true;          // fill the EXIF dates (the orientation is always read)
    QSize box;                 // valid: decode reduced to about the size that fits in it
    QSize* full = nullptr;     // receives the whole picture's size, orientation applied
    QRect part;                // valid: only this part of the upright picture is wanted
    int eighths = 8;           // a JPEG part may come reduced to eighths/8 (DCT scaling)
};

// The size that fits a picture of size raw into box, proportions kept, never enlarged.
QSize reduced_size(QSize raw, QSize box)
{
    if (raw.width() <= box.width() && raw.height() <= box.height())
        return raw;
    return raw.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// box as seen by a picture stored sideways (its orientation turns it a quarter).
QSize stored_box(QSize box, int orientation)
{
    return orientation >= 5 && orientation <= 8 ? box.transposed() : box;
}

LoadFailure decode(const QByteArray& data, const QString& extension, int orientation, const LoadOptions& opt,
                   Decoded& out)
{
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const auto size = size_t(data.size());
    const QSize want = opt.box.isValid() ? stored_box(opt.box, orientation) : QSize();
    const file_structure::Kind kind = file_structure::kind_of(bytes, size);
    if (jpeg_decode::is_jpeg(bytes, size)) {
        // The header's size first: the DCT scale that still fills the box, or where the wanted
        // part lies in the picture as stored.
        const file_structure::JpegHeader header = file_structure::jpeg_header(bytes, size);
        if (!header.ok)
            return LoadFailure::Damaged;
        int scale = 1;
        QRect region;
        if (want.isValid())
            scale = jpeg_decode::scale_for(header.size, want);
        else if (opt.part.isValid())
            region = stored_rect(opt.part, header.size, orientation) & QRect(QPoint(0, 0), header.size);
        const jpeg_decode::Result r =
            jpeg_decode::decode(bytes, size, scale, max_pixels, out.image, region, region.isValid() ? opt.eighths : 8);
        out.part_only = region.isValid();
        out.dpi_x = r.dpi_x;
        out.dpi_y = r.dpi_y;
        out.full_size = r.full_size;
        if (!colour::is_cmyk_profile(r.icc)) // a CMYK profile did its work in the decoder
            out.colour.icc = r.icc;
        return r.failure;
    }
    if (heif_io::is_heif(data.left(256))) {
        // Upright by the file's own rotation and mirror: its EXIF orientation is not applied.
        QString why;
        out.orientation_applied = true;
        const qint64 plausible = std::min(max_pixels, qint64(data.size()) * max_pixels_per_byte);
        if (heif_io::read(data, plausible, out.image, &why, &out.colour))
            return LoadFailure::None;
        return why.startsWith(QStringLiteral("слишком большое")) && plausible == max_pixels ? LoadFailure::TooLarge
                                                                                           : LoadFailure::Damaged;
    }
    if (png_decode::is_png(bytes, size)) {
        const png_decode::Result r = png_decode::decode(bytes, size, max_pixels, out.image, want);
        if (r.failure == LoadFailure::None && r.size != out.image.size())
            out.full_size = r.size;
        if (r.dpm_x > 0 && r.dpm_y > 0) {
            out.dpi_x = dpm_to_dpi(r.dpm_x);
            out.dpi_y = dpm_to_dpi(r.dpm_y);
        }
        out.colour = r.colour;
        return r.failure;
    }
    if (is_tiff(data) && !tiff_strips_inside(data))
        return LoadFailure::Damaged;
    if (kind == file_structure::Kind::Bmp && !file_structure::bmp_pixels_inside(bytes, size))
        return LoadFailure::Damaged;
    if (kind == file_structure::Kind::Gif) {
        // Qt's reader gives the logical screen as the picture whatever its frames cover.
        const file_structure::GifHeader gif = file_structure::gif_header(bytes, size);
        if (!file_structure::gif_fills_screen(gif))
            return LoadFailure::Damaged;
        if (qint64(gif.screen.width()) * gif.screen.height() > max_pixels)
            return LoadFailure::TooLarge;
        if (gif_check::check(bytes, size, qint64(data.size()) * max_pixels_per_byte) != LoadFailure::None)
            return LoadFailure::Damaged;
    }
    if (kind == file_structure::Kind::WebP && !file_structure::riff_chunks_inside(bytes, size))
        return LoadFailure::Damaged;

    init_reader_limit();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, extension.toLatin1());
    reader.setAutoTransform(true);
    if (reader.canRead()) {
        // Qt's BMP reader gives a top-down picture's height as negative.
        const QSize size_read = reader.size();
        const qint64 pixels = std::abs(qint64(size_read.width())) * std::abs(qint64(size_read.height()));
        if (pixels > max_pixels)
            return LoadFailure::TooLarge;
        if (!bytes_can_hold(data, pixels))
            return LoadFailure::Damaged;
        // Qt's JPEG and PNG readers would take damaged files; those never get here.
        if (reader.format() == "jpeg" || reader.format() == "png")
            return LoadFailure::Damaged;
        if (want.isValid() && size_read.isValid()) {
            const bool transposed = reader.transformation() & QImageIOHandler::TransformationRotate90;
            out.full_size = transposed ? size_read.transposed() : size_read; // as stored
            const QSize reduced = reduced_size(size_read, transposed ? want.transposed() : want);
            if (reduced != size_read)
                reader.setScaledSize(reduced);
        }
        if (!reader.read(&out.image))
            return LoadFailure::Damaged;
        out.orientation_applied = true;
        if (out.image.colorSpace().isValid()) // TIFF and WebP profiles, as Qt read them
            out.colour.icc = out.image.colorSpace().iccProfile();
        if (has_recorded_dpm(out.image) && out.image.dotsPerMeterX() > 0 && out.image.dotsPerMeterY() > 0) {
            out.dpi_x = dpm_to_dpi(out.image.dotsPerMeterX());
            out.dpi_y = dpm_to_dpi(out.image.dotsPerMeterY());
        }
        return LoadFailure::None;
    }

    const QString format = magick_io::read_format(data, extension);
    if (format.isEmpty())
        return LoadFailure::Unsupported;
    QString magick_error;
    const qint64 plausible = std::min(max_pixels, qint64(data.size()) * max_pixels_per_byte);
    if (!magick_io::read(data, format, plausible, out.image, out.dpi_x, out.dpi_y, &magick_error))
        return magick_error.startsWith(QStringLiteral("слишком большое")) && plausible == max_pixels
                   ? LoadFailure::TooLarge
                   : LoadFailure::Damaged;
    return LoadFailure::None;
}

// Largest file read into memory to be decoded.
constexpr qint64 max_file_bytes = qint64(1) << 30;

void fail(LoadFailure why, LoadFailure* failure, QString* error)
{
    if (failure)
        *failure = why;
    set_error(error, load_failure_reason(why));
}

bool load_bytes_with(const QByteArray& data, const QString& extension, QImage& image, ImageMeta& meta,
                     LoadFailure* failure, const LoadOptions& opt)
{
    if (failure)
        *failure = LoadFailure::None;
    if (data.isEmpty()) {
        fail(LoadFailure::Empty, failure, nullptr);
        return false;
    }
    // The metadata reader sees only files of a kind that carries EXIF and only once that kind's
    // own structure was accepted: a JPEG's header (its orientation decides how it is decoded),
    // any other file's whole decode.
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const file_structure::Kind kind = file_structure::kind_of(bytes, size_t(data.size()));
    exiv2_io::ExifRead exif;
    if (kind == file_structure::Kind::Jpeg) {
        const file_structure::JpegHeader header = file_structure::jpeg_header(bytes, size_t(data.size()));
        if (!header.ok) {
            fail(LoadFailure::Damaged, failure, nullptr);
            return false;
        }
        exiv2_io::read_exif(data.left(qsizetype(header.scan_at)) + QByteArray("\xFF\xD9", 2), exif);
    }
    Decoded decoded;
    const LoadFailure why = decode(data, extension.toLower(), exif.orientation, opt, decoded);
    if (why != LoadFailure::None) {
        fail(why, failure, nullptr);
        return false;
    }
    if (kind != file_structure::Kind::Jpeg && file_structure::carries_exif(kind))
        exiv2_io::read_exif(data, exif); // a file without an EXIF block simply has none
    const int turn = decoded.orientation_applied ? 1 : exif.orientation;
    QImage picture = decoded.orientation_applied ? std::move(decoded.image) : oriented(std::move(decoded.image), turn);
    if (opt.part.isValid() && !picture.isNull()) {
        QSize full = decoded.full_size.isValid() ? decoded.full_size : picture.size();
        if (decoded.full_size.isValid() && turn >= 5 && turn <= 8)
            full.transpose();
        if (opt.full)
            *opt.full = full;
        const QRect part = opt.part & QRect(QPoint(0, 0), full);
        if (!decoded.part_only && part != picture.rect())
            picture = part.isEmpty() ? QImage() : picture.copy(part);
    }
    if (opt.box.isValid() && !picture.isNull()) {
        // The whole picture's size, upright; readers that cannot decode reduced give it all.
        QSize full = decoded.full_size.isValid() ? decoded.full_size : picture.size();
        if (decoded.full_size.isValid() && turn >= 5 && turn <= 8)
            full.transpose();
        if (opt.full)
            *opt.full = full;
        // A DCT-scaled JPEG may exceed the box a little; only whole pictures are scaled here.
        const QSize reduced = reduced_size(picture.size(), opt.box);
        if (reduced != picture.size() && picture.size() == full)
            picture = picture.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // To sRGB once, here, for the preview and the full picture alike; only the pixels kept.
    colour::Description said = decoded.colour;
    if (said.empty() && exif.adobe_rgb)
        said = colour::adobe_rgb();
    if (colour::to_srgb(picture, said) || picture.colorSpace().isValid())
        picture.setColorSpace(QColorSpace());
    // The screen shows a preview as it will print: on white paper.
    if (opt.box.isValid())
        picture = colour::on_white(picture);
    if (!opt.exif) {
        exif.has_exif = false;
        exif.datetime.clear();
        exif.datetime_original.clear();
    }
    to_display_format(picture);
    if (picture.isNull()) {
        fail(LoadFailure::OutOfMemory, failure, nullptr);
        return false;
    }
    if (decoded.dpi_x <= 0 || decoded.dpi_y <= 0) {
        decoded.dpi_x = exif.dpi_x;
        decoded.dpi_y = exif.dpi_y;
    }
    image = std::move(picture);
    meta = ImageMeta();
    meta.has_exif = exif.has_exif;
    meta.exif_datetime = exif.datetime;
    meta.exif_datetime_original = exif.datetime_original;
    meta.dpi_x = decoded.dpi_x;
    meta.dpi_y = decoded.dpi_y;
    return true;
}

bool load_file_with(const QString& path, QImage& image, ImageMeta& meta, QString* error, LoadFailure* failure,
                    const LoadOptions& opt)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        fail(LoadFailure::NotFound, failure, error);
        return false;
    }
    if (info.isDir()) {
        fail(LoadFailure::Folder, failure, error);
        return false;
    }
    // Pipes and devices are never opened: reading a FIFO would wait for a writer.
    if (!info.isFile()) {
        fail(LoadFailure::NotAFile, failure, error);
        return false;
    }
    if (info.size() == 0) {
        fail(LoadFailure::Empty, failure, error);
        return false;
    }
    if (info.size() > max_file_bytes) {
        fail(LoadFailure::TooLarge, failure, error);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(file.error() == QFileDevice::PermissionsError ? LoadFailure::NoPermission : LoadFailure::NotFound,
             failure, error);
        return false;
    }
    const QByteArray data = file.readAll();
    if (data.isEmpty()) {
        fail(LoadFailure::Empty, failure, error);
        return false;
    }
    LoadFailure why = LoadFailure::None;
    if (!load_bytes_with(data, info.suffix(), image, meta, &why, opt)) {
        fail(why, failure, error);
        return false;
    }
    if (failure)
        *failure = LoadFailure::None;
    return true;
}

} // namespace

bool load_bytes(const QByteArray& data, const QString& extension, QImage& image, ImageMeta& meta,
                LoadFailure* failure)
{
    return load_bytes_with(data, extension, image, meta, failure, LoadOptions{});
}

bool load(const QString& path, QImage& image, ImageMeta& meta, QString* error, LoadFailure* failure)
{
    return load_file_with(path, image, meta, error, failure, LoadOptions{});
}

bool load_pixels(const QString& path, QImage& image, QString* error)
{
    ImageMeta unused;
    return load_file_with(path, image, unused, error, nullptr, LoadOptions{false, {}, nullptr});
}

bool load_part(const QString& path, const QRect& part, QImage& image, QSize& whole, QString* error, QSize at_least)
{
    ImageMeta unused;
    QSize full;
    // The smallest of 1/2, 1/4 and 1/8 that keeps the part at least at_least (a JPEG's DCT
    // scaling: less to decode and less to filter). libjpeg-turbo has vector code for these
    // scales only; the others (5/8, 7/8 ...) cost more than the whole decode.
    int eighths = 8;
    for (int e : {4, 2, 1})
        if (at_least.isValid() && qint64(part.width()) * e >= qint64(at_least.width()) * 8 &&
            qint64(part.height()) * e >= qint64(at_least.height()) * 8)
            eighths = e;
    if (!load_file_with(path, image, unused, error, nullptr, LoadOptions{false, {}, &full, part, eighths}))
        return false;
    whole = full;
    return true;
}

bool load_preview(const QString& path, QSize box, QImage& preview, QSize& full_size, ImageMeta& meta, bool exif,
                  QString* error, LoadFailure* failure)
{
    QSize full;
    if (!load_file_with(path, preview, meta, error, failure, LoadOptions{exif, box, &full}))
        return false;
    full_size = full;
    return true;
}

namespace {
// Whether the metadata reader may open path: a file of a kind that carries EXIF, of a size this
// program reads at all.
bool exif_readable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > max_file_bytes)
        return false;
    const QByteArray head = file.read(64);
    return file_structure::carries_exif(
        file_structure::kind_of(reinterpret_cast<const uchar*>(head.constData()), size_t(head.size())));
}
} // namespace

void add_exif(const QString& path, ImageMeta& meta)
{
    exiv2_io::ExifRead exif;
    if (exif_readable(path))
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

bool save_failed(SaveFailure why, SaveFailure* failure, QString* error)
{
    if (failure)
        *failure = why;
    set_error(error, save_failure_reason(why));
    return false;
}

} // namespace

// Names the reason a write failed: the shape of the path first (its checks need no errno), then
// errno of the failed call, then a look at the file system.
SaveFailure write_failure(const QString& path, int error_number, qint64 bytes)
{
    const QFileInfo target(path);
    if (target.isDir())
        return SaveFailure::IsFolder;
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists() || !folder.isDir())
        return SaveFailure::FolderMissing;
    const SaveFailure by_errno = save_failure_for_errno(error_number);
    if (by_errno != SaveFailure::Other)
        return by_errno;
    const QByteArray native = QFile::encodeName(folder.absoluteFilePath());
    struct statvfs fs {};
    if (::statvfs(native.constData(), &fs) == 0) {
        if (fs.f_flag & ST_RDONLY)
            return SaveFailure::ReadOnly;
        if (quint64(fs.f_bavail) * fs.f_frsize < quint64(bytes))
            return SaveFailure::NoSpace;
    }
    if (::access(native.constData(), W_OK) != 0)
        return save_failure_for_errno(errno) == SaveFailure::ReadOnly ? SaveFailure::ReadOnly : SaveFailure::NoPermission;
    return SaveFailure::Other;
}

bool save(const QString& path, const QImage& image, const ImageMeta& meta, QString* error, SaveFailure* failure)
{
    if (failure)
        *failure = SaveFailure::None;
    if (pdf_sheets::is_pdf_name(path) && !image.isNull()) { // one page at the picture's own size
        if (pdf_sheets::write(path, 1, [&](int) { return pdf_sheets::Page{image, meta.dpi_x, meta.dpi_y}; },
                              QPageSize(), error))
            return true;
        if (failure)
            *failure = SaveFailure::Other;
        return false;
    }
    const SaveType* type = save_type_for(path);
    if (!type) {
        if (failure)
            *failure = SaveFailure::UnknownType;
        set_error(error, QStringLiteral("неизвестный тип файла: \"%1\"").arg(QFileInfo(path).suffix()));
        return false;
    }
    if (image.isNull()) {
        if (failure)
            *failure = SaveFailure::EncodeFailed;
        set_error(error, QStringLiteral("нет изображения для сохранения"));
        return false;
    }
    if (QFileInfo(path).isDir())
        return save_failed(SaveFailure::IsFolder, failure, error);

    // The whole file is made in memory first, so nothing touches the disk unless it is complete.
    QByteArray data;
    const QImage picture = keeps_alpha(*type) ? image : colour::on_white(image);
    const bool encoded = type->writer == Writer::Qt
                             ? encode_qt(picture, *type, meta, data, nullptr)
                             : magick_io::write(picture, QLatin1String(type->format), meta.dpi_x, meta.dpi_y, data, nullptr);
    if (!encoded || (type->exif && meta.has_exif && !exiv2_io::write_exif(data, meta, nullptr)))
        return save_failed(SaveFailure::EncodeFailed, failure, error);

    // Temporary file in the target's folder, renamed over the target only when fully written.
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return save_failed(write_failure(path, errno, data.size()), failure, error);
    if (file.write(data) != data.size()) {
        const int write_errno = errno;
        file.cancelWriting();
        return save_failed(write_failure(path, write_errno, data.size()), failure, error);
    }
    errno = 0;
    if (!file.commit())
        return save_failed(write_failure(path, errno, data.size()), failure, error);
    return true;
}

bool read_meta(const QString& path, ImageMeta& meta)
{
    exiv2_io::ExifRead exif;
    if (!exif_readable(path) || !exiv2_io::read_exif(path, exif))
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
