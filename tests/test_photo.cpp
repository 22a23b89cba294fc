// A photo held as its private copy plus edits: exact crops and turns, undo, the copy surviving
// the original, previews and the caches' bounds.
#include "controls.h"
#include "forms.h"
#include "image_file.h"
#include "order_journal.h"
#include "photo.h"
#include "preview_store.h"
#include "run_folder.h"
#include "run_progress.h"
#include "test_support.h"
#include "unit_thumb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QToolButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <QPainter>
#include <QtTest>

#include <exiv2/exiv2.hpp>

namespace {
// Noise over gradients: every pixel differs from its neighbours, so any off-by-one shows.
QImage noisy(int w, int h, quint32 seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb((x * 255 / w + rng.bounded(60)) & 255, (y * 255 / h + rng.bounded(60)) & 255,
                           rng.bounded(256));
    }
    return img;
}

QString save_fixture(const QString& path, const QImage& img)
{
    QString error;
    if (!image_file::save(path, img, ImageMeta{}, &error))
        qFatal("cannot write %s: %s", qPrintable(path), qPrintable(error));
    return path;
}

void set_orientation(const QString& path, int orientation)
{
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    image->exifData()["Exif.Image.Orientation"] = uint16_t(orientation);
    image->writeMetadata();
}

QImage turned(const QImage& img, int quarters)
{
    quarters = ((quarters % 4) + 4) % 4;
    QImage out = img;
    for (int i = 0; i < quarters; ++i) // one exact counter-clockwise quarter at a time
        out = out.transformed(QTransform().rotate(-90));
    return out;
}

// Light falling across the frame with fine sensor noise, as a camera's picture reduced to a screen.
QImage camera_like(int w, int h, quint32 seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = rng.bounded(9) - 4;
            line[x] = qRgb(std::clamp(40 + x * 180 / w + n, 0, 255), std::clamp(200 - y * 150 / h + n, 0, 255),
                           std::clamp(90 + int(60 * std::sin(x * 0.02 + y * 0.01)) + n, 0, 255));
        }
    }
    return img;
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

std::shared_ptr<Photo> open_photo(const QString& path)
{
    PhotoSource s = read_photo_source(path, run_folder::path(), photo_cache::preview_box());
    return make_photo(std::move(s));
}
} // namespace

class TestPhoto : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString jpeg_, png_, rotated_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        run_folder::set_base(dir_.filePath("runs"));
        photo_cache::set_preview_box(QSize(320, 240));
        jpeg_ = save_fixture(dir_.filePath("noisy.jpg"), noisy(601, 403, 7));
        png_ = save_fixture(dir_.filePath("noisy.png"), noisy(517, 389, 11));
        rotated_ = save_fixture(dir_.filePath("orient6.jpg"), noisy(480, 322, 5));
        set_orientation(rotated_, 6);
    }

    void geometry_data();
    void geometry();
    void edits_exact_data();
    void edits_exact();
    void preview_follows_orientation();
    void copy_survives_original();
    void copy_refused_names_file();
    void undo_restores_code_and_thumbnail();
    void caches_stay_bounded();
    void neighbours_decoded_ahead();
    void compact_preview_data();
    void compact_preview();
    void switches_never_decode_the_source();
    void prefetch_follows_the_travel();
};

void TestPhoto::geometry_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<int>("quarters");
    QTest::addColumn<QRect>("turned_rect");
    QTest::addColumn<QRect>("source_rect");
    // 10 x 4 turned a quarter counter-clockwise is 4 x 10; its top row is the source's right column.
    QTest::newRow("no turn") << QSize(10, 4) << 0 << QRect(2, 1, 3, 2) << QRect(2, 1, 3, 2);
    QTest::newRow("quarter, top row") << QSize(10, 4) << 1 << QRect(0, 0, 4, 1) << QRect(9, 0, 1, 4);
    QTest::newRow("quarter, bottom row") << QSize(10, 4) << 1 << QRect(0, 9, 4, 1) << QRect(0, 0, 1, 4);
    QTest::newRow("half, top-left pixel") << QSize(10, 4) << 2 << QRect(0, 0, 1, 1) << QRect(9, 3, 1, 1);
    QTest::newRow("three quarters, top row") << QSize(10, 4) << 3 << QRect(0, 0, 4, 1) << QRect(0, 0, 1, 4);
}

void TestPhoto::geometry()
{
    QFETCH(QSize, source);
    QFETCH(int, quarters);
    QFETCH(QRect, turned_rect);
    QFETCH(QRect, source_rect);
    QCOMPARE(unturned_rect(turned_rect, turned_size(source, quarters), quarters), source_rect);
    // The same pixels, checked on a picture: each pixel carries its own position.
    QImage img(source, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            img.setPixel(x, y, qRgb(x, y, 0));
    QCOMPARE(turned(img.copy(source_rect), quarters), turned(img, quarters).copy(turned_rect));
}

void TestPhoto::edits_exact_data()
{
    QTest::addColumn<int>("fixture"); // 0 JPEG, 1 PNG, 2 JPEG with EXIF orientation 6
    QTest::addColumn<QString>("steps"); // "c x y w h" crops (in the picture as it then is), "t q" turns
    QTest::newRow("one crop") << 0 << "c 13 7 200 150";
    QTest::newRow("crop at the far corner") << 0 << "c 400 250 201 153";
    QTest::newRow("turn then crop") << 0 << "t 1;c 5 100 300 211";
    QTest::newRow("crop, turn, re-crop") << 0 << "c 31 17 500 333;t 1;c 3 9 200 101;t 3";
    QTest::newRow("half turn and crops") << 1 << "t 2;c 1 1 400 300;c 50 60 77 55;t 1";
    QTest::newRow("four quarters") << 1 << "t 1;t 1;t 1;t 1";
    QTest::newRow("crops only") << 1 << "c 10 10 400 300;c 10 10 300 200;c 1 2 3 4";
    QTest::newRow("orientation, crops, turns") << 2 << "c 20 30 200 300;t 3;c 7 11 120 90;t 2;c 0 0 50 40";
    QTest::newRow("one-pixel crop") << 2 << "t 1;c 100 50 1 1";
    // "p x y w h": white paper, reaching beyond the picture where x, y are negative.
    QTest::newRow("pad") << 0 << "p -20 -7 700 500";
    QTest::newRow("crop, pad, turn") << 0 << "c 13 7 200 150;p -11 0 222 150;t 1";
    QTest::newRow("orientation, pad, crop into the paper") << 2 << "p 0 -30 322 540;t 3;c 10 5 300 200";
    QTest::newRow("pad cutting the picture, pad again") << 1 << "p 100 -10 300 400;p -40 0 400 420";
}

void TestPhoto::edits_exact()
{
    QFETCH(int, fixture);
    QFETCH(QString, steps);
    const QString path = fixture == 0 ? jpeg_ : fixture == 1 ? png_ : rotated_;
    QImage expected;
    ImageMeta meta;
    QVERIFY(image_file::load(path, expected, meta));
    const QImage original = expected;

    ImageView view;
    view.resize(300, 200);
    view.set_photo(open_photo(path));
    QVERIFY(view.photo());
    QCOMPARE(view.image_size(), expected.size());
    int edits = 0;
    for (const QString& step : steps.split(';')) {
        const QStringList f = step.split(' ');
        if (f[0] == "t") {
            const int q = f[1].toInt();
            view.Rotate(90.0 * q);
            expected = turned(expected, q);
        } else if (f[0] == "p") {
            const QRect canvas(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt());
            QVERIFY(view.PadTo(canvas));
            QImage paper(canvas.size(), expected.format());
            paper.fill(Qt::white);
            QPainter painter(&paper);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(-canvas.topLeft(), expected);
            painter.end();
            expected = paper;
        } else {
            view.select(QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt()));
            const QRect sel = view.selection();
            QVERIFY(!sel.isEmpty());
            view.CropSel();
            expected = expected.copy(sel);
        }
        ++edits;
        QCOMPARE(view.image_size(), expected.size());
    }
    QCOMPARE(view.image(), expected);

    // Rendered on another thread from a snapshot, the same pixels.
    const Photo::Snapshot snap = view.photo()->snapshot();
    QString error;
    const QImage elsewhere = QtConcurrent::run([snap, &error] { return Photo::render(snap, &error); }).result();
    QCOMPARE(elsewhere, expected);

    // The preview shows the same part of the picture, in the same shape.
    const QImage preview = view.screen_picture();
    QVERIFY(!preview.isNull());
    QVERIFY(preview.width() <= expected.width() && preview.height() <= expected.height());
    const double a = double(preview.width()) / preview.height(), b = double(expected.width()) / expected.height();
    QVERIFY2(std::abs(a - b) / b < 0.25 || preview.width() < 4 || preview.height() < 4, "preview shape");

    for (int i = 0; i < edits; ++i)
        QVERIFY(view.undo_edit());
    QVERIFY(!view.undo_edit());
    QCOMPARE(view.image(), original);
}

void TestPhoto::preview_follows_orientation()
{
    const PhotoSource s = read_photo_source(rotated_, run_folder::path(), QSize(100, 100));
    QVERIFY(s.error.isEmpty());
    QCOMPARE(s.full_size, QSize(322, 480)); // stored 480 x 322, orientation 6
    // A whole DCT step: at least nine tenths of the fitting size, less than twice it.
    QVERIFY2(s.preview.height() >= 90 && s.preview.height() < 200, qPrintable(QString::number(s.preview.height())));
    QVERIFY(s.preview.height() > s.preview.width());
    discard_photo_source(s);
}

void TestPhoto::copy_survives_original()
{
    ScriptedDialogs scripted;
    create_forms();
    const QString original = dir_.filePath("card.jpg");
    QVERIFY(QFile::copy(jpeg_, original));
    QImage before;
    ImageMeta meta;
    QVERIFY(image_file::load(original, before, meta));

    const QString copies = run_folder::path();
    // The private copies, without the order journal kept beside them.
    const auto copies_held = [&] {
        form_main->flush_journal(); // no journal half-written beside them either
        QStringList files = QDir(copies).entryList(QDir::Files);
        files.removeAll(order_journal::file_name());
        return files.size();
    };
    const qsizetype copies_before = copies_held();
    form_main->WMDropFiles({original});
    QCOMPARE(form_main->page_count(), 1);
    QVERIFY(scripted.messages.isEmpty());
    QCOMPARE(copies_held(), copies_before + 1);

    // The card is pulled, then another picture turns up under the same name.
    QVERIFY(QFile::remove(original));
    QVERIFY(form_main->page(0)->view()->image() == before); // may be held: render again below
    save_fixture(original, noisy(601, 403, 99));
    ImageView other; // renders of two other photos push the held picture out
    other.set_photo(open_photo(png_));
    (void)other.image();
    ImageView third;
    third.set_photo(open_photo(png_));
    (void)third.image();
    QCOMPARE(form_main->page(0)->view()->image(), before);
    QString error;
    QCOMPARE(form_main->page(0)->full_picture_source()(&error), before);

    // The copies go with the program.
    destroy_forms();
    QVERIFY(!QDir(copies).exists());
}

void TestPhoto::copy_refused_names_file()
{
    ScriptedDialogs scripted;
    create_forms();
    run_folder::remove();
    run_folder::set_base(QStringLiteral("/proc/no-such-place/runs")); // no folder can be made there
    // The drop's progress shows in the status bar while it runs.
    QList<int> totals;
    dialogs().message = [&](const QString& text) {
        scripted.messages << text;
        totals << (form_main->run_progress->running() ? form_main->run_progress->total() : -1);
    };
    form_main->WMDropFiles({jpeg_, png_});
    QCOMPARE(totals, QList<int>({2, 2}));
    QVERIFY(!form_main->run_progress->running());
    run_folder::set_base(dir_.filePath("runs"));
    QCOMPARE(form_main->page_count(), 0);
    QCOMPARE(scripted.messages.size(), 2); // the drop went on with the second file
    QVERIFY(scripted.messages[0].contains("noisy.jpg"));
    QVERIFY(scripted.messages[0].contains(QStringLiteral("скопировать")));
    QVERIFY(scripted.messages[1].contains("noisy.png"));
    QCOMPARE(form_main->info_panel->text(), Tform_main::drop_hint);
    destroy_forms();
}

void TestPhoto::undo_restores_code_and_thumbnail()
{
    ScriptedDialogs scripted;
    create_forms();
    form_main->show();
    form_main->WMDropFiles({jpeg_, png_});
    QCOMPARE(form_main->page_count(), 2);
    form_main->set_current_page(0);
    PhotoPage* p = form_main->page(0);
    ImageView* v = p->view();
    const QImage original = v->image();
    const QImage thumb_before = form_thumb->thumb_for(0)->picture;
    const QString status_before = form_main->status_text();

    form_main->maket_3_check->click();
    v->select(QRect(10, 10, 300, 300));
    QVERIFY(v->Selected());
    form_main->do_crop();
    QCOMPARE(p->tag(), 3);
    QCOMPARE(form_main->processed_count(), 1);
    form_main->bbb_rotate_lClick();
    QVERIFY(v->image_size() != original.size());

    // Ctrl+Z as the operator presses it: the turn goes, then the crop with its format code.
    form_main->activateWindow();
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != form_main)
        target = form_main;
    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(v->photo()->edits().size(), 1);
    QCOMPARE(p->tag(), 3);
    form_main->undo_last_edit();
    QCOMPARE(p->tag(), 0);
    QCOMPARE(form_main->processed_count(), 0);
    QCOMPARE(v->image(), original);
    QCOMPARE(form_thumb->thumb_for(0)->picture, thumb_before);
    QCOMPARE(form_main->status_text(), status_before);
    // Nothing left: Ctrl+Z and a plain Z change nothing.
    form_main->undo_last_edit();
    QTest::keyClick(target, Qt::Key_Z);
    QCOMPARE(form_main->page_count(), 2);
    QCOMPARE(v->image(), original);
    destroy_forms();
}

void TestPhoto::caches_stay_bounded()
{
    // Previews of 2000 x 2000 cost 16 MB each: 24 of them are more than the budget.
    photo_cache::set_preview_box(QSize(2000, 2000));
    const QString big = save_fixture(dir_.filePath("big.png"), noisy(2000, 2000, 3));
    std::vector<std::shared_ptr<Photo>> photos;
    for (int i = 0; i < 24; ++i) {
        photos.push_back(open_photo(big));
        QVERIFY(photos.back());
        QVERIFY(photo_cache::preview_bytes() <= photo_cache::preview_budget);
    }
    QVERIFY(photo_cache::previews_held() < 24);
    QVERIFY(photos.back()->preview_held());
    QVERIFY(!photos.front()->preview_held());
    // An evicted preview comes back, decoded again, the same.
    const QImage again = photos.front()->screen_picture();
    QCOMPARE(again, photos.back()->screen_picture());
    photos.front()->prefetch();
    photos[1]->prefetch();
    photo_cache::wait_for_worker();
    QVERIFY(photos[1]->preview_held());
    QVERIFY(photo_cache::preview_bytes() <= photo_cache::preview_budget);

    for (int i = 0; i < 4; ++i)
        QVERIFY(!photos[size_t(i)]->full().isNull());
    QCOMPARE(photo_cache::full_held(), photo_cache::full_pictures);
    photos.clear();
    QCOMPARE(photo_cache::previews_held(), 0);
    QCOMPARE(photo_cache::full_held(), 0);
    photo_cache::set_preview_box(QSize(320, 240));
}

void TestPhoto::neighbours_decoded_ahead()
{
    // 16 MB previews: a drop of 20 leaves the first ones evicted.
    photo_cache::set_preview_box(QSize(2000, 2000));
    const QString big = dir_.filePath("big.png");
    QVERIFY(QFileInfo::exists(big));
    ScriptedDialogs scripted;
    create_forms();
    // Sanitizer builds reserve shadow memory: the intake guard must not see it.
    form_main->memory_probe = [] { return quint64(100) << 20; };
    QStringList files;
    for (int i = 0; i < 20; ++i)
        files << big;
    form_main->WMDropFiles(files);
    QCOMPARE(form_main->page_count(), 20);
    QVERIFY(scripted.messages.isEmpty());
    // The operator goes to the last photo; the first ones' previews give way.
    form_main->SPages->setCurrentIndex(19);
    for (int i = 3; i < 19; ++i)
        (void)form_main->page(i)->view()->photo()->screen_picture();
    photo_cache::wait_for_worker();
    QVERIFY(!form_main->page(1)->view()->photo()->preview_held());
    QVERIFY(!form_main->page(2)->view()->photo()->preview_held());

    // The operator picks the first tab: its neighbour is decoded on the worker meanwhile.
    form_main->SPages->setCurrentIndex(0);
    photo_cache::wait_for_worker();
    QVERIFY(form_main->page(1)->view()->photo()->preview_held());
    QVERIFY(photo_cache::preview_bytes() <= photo_cache::preview_budget);
    destroy_forms();
    photo_cache::set_preview_box(QSize(320, 240));
}

void TestPhoto::compact_preview_data()
{
    QTest::addColumn<QImage>("preview");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("kept");
    QTest::addColumn<double>("min_psnr");
    QTest::addColumn<int>("max_bytes");
    // A DCT-scaled preview is up to twice the screen: it is kept at the size the screen shows.
    QTest::newRow("twice the screen") << camera_like(3000, 2000, 1) << QSize(1920, 1080) << QSize(1620, 1080) << 40.0
                                      << 512 * 1024;
    QTest::newRow("upright, fits by height") << camera_like(1000, 1500, 2) << QSize(1920, 1080) << QSize(720, 1080)
                                             << 40.0 << 512 * 1024;
    QTest::newRow("smaller than the screen: kept as is") << camera_like(640, 480, 3) << QSize(1920, 1080)
                                                         << QSize(640, 480) << 40.0 << 256 * 1024;
    QImage gray = camera_like(800, 600, 4).convertToFormat(QImage::Format_Grayscale8);
    QTest::newRow("grey") << gray << QSize(1920, 1080) << QSize(800, 600) << 40.0 << 256 * 1024;
    QTest::newRow("one pixel") << camera_like(1, 1, 5) << QSize(1920, 1080) << QSize(1, 1) << 35.0 << 4096;
}

void TestPhoto::compact_preview()
{
    QFETCH(QImage, preview);
    QFETCH(QSize, box);
    QFETCH(QSize, kept);
    QFETCH(double, min_psnr);
    QFETCH(int, max_bytes);
    const QByteArray bytes = compact_preview::encode(preview, box);
    QVERIFY(!bytes.isEmpty());
    QVERIFY2(bytes.size() <= max_bytes, qPrintable(QString::number(bytes.size())));
    const QImage back = compact_preview::decode(bytes);
    QCOMPARE(back.size(), kept);
    QCOMPARE(back.isGrayscale(), preview.isGrayscale());
    const QImage reference = compact_preview::reduced(preview, box);
    QCOMPARE(reference.size(), kept);
    const double db = psnr(back, reference);
    QVERIFY2(db >= min_psnr, qPrintable(QStringLiteral("PSNR %1 dB").arg(db)));
    // Not a picture of ours: refused, nothing made up.
    QVERIFY(compact_preview::decode(bytes.left(bytes.size() / 2)).isNull());
    QVERIFY(compact_preview::decode(QByteArray("not a picture")).isNull());
    QVERIFY(compact_preview::encode(QImage(), box).isEmpty());
}

void TestPhoto::switches_never_decode_the_source()
{
    // 16 MB previews: 20 of them are more than the raw budget, so most pages lose their pixels.
    photo_cache::set_preview_box(QSize(2000, 2000));
    const QString big = save_fixture(dir_.filePath("camera.png"), camera_like(2000, 2000, 9));
    ScriptedDialogs scripted;
    create_forms();
    form_main->memory_probe = [] { return quint64(100) << 20; };
    QStringList files;
    for (int i = 0; i < 20; ++i)
        files << big;
    form_main->WMDropFiles(files);
    QCOMPARE(form_main->page_count(), 20);
    photo_cache::wait_for_worker();
    QCOMPARE(photo_cache::compact_held(), 20);
    const qint64 shown_bytes = form_main->page(19)->view()->photo()->screen_picture().sizeInBytes();
    QVERIFY(photo_cache::previews_held() < 20);
    QVERIFY(photo_cache::compact_bytes() * 8 < 20 * shown_bytes);
    const QImage shown = form_main->page(19)->view()->photo()->screen_picture();

    const int decodes = photo_cache::source_decodes();
    // Forward without a pause, then far jumps both ways, then back: every page shows its photo.
    QList<int> route;
    for (int i = 0; i < 20; ++i)
        route << i;
    route << 17 << 2 << 11 << 0 << 19 << 18 << 17;
    for (int i : route) {
        form_main->SPages->setCurrentIndex(i);
        const QImage picture = form_main->page(i)->view()->photo()->screen_picture();
        QVERIFY(!picture.isNull());
        // The same file on every page: the same pixels, whether held or decoded again.
        QCOMPARE(picture, shown);
    }
    photo_cache::wait_for_worker();
    QCOMPARE(photo_cache::source_decodes(), decodes);
    QVERIFY(photo_cache::preview_bytes() <= photo_cache::preview_budget);
    QVERIFY(scripted.messages.isEmpty());
    destroy_forms();
    QCOMPARE(photo_cache::compact_held(), 0);
    QCOMPARE(photo_cache::compact_bytes(), 0);
    photo_cache::set_preview_box(QSize(320, 240));
}

void TestPhoto::prefetch_follows_the_travel()
{
    ScriptedDialogs scripted;
    create_forms();
    form_main->memory_probe = [] { return quint64(100) << 20; };
    QStringList files;
    for (int i = 0; i < 20; ++i)
        files << jpeg_;
    form_main->WMDropFiles(files);
    QCOMPARE(form_main->page_count(), 20);
    auto held = [](int i) { return form_main->page(i)->view()->photo()->preview_held(); };
    form_main->SPages->setCurrentIndex(15);
    photo_cache::wait_for_worker();
    photo_cache::release_previews();
    QCOMPARE(photo_cache::previews_held(), 1);
    const int decodes = photo_cache::source_decodes();

    // Backward: the photos behind are made ready, not those two ahead.
    form_main->SPages->setCurrentIndex(9);
    photo_cache::wait_for_worker();
    for (int i : {8, 7, 6})
        QVERIFY2(held(i), qPrintable(QString::number(i)));
    QVERIFY(!held(11));
    QVERIFY(!held(12));
    // Turning forward again: the photos ahead.
    form_main->SPages->setCurrentIndex(10);
    photo_cache::wait_for_worker();
    for (int i : {11, 12, 13})
        QVERIFY2(held(i), qPrintable(QString::number(i)));
    QCOMPARE(photo_cache::source_decodes(), decodes);
    destroy_forms();
}

QTEST_MAIN(TestPhoto)
#include "test_photo.moc"
