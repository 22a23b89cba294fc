// Composition speed and memory: N camera-sized photos cropped to mixed formats, composed by
// "Выполнить компоновку", against an ImageMagick `convert` pipeline doing the same per photo
// (resize to print size, composite onto the template at the slot, write JPEG quality 100).
//
// Usage: vesmark_bench_compose [photos=8] [width=6000] [height=4000]
#include "bench_support.h"
#include "dialogs.h"
#include "formats.h"
#include "forms.h"
#include "image_file.h"
#include "image_view.h"
#include "memory_probe.h"
#include "photo_page.h"
#include "sheet_slots.h"
#include "unit_layout.h"
#include "unit_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

namespace {
// A photo-like picture: smooth gradients with fine detail, so JPEG has work to do.
QImage camera_photo(int w, int h, int seed)
{
    // Builds a deterministic picture per seed: red and green ramp across x and y, and blue shifts
    // by 40 per seed. A fine pattern adds 0-15 of jitter to each channel.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // The XOR with x*y>>6 breaks up the linear term, so the low bits that feed the jitter
            // vary at a fine scale across the picture.
            const int n = (x * 7 + y * 13 + seed * 31) ^ (x * y >> 6);
            row[x] = qRgb((x * 255 / w + (n & 15)) & 255, (y * 255 / h + ((n >> 4) & 15)) & 255,
                          (seed * 40 + ((x + y) >> 5) + (n & 7)) & 255);
        }
    }
    return img;
}

// The centred crop a framing with this ratio (height / width) leaves.
QRect crop_for(QSize s, double ratio)
{
    // For example, 6000x4000 with ratio 1.5 first gives h=9000, which is too tall, so h=4000 and
    // w=2667, giving the rectangle (1666,0,2667,4000). With ratio 0.5 it gives (0,500,6000,3000).
    int w = s.width();
    int h = qRound(w * ratio);
    if (h > s.height()) {
        h = s.height();
        w = qRound(h / ratio);
    }
    return {(s.width() - w) / 2, (s.height() - h) / 2, w, h};
}
} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? QByteArray(argv[1]).toInt() : 8;
    const int width = argc > 2 ? QByteArray(argv[2]).toInt() : 6000;
    const int height = argc > 3 ? QByteArray(argv[3]).toInt() : 4000;
    QTemporaryDir dir;
    // n<=0 also ends here, under the temporary folder message.
    if (!dir.isValid() || n <= 0) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    create_forms();

    // Mixed formats and frames, as an operator would leave them.
    const int codes[] = {1, 2, 3, 4, 1, 2, 1, 3};
    const Orientation frames[] = {Orientation::Horizontal, Orientation::Vertical, Orientation::Horizontal,
                                  Orientation::Vertical};
    QList<int> photo_codes;
    QStringList files;
    std::printf("making %d photos of %dx%d...\n", n, width, height);
    for (int i = 0; i < n; ++i) {
        // Photo i gets codes[i%8] and frames[i%4]. For example, i=1 is code 2 framed vertically,
        // and i=5 is code 2 framed vertically again.
        const int code = codes[i % 8];
        const QImage photo =
            camera_photo(width, height, i).copy(crop_for({width, height}, selection_ratio(code, frames[i % 4])));
        const QString caption = QStringLiteral("photo%1.jpg <12.05.2016>").arg(i + 1);
        auto* p = new PhotoPage(form_main->SPages, caption);
        form_main->SPages->addTab(p, caption);
        // The page is tagged with its format code and given the cropped picture, as intake and
        // framing would leave it. The same picture is saved to disk for the decode and convert
        // stages.
        p->set_tag(code);
        p->view()->set_image(photo);
        const QString file = dir.filePath(QStringLiteral("photo%1.jpg").arg(i + 1));
        if (!image_file::save(file, photo, ImageMeta())) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        files << file;
        photo_codes << code;
    }
    form_main->if_comment->setChecked(true);
    // The peak is read before composition so the run's own growth can be seen against it.
    const double before_mb = peak_megabytes();

    // 1. The composition command alone (photos already in memory, as after intake).
    dialogs().message = [](const QString& text) { std::printf("message: %s\n", qPrintable(text)); };
    int sheets = 0;
    qint64 compose_ms = 0, save_ms = 0;
    QElapsedTimer clock;
    // Answers the save dialog with a fixed path in the temporary folder, so saving needs no
    // operator.
    dialogs().save_image = [&](QString& path) {
        path = dir.filePath(QStringLiteral("sheet.jpg"));
        return true;
    };
    // Composition calls this when it would open the sheets window. The elapsed time at that moment
    // is taken as composition alone, and "Save all" is timed separately inside.
    dialogs().show_modal = [&](QWidget* w) {
        compose_ms = clock.elapsed();
        sheets = form_layout->sheet_count();
        QElapsedTimer save_clock;
        save_clock.start();
        form_layout->SpeedButton3Click(); // Save all, JPEG quality 100
        save_ms = save_clock.elapsed();
        w->close();
    };
    clock.start();
    form_main->SpeedButton5Click();
    const double peak_mb = peak_megabytes();

    // 2. Decoding the same files as intake does (for a like-for-like total with convert).
    QElapsedTimer decode_clock;
    decode_clock.start();
    // Decodes each file with the program's loader and discards the result, giving intake's share
    // of the work.
    for (const QString& f : files) {
        QImage img;
        ImageMeta meta;
        image_file::load(f, img, meta);
    }
    const qint64 decode_ms = decode_clock.elapsed();

    // 3. ImageMagick, one process per photo: resize, composite at the slot, JPEG quality 100.
    QList<int> placed(5, 0);
    QElapsedTimer magick_clock;
    magick_clock.start();
    int magick_failures = 0;
    for (int i = 0; i < n; ++i) {
        const int code = photo_codes[i];
        const PrintFormat* f = format_row(code);
        const QList<SheetSlot> slot_list = sheet_slots(code);
        const SheetSlot& place = slot_list[placed[code]];
        placed[code] = (placed[code] + 1) % f->capacity;
        // QImageReader::size reads the dimensions without decoding the picture.
        QImageReader probe(files[i]);
        const QSize size = probe.size();
        const QSize print = print_size_for(size, code);
        // The template path is relative to the program's folder. The parentheses confine the
        // resize to the photo, and "!" forces the exact print size regardless of aspect.
        QStringList args{QCoreApplication::applicationDirPath() + f->template_file, "(", files[i], "-resize",
                         QStringLiteral("%1x%2!").arg(print.width()).arg(print.height())};
        if (needs_turn(print, place.portrait))
            args << "-rotate" << "-90";
        args << ")" << "-geometry" << QStringLiteral("+%1+%2").arg(place.origin.x()).arg(place.origin.y())
             << "-composite" << "-quality" << "100" << dir.filePath(QStringLiteral("magick%1.jpg").arg(i + 1));
        // QProcess::execute returns a negative value when convert cannot start. Any nonzero result
        // counts as a failure, and a run with every photo failing has a meaningless time.
        if (QProcess::execute(QStringLiteral("convert"), args) != 0)
            ++magick_failures;
    }
    const qint64 magick_ms = magick_clock.elapsed();

    const double per_compose = double(compose_ms) / n;
    // Sums decode, compose and save per photo, to match convert, which decodes, resizes and writes
    // for each photo.
    const double per_total = double(compose_ms + save_ms + decode_ms) / n;
    const double per_magick = double(magick_ms) / n;
    std::printf("photos %d (%dx%d, cropped), sheets %d\n", n, width, height, sheets);
    std::printf("composition:              %8.1f ms per photo (%lld ms)\n", per_compose, compose_ms);
    std::printf("save all (JPEG q100):     %8.1f ms per photo (%lld ms)\n", double(save_ms) / n, save_ms);
    std::printf("decode (intake's part):   %8.1f ms per photo (%lld ms)\n", double(decode_ms) / n, decode_ms);
    std::printf("decode+compose+save:      %8.1f ms per photo\n", per_total);
    std::printf("convert pipeline:         %8.1f ms per photo (%lld ms, %d failed)\n", per_magick, magick_ms,
                magick_failures);
    std::printf("ratio convert/composition: %.1fx; convert/(decode+compose+save): %.1fx\n", per_magick / per_compose,
                per_magick / per_total);
    std::printf("peak resident: %.0f MB before the run, %.0f MB after it (probe now %lld MB)\n", before_mb, peak_mb,
                whole_megabytes(process_memory_bytes()));
    destroy_forms();
    return 0;
}
