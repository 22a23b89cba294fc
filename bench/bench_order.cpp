// A whole order against a single-thread floor: N camera photos cropped to mixed formats,
// composed onto A4 sheets, every sheet saved as JPEG quality 100.
//
//   vesmark_bench_order make            camera-like fixtures, made once into /tmp (24 and 12 MP,
//                                       JPEG quality 90, 4:2:0, gradients and noise)
//   vesmark_bench_order order [N=300]   the program's own photos (private copy, preview, crop as an
//                                       edit) and commands: "Выполнить компоновку", then "Сохранить все..."
//   vesmark_bench_order compose [N=300] the same, composition only (until the sheets window shows)
//   vesmark_bench_order floor [N=300]   one thread, no program: decode, crop, scale, place, encode
//
// order prints the composition's peak resident memory and the longest gap between two turns of
// the event loop while it runs. Time the two against each other from outside, pair by pair.
#include "bench_support.h"
#include "dialogs.h"
#include "formats.h"
#include "forms.h"
#include "photo.h"
#include "photo_page.h"
#include "print_runs.h"
#include "run_folder.h"
#include "sheet_slots.h"
#include "unit_layout.h"
#include "unit_main.h"
#include "image_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <random>

namespace {
const QString fixtures = QStringLiteral("/tmp/vesmark_bench_photos");
constexpr int distinct = 24; // files; photo i is file i % distinct

QString fixture(int i)
{
    return QStringLiteral("%1/photo%2.jpg").arg(fixtures).arg(i % distinct, 2, 10, QLatin1Char('0'));
}

// A camera-like picture: broad gradients, a few soft shapes, sensor noise.
QImage camera_photo(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, w * 0.3, h);
    sky.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((seed * 37 + 140) % 360, 160, 90));
    p.fillRect(img.rect(), sky);
    std::mt19937 rng(seed);
    for (int k = 0; k < 12; ++k) {
        QRadialGradient g(QPointF(rng() % w, rng() % h), w / 6.0);
        g.setColorAt(0, QColor::fromHsv(rng() % 360, 180, 220, 200));
        g.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(img.rect(), g);
    }
    p.end();
    std::uniform_int_distribution<int> noise(-9, 9);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = noise(rng);
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return img;
}

int make_fixtures()
{
    QDir().mkpath(fixtures);
    for (int i = 0; i < distinct; ++i) {
        if (QFile::exists(fixture(i)))
            continue;
        const bool big = i % 2 == 0;
        QImageWriter w(fixture(i) + ".part", "jpeg");
        w.setQuality(90); // Qt's writer subsamples chroma 4:2:0
        if (!w.write(camera_photo(big ? 6000 : 4000, big ? 4000 : 3000, i)) ||
            !QFile::rename(fixture(i) + ".part", fixture(i)))
            return 1;
        std::printf("made %s\n", qPrintable(fixture(i)));
    }
    return 0;
}

// The order as an operator leaves it: mixed formats and frames, each photo cropped centrally.
struct Planned {
    QString file;
    int code;
    QRect crop;
};

QList<Planned> plan(int n)
{
    const int codes[] = {1, 2, 3, 4, 1, 2, 3, 4}; // 300 photos: 157 sheets
    QList<Planned> out;
    for (int i = 0; i < n; ++i) {
        const QString file = fixture(i);
        const QSize size = QImageReader(file).size();
        const int code = codes[i % 8];
        const double ratio = selection_ratio(code, i % 3 == 2 ? Orientation::Vertical : Orientation::Horizontal);
        int w = size.width(), h = qRound(w * ratio);
        if (h > size.height()) {
            h = size.height();
            w = qRound(h / ratio);
        }
        out << Planned{file, code, QRect((size.width() - w) / 2, (size.height() - h) / 2, w, h)};
    }
    return out;
}

// The cropped photo at full resolution: the JPEG decoder cuts the rectangle out as it goes.
QImage decode(const Planned& p)
{
    QImageReader r(p.file);
    r.setClipRect(p.crop);
    return r.read();
}

// Bytes this process has handed to write calls so far (any file system, tmpfs included).
qint64 bytes_written()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return 0;
}

QString out_folder(const char* name)
{
    const QString dir = QStringLiteral("/tmp/vesmark_bench_out_%1").arg(QLatin1String(name));
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

int run_order(int n, bool save)
{
    const QList<Planned> photos = plan(n);
    const QString out = out_folder("order");
    create_forms();
    form_main->if_comment->setChecked(false);
    // Every photo as the program holds it: a private copy with a preview, cropped as an edit;
    // the run renders each one at full size from its copy. Taking them in is not timed.
    for (int i = 0; i < n; ++i) {
        const QString caption = QStringLiteral("photo%1.jpg <12.05.2016>").arg(i + 1);
        auto* p = new PhotoPage(form_main->SPages, caption);
        form_main->SPages->addTab(p, caption);
        const std::shared_ptr<Photo> photo =
            make_photo(read_photo_source(photos[i].file, run_folder::path(), photo_cache::preview_box()));
        if (!photo)
            return 1;
        photo->crop(photos[i].crop);
        p->view()->set_photo(photo);
        p->set_tag(photos[i].code);
    }

    QElapsedTimer clock, turn;
    qint64 longest_gap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest_gap = qMax(longest_gap, turn.restart());
    });
    qint64 compose_ms = 0, save_ms = 0;
    double compose_peak = 0;
    int sheets = 0;
    dialogs().message = [](const QString& text) { std::printf("message: %s\n", qPrintable(text)); };
    dialogs().save_image = [&](QString& path) {
        path = out + QStringLiteral("/sheet.jpg");
        return true;
    };
    dialogs().show_modal = [&](QWidget* w) {
        w->show();
        QApplication::processEvents(); // the first sheet drawn: what the operator waits for
        ticker.stop();
        compose_ms = clock.elapsed();
        compose_peak = peak_megabytes();
        sheets = form_layout->sheet_count();
        QElapsedTimer save_clock;
        save_clock.start();
        if (save)
            form_layout->SpeedButton3Click(); // Save all, JPEG quality 100
        save_ms = save_clock.elapsed();
        w->close();
    };
    const double before = peak_megabytes();
    const qint64 written_before = bytes_written();
    clock.start();
    turn.start();
    ticker.start();
    form_main->SpeedButton5Click();
    std::printf("order: %d photos, %d sheets; composition %lld ms, save all %lld ms, together %lld ms\n", n, sheets,
                compose_ms, save_ms, compose_ms + save_ms);
    std::printf("peak resident: %.0f MB before, %.0f MB at the end of the composition (all sheets in the window), "
                "%.0f MB overall\n", before, compose_peak, peak_megabytes());
    std::printf("longest gap between event-loop turns during the composition: %lld ms\n", longest_gap);
    qint64 output_bytes = 0;
    const QFileInfoList outputs = QDir(out).entryInfoList(QDir::Files);
    for (const QFileInfo& f : outputs)
        output_bytes += f.size();
    std::printf("files written: %lld, %lld bytes; other bytes written during composition and save all: %lld\n",
                qlonglong(outputs.size()), output_bytes, bytes_written() - written_before - output_bytes);
    destroy_forms();
    return 0;
}

int run_floor(int n)
{
    QElapsedTimer clock;
    clock.start();
    const QList<Planned> photos = plan(n);
    const QString out = out_folder("floor");
    int written = 0;
    for (int code = 1; code <= format_count; ++code) {
        QImage tpl = QImageReader(QCoreApplication::applicationDirPath() + format_row(code)->template_file).read();
        tpl = tpl.convertToFormat(QImage::Format_RGB32);
        QImage sheet;
        int placed = 0;
        auto flush = [&] {
            QImageWriter w(QStringLiteral("%1/sheet-%2.jpg").arg(out).arg(++written, 4, 10, QLatin1Char('0')), "jpeg");
            w.setQuality(100);
            w.write(sheet);
            sheet = QImage();
        };
        for (const Planned& p : photos) {
            if (p.code != code)
                continue;
            if (placed == 0)
                sheet = tpl.copy();
            const QImage photo = decode(p);
            QImage print = photo.scaled(print_size_for(photo.size(), code), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const SheetSlot slot = sheet_slots(code)[placed];
            if (needs_turn(print.size(), slot.portrait))
                print = print.transformed(QTransform().rotate(-90));
            QPainter painter(&sheet);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(slot.origin, print);
            painter.end();
            placed = (placed + 1) % format_row(code)->capacity;
            if (placed == 0)
                flush();
        }
        if (placed != 0)
            flush();
    }
    std::printf("floor: %d photos, %d sheets in %lld ms; peak resident %.0f MB\n", n, written, clock.elapsed(),
                peak_megabytes());
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QImageReader::setAllocationLimit(1024);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("order");
    const int n = argc > 2 ? QByteArray(argv[2]).toInt() : 300;
    if (mode == "make")
        return make_fixtures();
    if (make_fixtures() != 0 || n <= 0) {
        std::fprintf(stderr, "cannot make the fixtures in %s\n", qPrintable(fixtures));
        return 1;
    }
    return mode == "floor" ? run_floor(n) : run_order(n, mode != "compose");
}
