// Export of single prints: file names, print sizes, EXIF and resolution in the written files,
// the guards, and a folder that cannot be written.
#include "dialogs.h"
#include "exiv2_io.h"
#include "forms.h"
#include "image_view.h"
#include "photo_page.h"
#include "run_progress.h"
#include "unit_main.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Fills a picture with a pattern shifted by seed, so each page holds different, non-flat pixels.
// Each channel is masked to 0..255.
QImage photo(int w, int h, int seed = 0)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x + seed * 40) & 255, (y * 3) & 255, ((x ^ y) + seed) & 255));
    return img;
}

// Builds a page on the main form and sets its tag to the print-format code; code 0 leaves a page
// out of export. It also gives the page metadata, where has_exif is true only when a DateTime is
// given. The default original date means a fallback date is always present unless a test passes an
// empty one.
PhotoPage* add_page(const QString& caption, int code, const QImage& img, const QString& datetime = {},
                    const QString& original = QStringLiteral("1999:12:31 23:59:59"))
{
    auto* p = new PhotoPage(form_main->SPages, caption);
    form_main->SPages->addTab(p, caption);
    p->set_tag(code);
    p->view()->set_image(img);
    p->view()->meta().has_exif = !datetime.isEmpty();
    p->view()->meta().exif_datetime = datetime;
    p->view()->meta().exif_datetime_original = original; // travels only when DateTime is empty
    return p;
}

// Hidden files are listed too, so stray temporary files show up, and names are sorted so that
// comparisons with expected lists do not depend on directory order.
QStringList files_in(const QString& dir)
{
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    return names;
}

} // namespace

// Every test starts from fresh forms built in init. The message and save dialogs are swapped for
// lambdas, so no window opens: messages are recorded, and the save dialog answers with chosen_ and
// confirm_.
class TestExport : public QObject {
    Q_OBJECT

    QStringList messages_;
    // Counts save-dialog calls. Zero shows the export stopped before asking for a path.
    int dialog_runs_ = 0;
    // The path the fake save dialog hands back. Each test sets it before starting the export.
    QString chosen_;
    // False makes the fake save dialog act as cancelled.
    bool confirm_ = true;

private slots:
    // Qt Test calls init before every test function and every data row, so each row gets new forms
    // and a zeroed record.
    void init()
    {
        create_forms();
        messages_.clear();
        dialog_runs_ = 0;
        confirm_ = true;
        dialogs().message = [this](const QString& t) { messages_ << t; };
        // The path is written only on confirm, so a cancel leaves the caller's path as it was.
        dialogs().save_image = [this](QString& path) {
            ++dialog_runs_;
            if (confirm_)
                path = chosen_;
            return confirm_;
        };
    }

    // Runs after every test. It puts the stock dialogs back so that the hooks installed in init
    // are not used once these forms are destroyed.
    void cleanup()
    {
        destroy_forms();
        dialogs().reset_to_defaults();
    }

    // A written name is the base name, then the print size in brackets, then the page's 1-based
    // position in four digits, then the extension as typed. Uncropped pages write nothing but
    // still use up a number, so page 3 is 0003. Only the last suffix is split off, so "my.order"
    // keeps its dot.
    void file_names_data()
    {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QString>("chosen"); // file name inside the output folder
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("three pages, second not cropped")
            << QList<int>{1, 0, 3} << "order.jpg"
            << QStringList{"order[143x100]-0001.jpg", "order[200x140]-0003.jpg"};
        QTest::newRow("dots in the base name") << QList<int>{1} << "my.order.jpg"
                                               << QStringList{"my.order[143x100]-0001.jpg"};
        QTest::newRow("every format") << QList<int>{4, 3, 2, 1, 0} << "a.jpeg"
                                      << QStringList{"a[143x100]-0004.jpeg", "a[150x100]-0003.jpeg",
                                                     "a[200x140]-0002.jpeg", "a[287x200]-0001.jpeg"};
        QTest::newRow("png") << QList<int>{0, 2} << "out.png" << QStringList{"out[150x100]-0002.png"};
    }

    void file_names()
    {
        QFETCH(QList<int>, codes);
        QFETCH(QString, chosen);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (int i = 0; i < codes.size(); ++i)
            add_page(QStringLiteral("p%1.jpg <__.__.____>").arg(i), codes[i], photo(300, 200, i));
        chosen_ = dir.filePath(chosen);
        // This goes through the button itself, while the other tests call the slot directly and
        // read the files as soon as it returns.
        form_main->SpeedButton7->click();
        // The button only starts the run: it is followed from the event loop, not waited for.
        QVERIFY(form_main->run_progress->running());
        form_main->wait_for_run();

        // One save dialog covers all pages.
        QCOMPARE(dialog_runs_, 1);
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
        QCOMPARE(files_in(dir.path()), expected);
        QCOMPARE(form_main->status_text(), QStringLiteral("OK"));
        // QImageReader::format reads the written bytes, so this checks that the encoder follows
        // the suffix and not only the name.
        const QByteArray type = chosen.endsWith(".png") ? "png" : "jpeg";
        for (const QString& f : expected) {
            QImageReader r(dir.filePath(f));
            QCOMPARE(r.format(), type);
        }
    }

    // The cropped picture's shape decides orientation. A taller-than-wide crop such as 400x600
    // gets the print size turned upright, here 1181x1772, and small crops are scaled up to full
    // print size.
    void print_sizes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QSize>("cropped");
        QTest::addColumn<QSize>("written");
        // Print sizes at 300 dpi: 143x100 mm = 1689x1181, 150x100 = 1772x1181,
        // 200x140 = 2362x1654, 287x200 = 3388x2360 (long side first).
        QTest::newRow("format 2 vertical") << 2 << QSize(400, 600) << QSize(1181, 1772);
        QTest::newRow("format 4 horizontal") << 4 << QSize(700, 488) << QSize(3388, 2360);
        QTest::newRow("format 1 horizontal") << 1 << QSize(715, 500) << QSize(1689, 1181);
        QTest::newRow("format 3 vertical") << 3 << QSize(280, 400) << QSize(1654, 2362);
    }

    void print_sizes()
    {
        QFETCH(int, code);
        QFETCH(QSize, cropped);
        QFETCH(QSize, written);
        QTemporaryDir dir;
        PhotoPage* p = add_page(QStringLiteral("x.jpg <>"), code, photo(cropped.width(), cropped.height()));
        const QImage before = p->view()->image();
        chosen_ = dir.filePath("s.jpg");
        form_main->SpeedButton7Click();
        const QStringList files = files_in(dir.path());
        QCOMPARE(files.size(), 1);
        // The size comes from the file header without decoding the image.
        QCOMPARE(QImageReader(dir.filePath(files[0])).size(), written);
        // The photo page itself is untouched.
        QCOMPARE(p->view()->image(), before);
        QCOMPARE(p->tag(), code);
    }

    // Both EXIF date tags get the one date chosen by the export-date rule, and PNG files carry
    // EXIF as well.
    void metadata_data()
    {
        QTest::addColumn<QString>("datetime");
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("expected"); // in both DateTime and DateTimeOriginal
        QTest::addColumn<QString>("ext");
        QTest::newRow("jpeg with date") << "2016:07:15 10:20:30" << "1999:12:31 23:59:59" << "2016:07:15 10:20:30"
                                        << ".jpg";
        QTest::newRow("jpeg with only the original date") << "" << "2019:03:02 18:45:00" << "2019:03:02 18:45:00"
                                                          << ".jpg";
        QTest::newRow("jpeg with an invalid date") << "0000:00:00 00:00:00" << "2019:03:02 18:45:00"
                                                   << "2019:03:02 18:45:00" << ".jpg";
        QTest::newRow("jpeg without date") << "" << "" << "" << ".jpg";
        QTest::newRow("png with date") << "2016:07:15 10:20:30" << "1999:12:31 23:59:59" << "2016:07:15 10:20:30"
                                       << ".png";
    }

    void metadata()
    {
        QFETCH(QString, datetime);
        QFETCH(QString, original);
        QFETCH(QString, expected);
        QFETCH(QString, ext);
        QTemporaryDir dir;
        add_page(QStringLiteral("x.jpg <15.07.2016>"), 1, photo(300, 210), datetime, original);
        chosen_ = dir.filePath("m" + ext);
        form_main->SpeedButton7Click();
        // Code 1 on the first page gives the 143x100 size and number 0001.
        const QString file = dir.filePath("m[143x100]-0001" + ext);
        QVERIFY(QFile::exists(file));

        exiv2_io::ExifRead exif;
        QVERIFY(exiv2_io::read_exif(file, exif));
        QVERIFY(exif.has_exif);
        QCOMPARE(exif.datetime, expected);
        QCOMPARE(exif.datetime_original, expected);
        QCOMPARE(exif.dpi_x, 300.0);
        QCOMPARE(exif.dpi_y, 300.0);
        // The image's own resolution (JFIF density / PNG pHYs): 300 dpi = 11811 dots per metre.
        const QImage img(file);
        QVERIFY(!img.isNull());
        // 300 / 0.0254 = 11811.02 dots per metre. A difference of 1 is allowed for rounding in the
        // format's stored value.
        QVERIFY(qAbs(img.dotsPerMeterX() - 11811) <= 1);
        QVERIFY(qAbs(img.dotsPerMeterY() - 11811) <= 1);
    }

    // No page has a format, so the export stops with a message, never opens the save dialog and
    // leaves the status as it was.
    void nothing_processed()
    {
        add_page(QStringLiteral("a.jpg <>"), 0, photo(30, 20));
        add_page(QStringLiteral("b.jpg <>"), 0, photo(30, 20));
        form_main->set_status(QStringLiteral("before"));
        form_main->SpeedButton7Click();
        QCOMPARE(messages_, QStringList{QStringLiteral("Не обработано ни одной фотографии, сохранять нечего.")});
        QCOMPARE(dialog_runs_, 0);
        QCOMPARE(form_main->status_text(), QStringLiteral("before"));
    }

    // With no pages at all, the same message is shown and no dialog opens.
    void empty_set()
    {
        form_main->SpeedButton7Click();
        QCOMPARE(messages_, QStringList{QStringLiteral("Не обработано ни одной фотографии, сохранять нечего.")});
        QCOMPARE(dialog_runs_, 0);
    }

    // Cancelling the save dialog writes nothing, shows no message and keeps the status.
    void cancelled()
    {
        QTemporaryDir dir;
        add_page(QStringLiteral("a.jpg <>"), 2, photo(30, 20));
        form_main->set_status(QStringLiteral("before"));
        chosen_ = dir.filePath("c.jpg");
        confirm_ = false;
        form_main->SpeedButton7Click();
        QCOMPARE(dialog_runs_, 1);
        QVERIFY(messages_.isEmpty());
        QVERIFY(files_in(dir.path()).isEmpty());
        QCOMPARE(form_main->status_text(), QStringLiteral("before"));
    }

    // Both options are switched on, yet every formatted page is still written.
    void current_only_is_ignored()
    {
        QTemporaryDir dir;
        add_page(QStringLiteral("a.jpg <>"), 1, photo(300, 210));
        add_page(QStringLiteral("b.jpg <>"), 3, photo(300, 210));
        form_main->current_only->setChecked(true);
        form_main->maket_1_check->setChecked(true);
        chosen_ = dir.filePath("o.jpg");
        form_main->SpeedButton7Click();
        QCOMPARE(files_in(dir.path()), QStringList({"o[143x100]-0001.jpg", "o[200x140]-0002.jpg"}));
    }

    void stamped_export_repeats()
    {
        // The stamp goes into the exported copies only; a second export writes the same pixels.
        QTemporaryDir dir;
        // A stamped export must not draw into the page's own image. If it did, the second export
        // would show the stamp twice.
        PhotoPage* p = add_page(QStringLiteral("a.jpg <15.07.2016>"), 1, photo(715, 500), "2016:07:15 10:20:30");
        const QImage before = p->view()->image();
        form_main->if_comment->setChecked(true);
        // PNG is lossless, so the pixel comparisons below see exactly what was drawn.
        chosen_ = dir.filePath("r.png");
        form_main->SpeedButton7Click();
        const QImage first(dir.filePath("r[143x100]-0001.png"));
        QVERIFY(!first.isNull());
        form_main->SpeedButton7Click();
        const QImage second(dir.filePath("r[143x100]-0001.png"));
        QCOMPARE(second, first);
        QCOMPARE(p->view()->image(), before);
        // Exporting again under the same name overwrites the file rather than adding a second one.
        QCOMPARE(files_in(dir.path()).size(), 1);

        // With the stamp off the print differs: the stamp was drawn in.
        form_main->if_comment->setChecked(false);
        form_main->SpeedButton7Click();
        const QImage plain(dir.filePath("r[143x100]-0001.png"));
        QVERIFY(plain != first);
    }

    // Every row must fail on the first write.
    void unwritable_data()
    {
        QTest::addColumn<QString>("chosen"); // relative to the temporary folder
        // A regular file standing where the folder should be: no write can succeed, even as root.
        QTest::newRow("folder is a file") << "blocker/e.jpg";
        // The missing folders are not created.
        QTest::newRow("no such folder") << "missing/deeper/e.jpg";
        QTest::newRow("type not supported") << "e.nosuchtype";
    }

    // The export has two pages to write, because the middle page is uncropped. The rows check a
    // single message and a final count of 2 failures out of 2.
    void unwritable()
    {
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        QFile blocker(dir.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        add_page(QStringLiteral("a.jpg <>"), 1, photo(300, 210));
        add_page(QStringLiteral("b.jpg <>"), 0, photo(300, 210));
        add_page(QStringLiteral("c.jpg <>"), 2, photo(300, 210));
        chosen_ = dir.filePath(chosen);
        QString status_at_message;
        // This replaces init's hook so it also records the status shown at the moment the message
        // appears.
        dialogs().message = [&](const QString& t) {
            messages_ << t;
            status_at_message = form_main->status_text();
        };
        form_main->SpeedButton7Click();

        QCOMPARE(messages_.size(), 1); // told once, for the first file
        // The status is still the in-progress text for file 1 when the message appears.
        QCOMPARE(status_at_message, QStringLiteral("Сохраняю... 1"));
        // The expected name is built from the row's suffix, so the unsupported-type row expects
        // ".nosuchtype".
        const QString first = "e[143x100]-0001." + QFileInfo(chosen).suffix();
        QVERIFY2(messages_[0].contains(first), qPrintable(messages_[0]));
        // Only the blocker file is left, so no failed write leaves a partial file behind.
        QCOMPARE(files_in(dir.path()), QStringList{"blocker"}); // nothing half-written
        QCOMPARE(form_main->status_text(), QStringLiteral("Не сохранено файлов: 2 из 2"));
    }

    // Time of a run on camera-size photos (VESMARK_TIMING set); prints the figure.
    void timing()
    {
        // Runs only when the timing environment variable is set.
        if (qEnvironmentVariableIsEmpty("VESMARK_TIMING"))
            QSKIP("VESMARK_TIMING not set");
        QTemporaryDir dir;
        // 6000x4000 is 24 megapixels, the size named in the printed line.
        QImage big(6000, 4000, QImage::Format_RGB32);
        for (int y = 0; y < big.height(); ++y) { // detail, so the encoder has work to do
            auto* line = reinterpret_cast<QRgb*>(big.scanLine(y));
            for (int x = 0; x < big.width(); ++x)
                line[x] = qRgb((x * 7) ^ y, (y * 3) ^ x, x + y);
        }
        // There is one page per print format, so four files are expected.
        for (int code : {1, 2, 3, 4})
            add_page(QStringLiteral("big.jpg <15.07.2016>"), code, big, "2016:07:15 10:20:30");
        form_main->if_comment->setChecked(true);
        chosen_ = dir.filePath("t.jpg");
        QElapsedTimer timer;
        timer.start();
        form_main->SpeedButton7Click();
        // Only the elapsed time is printed; no limit is checked.
        qInfo("4 prints from 24 MP photos: %lld ms", timer.elapsed());
        QCOMPARE(files_in(dir.path()).size(), 4);
    }

    // One exported print, scaled down, for looking at (VESMARK_SHOT_DIR set).
    void look()
    {
        // Runs only when a shot folder is given. It saves a scaled-down copy of one stamped print
        // there for visual inspection.
        const QString shots = qEnvironmentVariable("VESMARK_SHOT_DIR");
        if (shots.isEmpty())
            QSKIP("VESMARK_SHOT_DIR not set");
        QTemporaryDir dir;
        QImage img(1500, 1000, QImage::Format_RGB32);
        QPainter pt(&img);
        QLinearGradient g(0, 0, 1500, 1000);
        g.setColorAt(0, QColor(40, 110, 200));
        g.setColorAt(1, QColor(240, 200, 90));
        pt.fillRect(img.rect(), g);
        pt.setBrush(Qt::white);
        pt.drawEllipse(QPoint(750, 500), 300, 300);
        pt.end();
        add_page(QStringLiteral("sea.jpg <15.07.2016>"), 1, img, "2016:07:15 10:20:30");
        form_main->if_comment->setChecked(true);
        chosen_ = dir.filePath("look.jpg");
        form_main->SpeedButton7Click();
        const QImage out(dir.filePath("look[143x100]-0001.jpg"));
        QVERIFY(!out.isNull());
        // The copy is scaled to 800 pixels wide with smooth filtering, and its height follows the
        // print's aspect.
        QVERIFY(out.scaledToWidth(800, Qt::SmoothTransformation).save(shots + "/export_print.png"));
    }
};

// The class is declared in this .cpp, so its Q_OBJECT code comes from the .moc included below.
// QTEST_MAIN supplies main.
QTEST_MAIN(TestExport)
#include "test_export.moc"
