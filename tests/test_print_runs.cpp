// Composition, export and Save all as background runs: the same pixels and files as the
// one-photo-at-a-time way (kept below as the reference), sheets kept on disk and read back,
// a photo that cannot be read, and the stop button.
#include "caption.h"
#include "controls.h"
#include "forms.h"
#include "formats.h"
#include "image_file.h"
#include "image_view.h"
#include "print_job.h"
#include "print_runs.h"
#include "run_folder.h"
#include "run_progress.h"
#include "sheet_slots.h"
#include "stamp.h"
#include "test_support.h"
#include "unit_layout.h"
#include "unit_main.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QColorSpace>
#include <QtTest>

#include <optional>

namespace {
constexpr quint64 MB = 1024 * 1024;

// Detail everywhere, so a wrong scale, turn or offset shows in the pixels.
QImage noisy(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    quint32 state = 2166136261u ^ quint32(seed * 7919);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = qRgb((x * 255 / w + (state >> 24)) & 255, (y * 255 / h + (state >> 16)) & 255,
                           (seed * 50 + (state >> 8)) & 255);
        }
    }
    return img;
}

struct OrderPhoto {
    QString caption;
    int code;
    QImage image;
};

// count photos of one format, captioned p0.jpg, p1.jpg ... with the given date part.
QList<OrderPhoto> numbered_photos(int count, int code, QSize size, int seed, const QString& date = QStringLiteral("<>"))
{
    QList<OrderPhoto> photos;
    for (int i = 0; i < count; ++i)
        photos << OrderPhoto{QStringLiteral("p%1.jpg %2").arg(i).arg(date), code,
                             noisy(size.width(), size.height(), seed + i)};
    return photos;
}

void add_pages(const QList<OrderPhoto>& photos)
{
    for (const OrderPhoto& p : photos)
        add_photo_page(p.caption, p.code, p.image);
}

// Every sheet the sheets window holds, as it is shown at the end of a composition.
QList<QImage> sheets_shown()
{
    QList<QImage> shown;
    for (int i = 0; i < form_layout->sheet_count(); ++i)
        shown << form_layout->sheet_view(i)->image();
    return shown;
}

// Composes, and gives the sheets as the window showed them.
QList<QImage> compose(ScriptedDialogs& script)
{
    QList<QImage> shown;
    script.on_modal = [&](QWidget*) { shown = sheets_shown(); };
    form_main->SpeedButton5Click();
    return shown;
}

// The way a run worked before it went to the background: one working image, resized, stamped,
// turned, painted on a sheet made from the template, one photo after the other.
QImage reference_print(const QImage& photo, int code, const QString& caption, const std::optional<StampSettings>& s)
{
    ImageView work;
    work.set_image(photo);
    const QSize size = print_size_for(photo.size(), code);
    if (size != photo.size())
        work.Resample(size.width(), size.height());
    const QString text = stamp_text(caption);
    if (s && !text.isEmpty())
        work.edit_image([&](QImage& print) { draw_stamp(print, text, *s); });
    return work.image();
}

QList<QImage> reference_sheets(const QList<OrderPhoto>& photos, const std::optional<StampSettings>& s)
{
    QList<QImage> sheets;
    for (int code = 1; code <= format_count; ++code) {
        int placed = 0;
        for (const OrderPhoto& p : photos) {
            if (p.code != code)
                continue;
            if (placed == 0) {
                QImage tpl;
                ImageMeta meta;
                if (!image_file::load(QCoreApplication::applicationDirPath() + format_row(code)->template_file, tpl, meta))
                    return {};
                sheets << tpl.convertToFormat(QImage::Format_RGB32);
            }
            ImageView work;
            work.set_image(reference_print(p.image, code, p.caption, s));
            const SheetSlot slot = sheet_slots(code)[placed];
            if (needs_turn(work.image().size(), slot.portrait))
                work.Rotate(90);
            QPainter painter(&sheets.last());
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(slot.origin, work.image());
            placed = (placed + 1) % format_row(code)->capacity;
        }
    }
    return sheets;
}

StampSettings bordered_stamp()
{
    StampSettings s;
    s.mm_x = 5;
    s.mm_y = 4;
    s.cell_height = 60;
    s.font_color = QColor(250, 240, 20);
    s.border_color = QColor(10, 10, 120);
    s.bold = true;
    s.border = true;
    s.mm_border = 3;
    return s;
}

void set_stamp_controls(const std::optional<StampSettings>& s)
{
    form_main->if_comment->setChecked(s.has_value());
    if (!s)
        return;
    form_main->mm_x->setValue(s->mm_x);
    form_main->mm_y->setValue(s->mm_y);
    form_main->font_size_ed->setValue(s->cell_height);
    form_main->color_font->set_color(s->font_color);
    form_main->color_border->set_color(s->border_color);
    form_main->if_bold->setChecked(s->bold);
    form_main->if_italic->setChecked(s->italic);
    form_main->if_underline->setChecked(s->underline);
    form_main->if_border->setChecked(s->border);
    form_main->mm_border->setValue(s->mm_border);
}

QStringList files_in(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// A source that fails for the pages whose caption starts with "bad".
void fail_bad_pages()
{
    picture_source_of() = [](const PhotoPage* p, int) -> PictureSource {
        if (p->caption().startsWith(QLatin1String("bad")))
            return [](QString* error) {
                *error = QStringLiteral("ошибка чтения диска");
                return QImage();
            };
        return p->full_picture_source();
    };
}
} // namespace

class TestPrintRuns : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(runs_.isValid());
        run_folder::set_base(runs_.path());
        create_forms();
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }
    void cleanupTestCase()
    {
        destroy_forms();
        run_folder::remove();
    }
    void init()
    {
        remove_all_photo_pages();
        picture_source_of() = [](const PhotoPage* p, int) { return p->full_picture_source(); };
        form_main->current_only->setChecked(false);
        set_stamp_controls(std::nullopt);
        form_main->memory_probe = [] { return quint64(300) * MB; };
    }

    void sheets_are_pixel_identical_data();
    void sheets_are_pixel_identical();
    void sheets_are_plans_until_they_leave();
    void unreadable_photo_is_named_when_its_sheet_is_made();
    void memory_abort_keeps_the_open_sheet();
    void export_is_identical_to_one_by_one();
    void stopped_export_keeps_written_files();
    void save_all_makes_the_sheets_and_stops();
    void look();

private:
    QTemporaryDir runs_;
};

void TestPrintRuns::sheets_are_pixel_identical_data()
{
    QTest::addColumn<bool>("stamped");
    QTest::newRow("no stamp") << false;
    QTest::newRow("bordered bold stamp") << true;
}

// Every format, landscape and portrait photos (turned and not), a square one, photos already at
// print size: the background run gives exactly the sheets of the one-by-one way.
void TestPrintRuns::sheets_are_pixel_identical()
{
    QFETCH(bool, stamped);
    const std::optional<StampSettings> s = stamped ? std::optional(bordered_stamp()) : std::nullopt;
    set_stamp_controls(s);
    const QList<OrderPhoto> photos = {
        {"a.jpg <12.05.2016>", 1, noisy(900, 630, 1)},  {"b.jpg <комментарий>", 2, noisy(600, 900, 2)},
        {"c.jpg <__.__.____>", 3, noisy(1000, 700, 3)}, {"d.jpg <01.01.2020>", 1, noisy(400, 600, 4)},
        {"e.jpg <12.05.2016>", 2, noisy(900, 600, 5)},  {"f.jpg <12.05.2016>", 2, noisy(1181, 1772, 6)},
        {"g.jpg <12.05.2016>", 4, noisy(700, 1000, 7)}, {"h.jpg <12.05.2016>", 1, noisy(500, 500, 8)},
        {"i.jpg <12.05.2016>", 2, noisy(640, 480, 9)},  {"j.jpg < x >", 0, noisy(300, 200, 10)},
        {"k.jpg <12.05.2016>", 3, noisy(700, 1000, 11)}, {"l.jpg <12.05.2016>", 1, noisy(1689, 1181, 12)},
    };
    add_pages(photos);
    const QList<QImage> expected = reference_sheets(photos, s);
    QCOMPARE(expected.size(), 5);

    ScriptedDialogs script;
    const QList<QImage> shown = compose(script);
    QCOMPARE(shown.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(shown[i].size(), expected[i].size());
        QVERIFY2(shown[i] == expected[i], qPrintable(QStringLiteral("sheet %1 differs").arg(i + 1)));
    }
    QCOMPARE(form_main->status_text(), QStringLiteral("OK"));
    QVERIFY(script.messages.isEmpty());
}

// A composed sheet is its plan: nothing is written to disk, the window shows a small picture
// drawn from the previews (the same sheet to the eye), and the full pixels, identical to the
// one-by-one way, are made when asked for, two sheets held at most.
void TestPrintRuns::sheets_are_plans_until_they_leave()
{
    // Flat colours: turned, misplaced or missing prints show in the small picture.
    QList<OrderPhoto> photos;
    for (int i = 0; i < 6; ++i)
        photos << OrderPhoto{QStringLiteral("p%1.jpg <12.05.2016>").arg(i), 1 + i % 2,
                             flat_image(i % 3 ? 300 : 420, i % 3 ? 420 : 300, QColor::fromHsv(i * 55, 220, 230))};
    set_stamp_controls(bordered_stamp());
    add_pages(photos);
    const QList<QImage> expected = reference_sheets(photos, bordered_stamp());
    const QStringList run_files = files_in(run_folder::path());

    ScriptedDialogs script;
    QSize shown_size;
    int held_at_show = -1;
    int held_after_all = -1;
    bool all_equal = true;
    double dpi = 0;
    double preview_error = 1e9;
    int sheets = 0;
    script.on_modal = [&](QWidget*) {
        held_at_show = form_layout->sheets_in_memory();
        sheets = form_layout->sheet_count();
        const QImage small = form_layout->LPages->currentWidget()->findChild<ImageView*>()->image();
        shown_size = small.size();
        // The picture shown is the sheet: mean difference per channel, both reduced to 1/20 (the
        // photos' noise averages out; a print misplaced, unturned or missing does not).
        const QSize look(124, 175);
        const QImage a = small.scaled(look, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage b = expected[0].scaled(look, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        qint64 sum = 0;
        for (int y = 0; y < look.height(); ++y)
            for (int x = 0; x < look.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
            }
        preview_error = double(sum) / (3.0 * look.width() * look.height());
        if (!qEnvironmentVariableIsEmpty("VESMARK_SHOT_DIR")) {
            small.save(qEnvironmentVariable("VESMARK_SHOT_DIR") + "/sheet_small.png");
            expected[0].scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .save(qEnvironmentVariable("VESMARK_SHOT_DIR") + "/sheet_full_reduced.png");
        }
        for (int i = 0; i < form_layout->sheet_count(); ++i) {
            const ImageView* view = form_layout->sheet_view(i);
            all_equal = all_equal && view && view->image() == expected.value(i);
        }
        held_after_all = form_layout->sheets_in_memory();
        dpi = form_layout->current_sheet_view()->meta().dpi_x;
    };
    form_main->SpeedButton5Click();
    QCOMPARE(form_layout->sheet_count(), 0); // closing discarded them
    QCOMPARE(files_in(run_folder::path()), run_files); // no sheet pixels on disk
    QCOMPARE(shown_size, QSize(827, 1169));
    QCOMPARE(sheets, 2);
    QCOMPARE(held_at_show, 0);
    QVERIFY2(preview_error < 6, qPrintable(QString::number(preview_error)));
    QVERIFY(all_equal);
    QVERIFY2(held_after_all <= 2, qPrintable(QString::number(held_after_all)));
    QCOMPARE(dpi, 300.0);
}

// A photo whose pixels cannot be had when its sheet is made: the sheets without it are
// written, the operator hears which photo (once, for the first), and the status counts what
// was not saved. No half-made sheet leaves the program.
void TestPrintRuns::unreadable_photo_is_named_when_its_sheet_is_made()
{
    fail_bad_pages();
    const QStringList captions = {"a.jpg <>", "b.jpg <>", "c.jpg <>", "d.jpg <>", "bad1.jpg <>", "bad2.jpg <>"};
    QList<OrderPhoto> photos;
    for (int i = 0; i < captions.size(); ++i) {
        photos << OrderPhoto{captions[i], 1, noisy(300, 420, 30 + i)};
        add_photo_page(photos[i].caption, photos[i].code, photos[i].image);
    }
    const QList<QImage> expected = reference_sheets(photos.mid(0, 4), std::nullopt);
    QTemporaryDir out;
    ScriptedDialogs script;
    script.save_answers = {out.filePath("s.png")};
    QString status;
    bool view_refused = false;
    script.on_modal = [&](QWidget*) {
        QCOMPARE(form_layout->sheet_count(), 2);
        form_layout->SpeedButton3Click();
        status = form_layout->StatusBar1->text();
        view_refused = form_layout->sheet_view(1) == nullptr &&
                       form_layout->sheet_error().contains(QStringLiteral("bad1.jpg"));
    };
    form_main->SpeedButton5Click();
    QCOMPARE(script.messages.size(), 1);
    QVERIFY2(script.messages[0].contains(QStringLiteral("bad1.jpg")), qPrintable(script.messages[0]));
    QVERIFY(script.messages[0].contains(QStringLiteral("ошибка чтения диска")));
    QCOMPARE(files_in(out.path()), QStringList{"s-0001.png"});
    QImage written(out.filePath("s-0001.png"));
    written.setColorSpace(QColorSpace());
    QVERIFY(written.convertToFormat(QImage::Format_RGB32) == expected[0]);
    QCOMPARE(status, QStringLiteral("Не сохранено файлов: 1 из 2"));
    QVERIFY(view_refused);
}

// The guard stops a run in the middle of a sheet: that sheet is shown with what it holds.
void TestPrintRuns::memory_abort_keeps_the_open_sheet()
{
    const QList<OrderPhoto> photos = numbered_photos(6, 1, QSize(300, 420), 50);
    add_pages(photos);
    int probes = 0;
    // The pass of format 1 visits six pages; the guard stops the run at the sixth.
    form_main->memory_probe = [&] { return ++probes >= 6 ? quint64(1700) * MB : quint64(500) * MB; };
    ScriptedDialogs script;
    QList<QImage> shown;
    int current = -1;
    script.on_modal = [&](QWidget*) {
        current = form_layout->LPages->currentIndex();
        shown = sheets_shown();
    };
    form_main->SpeedButton5Click();
    const QList<QImage> expected = reference_sheets(photos.mid(0, 5), std::nullopt);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(current, 1);
    QVERIFY(shown[0] == expected[0]);
    QVERIFY(shown[1] == expected[1]); // one photo on it, the template elsewhere
    QCOMPARE(form_main->status_text(), QStringLiteral("Компоновка прервана."));
    QVERIFY(!form_main->run_progress->running());
}

// Each exported file is byte for byte the file the one-by-one way writes.
void TestPrintRuns::export_is_identical_to_one_by_one()
{
    const std::optional<StampSettings> s = bordered_stamp();
    set_stamp_controls(s);
    QTemporaryDir out;
    const QList<OrderPhoto> photos = {{"a.jpg <12.05.2016>", 1, noisy(900, 630, 60)},
                                 {"b.jpg <12.05.2016>", 0, noisy(300, 200, 61)},
                                 {"c.jpg <комментарий>", 2, noisy(600, 900, 62)},
                                 {"d.jpg <12.05.2016>", 4, noisy(1000, 700, 63)},
                                 {"e.jpg <12.05.2016>", 3, noisy(500, 500, 64)}};
    for (const OrderPhoto& p : photos) {
        PhotoPage* page = add_photo_page(p.caption, p.code, p.image);
        page->view()->meta().has_exif = true;
        page->view()->meta().exif_datetime = QStringLiteral("2016:05:12 10:11:12");
    }
    ScriptedDialogs script;
    script.save_answers = {out.filePath("order.jpg")};
    form_main->SpeedButton7Click();
    QVERIFY(script.messages.isEmpty());
    QCOMPARE(form_main->status_text(), QStringLiteral("OK"));
    QTemporaryDir ref;
    QStringList expected_names;
    for (int i = 0; i < photos.size(); ++i) {
        const PrintFormat* f = format_row(photos[i].code);
        if (!f)
            continue;
        const QString name = QStringLiteral("order%1-%2.jpg").arg(f->export_label).arg(i + 1, 4, 10, QLatin1Char('0'));
        expected_names << name;
        ImageMeta meta;
        meta.has_exif = true;
        meta.exif_datetime = meta.exif_datetime_original = QStringLiteral("2016:05:12 10:11:12");
        meta.dpi_x = meta.dpi_y = 300;
        QVERIFY(image_file::save(ref.filePath(name), reference_print(photos[i].image, photos[i].code, photos[i].caption, s), meta));
        QFile a(out.filePath(name)), b(ref.filePath(name));
        QVERIFY2(a.open(QIODevice::ReadOnly), qPrintable(name));
        QVERIFY(b.open(QIODevice::ReadOnly));
        QVERIFY2(a.readAll() == b.readAll(), qPrintable(name));
    }
    expected_names.sort();
    QCOMPARE(files_in(out.path()), expected_names);
}

// Stopped at the message about an unreadable photo: the files written stay whole, the status
// counts them, nothing further is written.
void TestPrintRuns::stopped_export_keeps_written_files()
{
    fail_bad_pages();
    QTemporaryDir out;
    for (int i = 0; i < 8; ++i)
        add_photo_page(i == 1 ? QStringLiteral("bad.jpg <>") : QStringLiteral("p%1.jpg <>").arg(i), 1,
                       noisy(300, 210, 70 + i));
    ScriptedDialogs script;
    script.save_answers = {out.filePath("x.png")};
    dialogs().message = [&](const QString& text) {
        script.messages << text;
        form_main->run_progress->cancel_button()->click();
    };
    form_main->SpeedButton7Click();
    QCOMPARE(script.messages.size(), 1);
    QVERIFY(script.messages[0].contains(QStringLiteral("x[143x100]-0002.png")));
    const QStringList written = files_in(out.path());
    QVERIFY(written.contains(QStringLiteral("x[143x100]-0001.png")));
    QVERIFY2(written.size() < 7, qPrintable(written.join(',')));
    for (const QString& f : written)
        QVERIFY2(!QImage(out.filePath(f)).isNull(), qPrintable(f));
    QCOMPARE(form_main->status_text(), QStringLiteral("Сохранение фотографий прервано: сохранено файлов %1 из 8. "
                                                      "Не сохранено файлов: 1.")
                                           .arg(written.size()));
    QVERIFY(!form_main->run_progress->running());
}

// Save all makes the sheets from their plans (same pixels as composed); stopping it keeps what was
// written and says so.
void TestPrintRuns::save_all_makes_the_sheets_and_stops()
{
    const QList<OrderPhoto> photos = numbered_photos(7, 3, QSize(500, 350), 80);
    add_pages(photos);
    const QList<QImage> expected = reference_sheets(photos, std::nullopt);
    QTemporaryDir out, stopped;
    ScriptedDialogs script;
    script.save_answers = {out.filePath("all.png"), stopped.filePath("part.bmp")};
    QStringList statuses;
    QString stopped_status;
    script.on_modal = [&](QWidget*) {
        const auto log = connect(form_layout, &Tform_layout::status_changed, [&](const QString& t) { statuses << t; });
        form_layout->SpeedButton3Click();
        // Second run: the operator stops it while the first sheet is under way; the two
        // sheets already being encoded beside it may still be finished, the last is not begun.
        const auto stop = connect(form_layout, &Tform_layout::status_changed, [&](const QString& t) {
            if (t.startsWith(QStringLiteral("Сохраняю... 1 из")))
                form_layout->run_progress->cancel();
        });
        form_layout->SpeedButton3Click();
        disconnect(stop);
        disconnect(log);
        stopped_status = form_layout->StatusBar1->text();
    };
    form_main->SpeedButton5Click();
    QCOMPARE(statuses.mid(0, 5), (QStringList{"Сохраняю... 1 из 4", "Сохраняю... 2 из 4", "Сохраняю... 3 из 4",
                                              "Сохраняю... 4 из 4", "OK"}));
    QCOMPARE(files_in(out.path()), (QStringList{"all-0001.png", "all-0002.png", "all-0003.png", "all-0004.png"}));
    for (int i = 0; i < 4; ++i) {
        QImage written(out.filePath(QStringLiteral("all-%1.png").arg(i + 1, 4, 10, QLatin1Char('0'))));
        QCOMPARE(written.colorSpace().primaries(), QColorSpace::Primaries::SRgb); // tagged sRGB
        written.setColorSpace(QColorSpace()); // the pixels are compared, not the tag
        QVERIFY(written.convertToFormat(QImage::Format_RGB32) == expected[i]);
    }
    const QStringList part = files_in(stopped.path());
    QVERIFY2(part.size() >= 1 && part.size() < 4, qPrintable(part.join(QLatin1Char(',')) + stopped_status));
    QCOMPARE(stopped_status, QStringLiteral("Сохранение прервано: записано файлов %1 из 4.").arg(part.size()));
    QVERIFY(form_layout->Panel2->isEnabled());
}

// The sheets window as composed (the small pictures) and during Save all, for looking at
// (VESMARK_SHOT_DIR set).
void TestPrintRuns::look()
{
    const QString shots = qEnvironmentVariable("VESMARK_SHOT_DIR");
    if (shots.isEmpty())
        QSKIP("VESMARK_SHOT_DIR not set");
    set_stamp_controls(bordered_stamp());
    for (int i = 0; i < 12; ++i)
        add_photo_page(QStringLiteral("p%1.jpg <12.05.2016>").arg(i), 1 + i % 4, noisy(600, 420, 90 + i));
    form_main->resize(1101, 739);
    form_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_main));
    QTemporaryDir out;
    ScriptedDialogs script;
    script.save_answers = {out.filePath("look.jpg")};
    script.on_modal = [&](QWidget* w) {
        w->resize(1101, 739);
        QVERIFY(form_layout->grab().save(shots + "/sheets_composed.png"));
        const auto c = connect(form_layout, &Tform_layout::status_changed, [&](const QString& t) {
            if (t.startsWith(QStringLiteral("Сохраняю... 3 из")))
                QVERIFY(form_layout->grab().save(shots + "/save_all_running.png"));
        });
        form_layout->SpeedButton3Click();
        disconnect(c);
        QVERIFY(form_layout->grab().save(shots + "/sheets_after_save_all.png"));
    };
    form_main->SpeedButton5Click();
    QVERIFY(form_main->grab().save(shots + "/compose_done.png"));
    form_main->hide();
}

QTEST_MAIN(TestPrintRuns)
#include "test_print_runs.moc"
