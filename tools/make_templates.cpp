// Writes the four sheet templates template_a4_v1.png .. v4.png into the folder given on the
// command line: white A4 pages at 300 dpi with thin light outlines where the prints go and
// cut marks in the margins beside them. Run by the build; exits non-zero on any failure.
#include "formats.h"
#include "sheet_slots.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QString>

#include <cstdio>

namespace {
constexpr int dots_per_meter = 11811; // 300 dpi
constexpr int outline_width = 3;      // px, about 0.25 mm, drawn inside the slot
constexpr int mark_gap = 10;          // px between a slot and its cut mark
constexpr int mark_length = 40;       // px
const QColor outline_colour(0xCC, 0xCC, 0xCC);
const QColor mark_colour(0xB4, 0xB4, 0xB4);
// On Qt's 0..100 scale 20 gives deflate level 1; 0..10 would store the 26 MB page unpacked.
// Measured: about 0.15 s and 125 kB a page.
constexpr int png_compression = 20;

QImage make_template(int code)
{
    QImage page(sheet_width, sheet_height, QImage::Format_RGB32);
    page.fill(Qt::white);
    page.setDotsPerMeterX(dots_per_meter);
    page.setDotsPerMeterY(dots_per_meter);

    const QList<SheetSlot> slot_list = sheet_slots(code);
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing, false);

    // Cut marks: each slot edge continued outwards past the slot's corners.
    for (const SheetSlot& s : slot_list) {
        const QRect r(s.origin, s.placed_size);
        const int left = r.x(), top = r.y();
        const int right = r.x() + r.width(), bottom = r.y() + r.height(); // cut lines
        for (int x : {left, right}) {
            p.fillRect(x - 1, top - mark_gap - mark_length, 2, mark_length, mark_colour);
            p.fillRect(x - 1, bottom + mark_gap, 2, mark_length, mark_colour);
        }
        for (int y : {top, bottom}) {
            p.fillRect(left - mark_gap - mark_length, y - 1, mark_length, 2, mark_colour);
            p.fillRect(right + mark_gap, y - 1, mark_length, 2, mark_colour);
        }
    }
    // Marks never reach into a slot: an empty slot of a half-filled sheet stays clean.
    for (const SheetSlot& s : slot_list)
        p.fillRect(QRect(s.origin, s.placed_size), Qt::white);
    for (const SheetSlot& s : slot_list) {
        const QRect r(s.origin, s.placed_size);
        const int w = outline_width;
        p.fillRect(r.x(), r.y(), r.width(), w, outline_colour);
        p.fillRect(r.x(), r.y() + r.height() - w, r.width(), w, outline_colour);
        p.fillRect(r.x(), r.y(), w, r.height(), outline_colour);
        p.fillRect(r.x() + r.width() - w, r.y(), w, r.height(), outline_colour);
    }
    return page;
}

bool write_png(const QImage& image, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    QImageWriter writer(&file, "png");
    writer.setCompression(png_compression);
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        std::fprintf(stderr, "cannot save %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    for (int code = 1; code <= format_count; ++code) {
        const QString name = QStringLiteral("template_a4_v%1.png").arg(code);
        if (!write_png(make_template(code), QDir(folder).filePath(name)))
            return 1;
    }
    std::printf("sheet templates written to %s in %lld ms\n", argv[1], static_cast<long long>(timer.elapsed()));
    return 0;
}
