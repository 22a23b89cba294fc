#include "print_job.h"

#include "colour.h"
#include "formats.h"
#include "resample.h"

#include <QDataStream>
#include <QFile>
#include <QColorSpace>
#include <QPainter>
#include <QTransform>

QImage make_print(const QImage& photo, int code, const QString& text, const std::optional<StampSettings>& stamp)
{
    if (photo.isNull())
        return {};
    const QSize size = print_size_for(photo.size(), code);
    // A print lies on white paper wherever the photo is transparent.
    const QImage flat = colour::on_white(photo);
    QImage print = size == flat.size() || size.isEmpty() ? flat : resample::to_size(flat, size);
    if (stamp && !text.isEmpty())
        draw_stamp(print, text, *stamp);
    return print;
}

QImage print_on_white(const QImage& photo, QSize print, const QRect& place)
{
    if (photo.isNull() || print.isEmpty() || place.isEmpty())
        return {};
    const QImage flat = colour::on_white(photo);
    const QImage scaled = place.size() == flat.size() ? flat : resample::to_size(flat, place.size());
    QImage out(print, QImage::Format_RGB32);
    if (scaled.isNull() || out.isNull())
        return {};
    out.setColorSpace(scaled.colorSpace());
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(place.topLeft(), scaled);
    return out;
}

QImage turn_quarter_left(const QImage& image)
{
    // Qt turns clockwise; -90 is built exactly, a plain rearrangement of pixels.
    return image.transformed(QTransform().rotate(-90));
}

void place_print(QImage& sheet, const QImage& print, QPoint origin)
{
    QPainter painter(&sheet);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(origin, print);
}

namespace sheet_file {
namespace {
constexpr quint32 magic = 0x56534854; // "VSHT"
constexpr quint32 version = 1;
} // namespace

bool write(const QString& path, const QImage& sheet, const ImageMeta& meta, QString* error)
{
    QFile file(path);
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        file.close();
        file.remove();
        return false;
    };
    if (sheet.isNull())
        return fail(QStringLiteral("нет изображения"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(file.errorString());
    QByteArray header;
    {
        QDataStream out(&header, QIODevice::WriteOnly);
        out << magic << version << qint32(sheet.width()) << qint32(sheet.height()) << qint32(sheet.format())
            << qint64(sheet.bytesPerLine()) << meta.has_exif << meta.exif_datetime << meta.exif_datetime_original
            << meta.dpi_x << meta.dpi_y << qint32(sheet.dotsPerMeterX()) << qint32(sheet.dotsPerMeterY());
    }
    QDataStream length(&file);
    length << quint32(header.size());
    if (file.write(header) != header.size())
        return fail(file.errorString());
    const qint64 bytes = sheet.sizeInBytes();
    if (file.write(reinterpret_cast<const char*>(sheet.constBits()), bytes) != bytes)
        return fail(file.errorString());
    if (!file.flush())
        return fail(file.errorString());
    file.close();
    return true;
}

bool read(const QString& path, QImage& sheet, ImageMeta& meta, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    QDataStream in(&file);
    quint32 header_size = 0, m = 0, v = 0;
    qint32 w = 0, h = 0, f = 0, dpm_x = 0, dpm_y = 0;
    qint64 bpl = 0;
    ImageMeta read_meta;
    in >> header_size >> m >> v >> w >> h >> f >> bpl >> read_meta.has_exif >> read_meta.exif_datetime >>
        read_meta.exif_datetime_original >> read_meta.dpi_x >> read_meta.dpi_y >> dpm_x >> dpm_y;
    if (in.status() != QDataStream::Ok || m != magic || v != version || w <= 0 || h <= 0 ||
        f <= QImage::Format_Invalid || f >= QImage::NImageFormats)
        return fail(QStringLiteral("файл листа повреждён"));
    QImage image(w, h, QImage::Format(f));
    if (image.isNull())
        return fail(QStringLiteral("недостаточно памяти"));
    if (dpm_x > 0 && dpm_y > 0) {
        image.setDotsPerMeterX(dpm_x);
        image.setDotsPerMeterY(dpm_y);
    }
    if (image.bytesPerLine() != bpl)
        return fail(QStringLiteral("файл листа повреждён"));
    if (!file.seek(qint64(sizeof(quint32)) + header_size))
        return fail(file.errorString());
    const qint64 bytes = image.sizeInBytes();
    if (file.read(reinterpret_cast<char*>(image.bits()), bytes) != bytes)
        return fail(QStringLiteral("файл листа повреждён"));
    sheet = std::move(image);
    meta = read_meta;
    return true;
}
} // namespace sheet_file
