// Whole orders in one drop: how much a photo costs in memory and time, measured side by side
// with plain decodes of the same files in the same run.
// Usage: vesmark_bench_photos [photos=300] [distinct files=12]
// Fixtures (camera-like JPEGs, quality 90, 4:2:0, gradients and noise) are made once and kept
// in /tmp/vesmark-bench-photos.
#include "dialogs.h"
#include "forms.h"
#include "image_file.h"
#include "image_view.h"
#include "memory_probe.h"
#include "photo.h"
#include "photo_page.h"
#include "preview_store.h"
#include "run_folder.h"
#include "unit_main.h"
#include "unit_thumb.h"

#include <QApplication>
#include <QCheckBox>
#include <QPainter>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Light falling across the frame, a few soft shapes, sensor noise: no flat colour anywhere.
QImage camera_like(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(quint32(seed) * 7919u + 1);
    const double cx = w * (0.3 + 0.4 * rng.generateDouble()), cy = h * (0.3 + 0.4 * rng.generateDouble());
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double dx = (x - cx) / w, dy = (y - cy) / h;
            const double light = 1.0 - std::min(1.0, 1.6 * (dx * dx + dy * dy));
            const int n = int(rng.bounded(32)) - 16;
            const int r = int(60 + 150 * light + 30 * std::sin(x * 0.013 + seed)) + n;
            const int g = int(50 + 120 * light + 40 * std::cos(y * 0.009 + x * 0.004)) + n;
            const int b = int(80 + 90 * (1 - light) + 25 * std::sin((x + y) * 0.006)) + n;
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return img;
}

QString fixture(const QString& folder, int w, int h, int seed)
{
    const QString path = QStringLiteral("%1/%2x%3-%4.jpg").arg(folder).arg(w).arg(h).arg(seed);
    if (QFileInfo(path).size() > 0)
        return path;
    QImageWriter writer(path + ".part", "jpeg");
    writer.setQuality(90); // Qt writes 4:2:0
    if (!writer.write(camera_like(w, h, seed)) || !QFile::rename(path + ".part", path))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

double ms(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double worst(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

double psnr(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int i = 0; i < x.width(); ++i) {
            const int d[] = {qRed(p[i]) - qRed(q[i]), qGreen(p[i]) - qGreen(q[i]), qBlue(p[i]) - qBlue(q[i])};
            for (int v : d)
                sum += v * v;
        }
    }
    const double mse = sum / (3.0 * x.width() * x.height());
    return mse == 0 ? 100 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The compact preview against the preview as intake decoded it before (DCT-scaled, up to twice
// the screen): at the screen size it is kept at, and blown up again to that preview's size.
struct CompactQuality {
    double bytes = 0, decode_ms = 0, psnr_kept = 0, psnr_preview = 0;
};
CompactQuality compact_quality(const QString& file, QSize box)
{
    QImage preview;
    QSize full;
    ImageMeta meta;
    if (!image_file::load_preview(file, box, preview, full, meta, false))
        qFatal("cannot decode %s", qPrintable(file));
    const PreviewPiece kept = compact_preview::make(preview, box);
    CompactQuality q;
    q.bytes = double(kept.compact.size());
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        const QImage back = compact_preview::decode(kept.compact);
        times.push_back(ms(t));
    }
    q.decode_ms = median(times);
    q.psnr_kept = psnr(kept.image, compact_preview::reduced(preview, box));
    QImage blown(preview.size(), QImage::Format_RGB32);
    QPainter p(&blown);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(blown.rect(), kept.image);
    p.end();
    q.psnr_preview = psnr(blown, preview);
    return q;
}

double mb(quint64 bytes)
{
    return double(bytes) / 1024 / 1024;
}

double full_decode_ms(const QString& file)
{
    QElapsedTimer t;
    t.start();
    QImage img = QImageReader(file).read();
    const double m = ms(t);
    if (img.isNull())
        qFatal("cannot decode %s", qPrintable(file));
    return m;
}

// A plain decode straight to the preview's size (libjpeg's DCT scaling, nothing scaled after).
double reduced_decode_ms(const QString& file, QSize size)
{
    QElapsedTimer t;
    t.start();
    QImageReader reader(file);
    reader.setScaledSize(size);
    QImage img = reader.read();
    const double m = ms(t);
    if (img.isNull())
        qFatal("cannot decode %s", qPrintable(file));
    return m;
}

// Makes page index current as the operator does (page change handling) and paints it.
double switch_to(int index)
{
    QElapsedTimer t;
    t.start();
    form_main->SPages->setCurrentIndex(index);
    form_main->SPages->currentWidget()->repaint();
    return ms(t);
}

// One drop of the files; returns ms per accepted photo.
struct DropResult {
    int accepted = 0;
    double ms_per_photo = 0;
    double mb_before = 0, mb_after = 0;
    std::vector<double> per_photo_ms; // time from one page to the next
};

DropResult drop(const QStringList& files)
{
    DropResult r;
    r.mb_before = mb(process_memory_bytes());
    QElapsedTimer t;
    t.start();
    int seen = form_main->page_count();
    double last = 0;
    // Each new page marks the end of one file's intake.
    auto conn = QObject::connect(form_main->SPages->tabBar(), &QTabBar::currentChanged, [&](int) {
        if (form_main->page_count() > seen) {
            seen = form_main->page_count();
            const double now = ms(t);
            r.per_photo_ms.push_back(now - last);
            last = now;
        }
    });
    form_main->WMDropFiles(files);
    QObject::disconnect(conn);
    const double total = ms(t);
    r.accepted = form_main->page_count();
    r.ms_per_photo = total / std::max(1, r.accepted);
    r.mb_after = mb(process_memory_bytes());
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 300;
    const int distinct = argc > 2 ? std::max(1, atoi(argv[2])) : 12;
    const QString folder = QStringLiteral("/tmp/vesmark-bench-photos");
    QDir().mkpath(folder);
    run_folder::set_base(folder + QStringLiteral("/runs"));
    // A full-HD screen: previews fit 1920 x 1080.
    const QSize box(1920, 1080);
    photo_cache::set_preview_box(box);

    std::printf("making fixtures in %s ...\n", qPrintable(folder));
    std::fflush(stdout);
    QStringList big, mid;
    for (int i = 0; i < distinct; ++i)
        big << fixture(folder, 6000, 4000, i);
    for (int i = 0; i < 4; ++i)
        mid << fixture(folder, 4000, 3000, 100 + i);
    QStringList order;
    for (int i = 0; i < count; ++i)
        order << big[i % distinct];

    QStringList messages;
    dialogs().message = [&](const QString& text) { messages << text; };
    create_forms();
    form_main->resize(1600, 1000);
    form_main->show();
    QCoreApplication::processEvents();
    const double base_mb = mb(process_memory_bytes());

    // Plain decodes of the same files, in the same run.
    std::vector<double> full24, reduced24, full12;
    for (int round = 0; round < 2; ++round)
        for (const QString& f : big) {
            full24.push_back(full_decode_ms(f));
            reduced24.push_back(reduced_decode_ms(f, QSize(1500, 1000)));
        }
    for (const QString& f : mid)
        full12.push_back(full_decode_ms(f));

    // 12 MP: a drop of 12, intake per photo against its decode.
    QStringList mid_order;
    for (int i = 0; i < 12; ++i)
        mid_order << mid[i % mid.size()];
    const DropResult r12 = drop(mid_order);
    form_main->DEL_ALLClick();
    QCoreApplication::processEvents();

    // 24 MP: the whole order in one drop, with the real memory probe.
    const DropResult r24 = drop(order);
    const double preview_mb = mb(quint64(photo_cache::preview_bytes()));
    const double thumbs_mb = [] {
        quint64 b = 0;
        for (Thumbnail* t : form_thumb->thumbs())
            b += quint64(t->picture.sizeInBytes());
        return mb(b);
    }();
    const double added = r24.mb_after - base_mb; // against the program before any photo
    const double per_photo_beyond = (added - preview_mb) / std::max(1, r24.accepted);

    // Cost of one page's intake early and late in the drop (growth with the set).
    auto mean_of = [](const std::vector<double>& v, size_t from, size_t n) {
        double s = 0;
        size_t k = 0;
        for (size_t i = from; i < std::min(v.size(), from + n); ++i, ++k)
            s += v[i];
        return k ? s / double(k) : 0.0;
    };
    const size_t n = r24.per_photo_ms.size();
    const double first10 = mean_of(r24.per_photo_ms, 1, 10);
    const double last10 = n > 11 ? mean_of(r24.per_photo_ms, n - 10, 10) : 0;

    // Page switches: to the next one (its preview decoded ahead while the operator looked at
    // the current one), and to one far away (not held).
    std::vector<double> next_ms, far_ms, far_reduced_ms, crop_ms;
    const int pages = form_main->page_count();
    for (int k = 0; k < std::min(12, pages - 1); ++k) {
        const int at = (k * 23) % std::max(1, pages - 1);
        switch_to(at);
        photo_cache::wait_for_worker(); // the operator looks at the photo meanwhile
        next_ms.push_back(switch_to(at + 1));
        photo_cache::wait_for_worker();
    }
    std::vector<int> far;
    for (int i = 0; i < pages; ++i) // far from everything decoded lately: not held
        if (!form_main->page(i)->view()->photo()->preview_held())
            far.push_back(i);
    for (size_t k = 0; k < std::min<size_t>(8, far.size()); ++k) {
        const int target = far[k * far.size() / std::min<size_t>(8, far.size())];
        photo_cache::wait_for_worker();
        far_ms.push_back(switch_to(target));
        const Photo& photo = *form_main->page(target)->view()->photo();
        far_reduced_ms.push_back(reduced_decode_ms(photo.source(), photo.screen_picture().size()));
        photo_cache::wait_for_worker();
    }
    // Crops: select on the current photo and crop, as a double click does.
    form_main->maket_2_check->click();
    for (int k = 0; k < 10 && k < pages; ++k) {
        switch_to(k);
        photo_cache::wait_for_worker();
        ImageView* v = form_main->current_view();
        v->select(QRect(100, 100, 4000, 4000));
        // The window finishes painting the switch and the selection while the operator looks.
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        form_main->do_crop();
        // Until everything the crop changed is painted and its queued work has run.
        QCoreApplication::processEvents();
        crop_ms.push_back(ms(t));
    }

    // Where a crop's time goes, on one more photo.
    if (pages > 12) {
        switch_to(12);
        photo_cache::wait_for_worker();
        ImageView* v = form_main->current_view();
        v->select(QRect(100, 100, 4000, 4000));
        QElapsedTimer t;
        t.start();
        v->CropSel();
        v->DeSelect();
        const double a = ms(t);
        form_main->current_page()->crop_done(2);
        const double b = ms(t);
        form_main->miniature_update();
        const double c = ms(t);
        form_main->get_stat();
        const double d = ms(t);
        v->repaint();
        const double e = ms(t);
        std::printf("crop parts, ms: crop %.1f, code+tab %.1f, thumbnail %.1f, counters %.1f, paint %.1f\n", a, b - a,
                    c - b, d - c, e - d);
    }

    // PageDown after PageDown through photos whose raw previews were evicted long ago, with the
    // automatic frame (faces) and without; without a pause, or with a moment on each photo
    // (settle) in which what is found ahead gets ready.
    auto settle = [] {
        photo_cache::wait_for_worker();
        Tform_main::wait_for_faces_ahead();
        QCoreApplication::processEvents();
    };
    auto run_of_switches = [&](int from, int n, bool faces, bool pause = false) {
        form_main->auto_frame->setChecked(faces);
        switch_to(from);
        settle();
        std::vector<double> v;
        for (int i = from + 1; i <= from + n && i < pages; ++i) {
            if (pause)
                settle();
            QElapsedTimer t;
            t.start();
            form_main->SPages->setCurrentIndex(i);
            form_main->SPages->currentWidget()->repaint();
            QCoreApplication::processEvents();
            v.push_back(ms(t));
        }
        return v;
    };
    const int run_length = 40;
    const int sources_before_runs = photo_cache::source_decodes();
    const std::vector<double> run_plain = run_of_switches(std::min(60, pages - 1), run_length, false);
    const std::vector<double> run_faces = run_of_switches(std::min(120, pages - 1), run_length, true);
    const std::vector<double> run_faces_paused = run_of_switches(std::min(160, pages - 1), 18, true, true);
    form_main->auto_frame->setChecked(false);
    // Far jumps with nothing decoded ahead: photos held neither raw nor on their way.
    std::vector<double> far_now;
    for (int k = 0; k < 10 && pages > 20; ++k) {
        const int target = (k * 97 + 31) % pages;
        if (form_main->page(target)->view()->photo()->preview_held())
            continue;
        photo_cache::wait_for_worker();
        QElapsedTimer t;
        t.start();
        form_main->SPages->setCurrentIndex(target);
        form_main->SPages->currentWidget()->repaint();
        QCoreApplication::processEvents();
        far_now.push_back(ms(t));
    }
    // Enter on photo after photo in a set of 300: the automatic frame is there, the crop is
    // taken, and the window is idle again (thumbnail, tab, counters, journal queued).
    std::vector<double> enter_crop, enter_crop_next;
    auto crops = [&](int from, int n, bool move_on, std::vector<double>& out) {
        form_main->auto_frame->setChecked(true);
        form_main->next_photo->setChecked(move_on);
        switch_to(from);
        settle();
        for (int k = 0; k < n; ++k) {
            if (!move_on)
                switch_to(from + k);
            settle();
            QElapsedTimer t;
            t.start();
            form_main->do_crop();
            QCoreApplication::processEvents();
            out.push_back(ms(t));
        }
        form_main->next_photo->setChecked(false);
    };
    crops(std::min(180, pages - 1), std::min(30, pages - 181), false, enter_crop);
    crops(std::min(220, pages - 1), std::min(40, pages - 221), true, enter_crop_next);
    form_main->auto_frame->setChecked(false);
    const int sources_in_runs = photo_cache::source_decodes() - sources_before_runs;
    const double compact_total_mb = mb(quint64(photo_cache::compact_bytes()));
    const int compact_count = photo_cache::compact_held();
    std::vector<CompactQuality> quality;
    for (const QString& f : big)
        quality.push_back(compact_quality(f, box));
    auto med = [&](double CompactQuality::*field) {
        std::vector<double> v;
        for (const CompactQuality& q : quality)
            v.push_back(q.*field);
        return median(v);
    };

    // Removing the last photo of the whole set, then of a set of two.
    auto remove_last_ms = [](int times) {
        std::vector<double> v;
        for (int k = 0; k < times && form_main->page_count() > 1; ++k) {
            QElapsedTimer t;
            t.start();
            form_main->delete_photo(form_main->page_count() - 1);
            v.push_back(ms(t));
        }
        return median(v);
    };
    const int pages_before_removal = form_main->page_count();
    const double remove_big = remove_last_ms(9);
    form_main->DEL_ALLClick();
    QCoreApplication::processEvents();
    // A small set, for the costs of the first photos.
    QStringList few;
    for (int i = 0; i < 10; ++i)
        few << big[i % big.size()];
    drop(few);
    switch_to(0);
    photo_cache::wait_for_worker();
    std::vector<double> next_small;
    for (int k = 0; k < 4; ++k) {
        switch_to(2 * k);
        photo_cache::wait_for_worker();
        next_small.push_back(switch_to(2 * k + 1));
    }
    const double remove_small = remove_last_ms(9);

    const double d24 = median(full24), d12 = median(full12);
    std::printf("\n%-58s %12s %12s\n", "measure", "measured", "target");
    std::printf("%-58s %12d %12s\n", "24 MP photos accepted in one drop (of the ones dropped)", r24.accepted,
                qPrintable(QString::number(count)));
    std::printf("%-58s %12.0f %12s\n", "resident MB after the drop", r24.mb_after, "< 1400");
    std::printf("%-58s %12.2f %12s\n", "resident MB added per photo (all)", added / std::max(1, r24.accepted), "");
    std::printf("%-58s %12.1f %12s\n", "  of which previews held, MB (budget 256)", preview_mb, "<= 256");
    std::printf("%-58s %12.1f %12s\n", "  of which thumbnails, MB", thumbs_mb, "");
    std::printf("%-58s %12.2f %12s\n", "resident MB per photo beyond the previews", per_photo_beyond, "<= 2");
    std::printf("%-58s %12.1f %12s\n", "24 MP full decode (QImageReader), ms", d24, "");
    std::printf("%-58s %12.1f %12s\n", "24 MP intake per photo, ms", r24.ms_per_photo, "");
    std::printf("%-58s %12.2f %12s\n", "24 MP intake / full decode", r24.ms_per_photo / d24, "<= 0.8");
    std::printf("%-58s %12.1f %12s\n", "12 MP full decode, ms", d12, "");
    std::printf("%-58s %12.1f %12s\n", "12 MP intake per photo, ms", r12.ms_per_photo, "");
    std::printf("%-58s %12.2f %12s\n", "12 MP intake / full decode", r12.ms_per_photo / d12, "<= 0.8");
    std::printf("%-58s %12.1f %12s\n", "intake of photos 2-11, ms each", first10, "");
    std::printf("%-58s %12.1f %12s\n", "intake of the last 10 photos, ms each", last10, "");
    std::printf("%-58s %12.2f %12s\n", "last / first (growth with the set)", first10 > 0 ? last10 / first10 : 0, "<= 1");
    std::printf("%-58s %12.1f %12s\n", "switch to the next photo, ms (median)", median(next_ms), "< 20");
    std::printf("%-58s %12.1f %12s\n", "  the same in a set of 10 photos, ms (median)", median(next_small), "");
    std::printf("%-58s %12.1f %12s\n", "switch to a far photo, ms (median)", median(far_ms), "");
    std::printf("%-58s %12.1f %12s\n", "reduced decode of that file, ms (median)", median(far_reduced_ms), "");
    std::printf("%-58s %12.1f %12s\n", "24 MP reduced decode (1500x1000, DCT), ms", median(reduced24), "");
    std::printf("%-58s %12.2f %12s\n", "far switch / reduced decode",
                median(far_reduced_ms) > 0 ? median(far_ms) / median(far_reduced_ms) : 0, "<= 1.2");
    std::printf("%-58s %12.1f %12s\n", "crop of one photo (do_crop + all it repaints), ms (median)", median(crop_ms), "<= 15");
    std::printf("%-58s %12.1f %12s\n", "crop, worst, ms", crop_ms.empty() ? 0 : *std::max_element(crop_ms.begin(), crop_ms.end()), "");
    std::printf("%-58s %12.2f %12s\n",
                qPrintable(QStringLiteral("removing the last photo of %1, ms (median)").arg(pages_before_removal)),
                remove_big, "");
    std::printf("%-58s %12.2f %12s\n", "removing the last photo of 10 or fewer, ms (median)", remove_small, "");
    std::printf("\n%-58s %12s %12s\n", "every photo a keystroke away (set of 300)", "measured", "target");
    std::printf("%-58s %5.1f /%5.1f %12s\n", "next photo, no pause, automatic frame: median / worst, ms", median(run_faces),
                worst(run_faces), "< 20 / < 50");
    std::printf("%-58s %5.1f /%5.1f %12s\n", "  the same, a moment on each photo: median / worst, ms",
                median(run_faces_paused), worst(run_faces_paused), "");
    std::printf("%-58s %5.1f /%5.1f %12s\n", "next photo, no pause, frame by hand: median / worst, ms", median(run_plain),
                worst(run_plain), "< 20 / < 50");
    std::printf("%-58s %12.1f %12s\n", "photo far away, nothing decoded ahead, ms (median)", median(far_now), "< 20");
    std::printf("%-58s %12.1f %12s\n", "  the same, worst, ms", worst(far_now), "");
    std::printf("%-58s %5.1f /%5.1f %12s\n", "crop (Enter until idle), automatic frame: median / worst, ms",
                median(enter_crop), worst(enter_crop), "<= 12 / 30");
    std::printf("%-58s %5.1f /%5.1f %12s\n", "  crop and move on to the next: median / worst, ms", median(enter_crop_next),
                worst(enter_crop_next), "");
    std::printf("%-58s %12d %12s\n", "source files decoded for the screen in these runs", sources_in_runs, "0");
    std::printf("%-58s %12d %12d\n", "photos with a compact preview", compact_count, r24.accepted);
    std::printf("%-58s %12.3f %12s\n", "compact preview, MB per photo", compact_count ? compact_total_mb / compact_count : 0,
                "<= 0.5");
    std::printf("%-58s %12.1f %12s\n", "compact previews together, MB", compact_total_mb, "< 150");
    std::printf("%-58s %12.1f %12s\n", "compact preview decode, ms (median)", med(&CompactQuality::decode_ms), "");
    std::printf("%-58s %12.1f %12s\n", "PSNR, compact against the preview reduced to the screen, dB",
                med(&CompactQuality::psnr_kept), "");
    std::printf("%-58s %12.1f %12s\n", "PSNR, compact against the DCT-scaled preview (its size), dB",
                med(&CompactQuality::psnr_preview), "");
    std::printf("messages: %lld\n", (long long)messages.size());
    for (const QString& m : messages.mid(0, 3))
        std::printf("  %s\n", qPrintable(m));

    destroy_forms();
    return 0;
}
