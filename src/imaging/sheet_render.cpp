#include "sheet_render.h"

#include "formats.h"
#include "image_file.h"
#include "stamp.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace sheet_render {
namespace {

struct Template {
    QString path;
    QImage image;
    ImageMeta meta;
    QImage small; // reduced for previews, at small_scale; made when first asked for
    double small_scale = 0;
};

// The last templates read: a run of Save all asks for the same one sheet after sheet.
std::mutex templates_mutex;
QList<Template> templates;
constexpr int templates_kept = 2;

QImage blank_sheet()
{
    QImage image(sheet_width, sheet_height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The picture a print is made from at the preview's scale, stamped like the full one: the
// stamp is drawn at print resolution onto a clear layer and reduced with the photo.
QImage preview_print(const SheetPrint& p, int code, const std::optional<StampSettings>& stamp, double scale)
{
    const QImage picture = p.preview ? p.preview() : QImage();
    if (picture.isNull())
        return {};
    const QSize full = print_size_for(picture.size(), code);
    const QSize size(qMax(1, qRound(full.width() * scale)), qMax(1, qRound(full.height() * scale)));
    QImage print(size, QImage::Format_RGB32);
    print.fill(Qt::white);
    QPainter painter(&print);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), picture);
    if (stamp && !p.stamp.isEmpty()) {
        QImage layer(full, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        if (draw_stamp(layer, p.stamp, *stamp))
            painter.drawImage(QRect(QPoint(0, 0), size), layer);
    }
    painter.end();
    return print;
}

} // namespace

namespace {
// The template of path from the cache, read and kept when it is not there. False (and a blank
// sheet) when it cannot be read.
bool cached_template(const QString& path, Template& out)
{
    {
        const std::lock_guard lock(templates_mutex);
        for (const Template& t : std::as_const(templates))
            if (t.path == path) {
                out = t;
                return true;
            }
    }
    Template t{path, {}, {}, {}, 0};
    if (!image_file::load(path, t.image, t.meta)) {
        out = Template{path, blank_sheet(), {}, {}, 0};
        out.meta.dpi_x = sheet_dpi;
        out.meta.dpi_y = sheet_dpi;
        return false;
    }
    const QImage::Format f = t.image.format();
    // Prints are painted onto the sheet: it needs a format QPainter draws on.
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        t.image = t.image.convertToFormat(QImage::Format_RGB32);
    const std::lock_guard lock(templates_mutex);
    templates.prepend(t);
    while (templates.size() > templates_kept)
        templates.removeLast();
    out = t;
    return true;
}

// The template reduced to scale, reduced once per template and scale.
QImage small_template(const QString& path, double scale)
{
    Template t;
    const bool kept = cached_template(path, t);
    if (t.small_scale == scale && !t.small.isNull())
        return t.small;
    const QSize size(qRound(t.image.width() * scale), qRound(t.image.height() * scale));
    const QImage small =
        t.image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    if (kept) {
        const std::lock_guard lock(templates_mutex);
        for (Template& c : templates)
            if (c.path == path) {
                c.small = small;
                c.small_scale = scale;
            }
    }
    return small;
}
} // namespace

bool sheet_template(const QString& path, QImage& image, ImageMeta& meta)
{
    Template t;
    const bool read = cached_template(path, t);
    image = t.image;
    meta = t.meta;
    return read;
}

bool template_readable(const QString& path)
{
    QImageReader reader(path);
    return QFileInfo(path).isFile() && reader.canRead();
}

bool render(const SheetRecipe& recipe, QImage& sheet, ImageMeta& meta, QString* error, int threads)
{
    QImage image;
    sheet_template(recipe.template_path, image, meta);

    // One print a photo: its copies on this sheet share it.
    QList<quint64> photos;
    QList<int> first_of;
    for (int i = 0; i < recipe.prints.size(); ++i)
        if (!photos.contains(recipe.prints[i].photo)) {
            photos << recipe.prints[i].photo;
            first_of << i;
        }
    std::vector<QImage> prints(size_t(photos.size()));
    std::vector<QString> errors(size_t(photos.size()));
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int k = next++; k < photos.size(); k = next++) {
            const SheetPrint& p = recipe.prints[first_of[k]];
            QString why;
            const QImage picture = p.full ? p.full(&why) : QImage();
            if (picture.isNull()) {
                errors[size_t(k)] = QStringLiteral("Не удалось прочитать фотографию %1: %2")
                                        .arg(p.caption, why.isEmpty() ? QStringLiteral("изображение недоступно") : why);
                continue;
            }
            prints[size_t(k)] = make_print(picture, recipe.code, p.stamp, recipe.stamp);
            if (prints[size_t(k)].isNull())
                errors[size_t(k)] = QStringLiteral("Не удалось сделать отпечаток %1: недостаточно памяти").arg(p.caption);
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < qMin(threads, int(photos.size())); ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers)
        t.join();
    for (const QString& e : errors)
        if (!e.isEmpty()) {
            if (error)
                *error = e;
            return false;
        }

    for (const SheetPrint& p : recipe.prints) {
        const QImage& print = prints[size_t(photos.indexOf(p.photo))];
        place_print(image, p.turn ? turn_quarter_left(print) : print, p.at.origin);
    }
    sheet = std::move(image);
    return true;
}

QImage preview(const SheetRecipe& recipe, double scale)
{
    QImage image = small_template(recipe.template_path, scale); // painting copies it: the cached one stays clean
    QHash<quint64, QImage> made;
    QPainter painter(&image);
    for (const SheetPrint& p : recipe.prints) {
        if (!made.contains(p.photo))
            made.insert(p.photo, preview_print(p, recipe.code, recipe.stamp, scale));
        const QImage& print = made[p.photo];
        if (print.isNull())
            continue;
        const QPoint at(qRound(p.at.origin.x() * scale), qRound(p.at.origin.y() * scale));
        painter.drawImage(at, p.turn ? turn_quarter_left(print) : print);
    }
    painter.end();
    image.setDotsPerMeterX(qRound(sheet_dpi * scale / 0.0254));
    image.setDotsPerMeterY(qRound(sheet_dpi * scale / 0.0254));
    return image;
}

} // namespace sheet_render
