// Dropping files on the main window: pages, captions with shooting dates, bad files, the
// memory guard, progress texts.
#include "controls.h"
#include "disk_space.h"
#include "forms.h"
#include "image_file.h"
#include "run_folder.h"
#include "test_support.h"
#include "unit_thumb.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <QtTest>

namespace {
// Fills a solid-colour image. A non-empty date_original sets both EXIF date fields, while an empty
// one leaves the meta empty, which gives the "__.__.____" caption. A write failure aborts the
// whole run, because later tests depend on these files.
QString write_photo(const QString& path, QSize size, const QString& date_original = {})
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(90, 140, 200));
    ImageMeta meta;
    if (!date_original.isEmpty()) {
        meta.has_exif = true;
        meta.exif_datetime_original = date_original;
        meta.exif_datetime = date_original;
    }
    QString error;
    if (!image_file::save(path, img, meta, &error))
        qFatal("cannot write fixture %s: %s", qPrintable(path), qPrintable(error));
    return path;
}

// A short write is treated as fatal as well, so every fixture holds exactly the given bytes.
QString write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Records the information panel's text each time it is painted.
struct PaintedTexts : QObject {
    QStringList texts;
    // Returning false lets the paint go ahead. Recording each paint catches progress texts that
    // are shown only during a drop, even though the panel ends up hidden. The static_cast assumes
    // the filter is installed only on a QLabel.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            texts << static_cast<QLabel*>(o)->text();
        return false;
    }
};

// Memory readings below are written as multiples of this, so 100 * mb means 100 MB.
constexpr quint64 mb = 1024 * 1024;

// Bitwise CRC-32 as PNG chunks carry it: it starts from all ones and is inverted at the end. The
// expression 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
// polynomial is XORed in without a branch.
quint32 crc32_of(const QByteArray& data)
{
    quint32 crc = 0xffffffffu;
    for (char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
} // namespace

class TestIntake : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // These three fixtures are written once in initTestCase and read by every test. Only a.jpg
    // carries a shooting date.
    QString photo_a_, photo_b_, photo_c_;

    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    // The fixtures are a 400x300 landscape with a date, a 300x400 portrait and a 200x200 PNG, the
    // last two without a date.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QVERIFY(dir_.isValid());
        photo_a_ = write_photo(path("a.jpg"), {400, 300}, "2016:07:15 10:20:30");
        photo_b_ = write_photo(path("b.jpg"), {300, 400});
        photo_c_ = write_photo(path("c.png"), {200, 200});
    }
    // init and cleanup run around each test, so every test starts with fresh forms and no pages.
    // The 100 MB reading never trips the guard unless a test replaces it.
    void init()
    {
        create_forms();
        form_main->memory_probe = [] { return quint64(100) * mb; };
    }
    void cleanup() { destroy_forms(); }

    void three_files_in_order()
    {
        ScriptedDialogs script;
        form_main->show();
        PaintedTexts painted;
        // The filter is installed just before the drop and removed just after it, so only paints
        // made during the drop are recorded.
        form_main->info_panel->installEventFilter(&painted);
        form_main->WMDropFiles({photo_a_, photo_b_, photo_c_});
        form_main->info_panel->removeEventFilter(&painted);

        // Each of the three files must have had its own "file i of 3" text painted at some point.
        for (int i = 1; i <= 3; ++i)
            QVERIFY2(painted.texts.contains(QStringLiteral("Загрузка файла %1 из 3").arg(i)),
                     qPrintable(painted.texts.join('|')));
        QCOMPARE(form_main->page_count(), 3);
        // The EXIF date "2016:07:15" is shown day first as 15.07.2016.
        QCOMPARE(form_main->page(0)->caption(), QStringLiteral("a.jpg <15.07.2016>"));
        QCOMPARE(form_main->page(1)->caption(), QStringLiteral("b.jpg <__.__.____>"));
        QCOMPARE(form_main->page(2)->caption(), QStringLiteral("c.png <__.__.____>"));
        QCOMPARE(form_main->current_index(), 0); // the first of the drop is shown
        for (int i = 0; i < 3; ++i)
            QCOMPARE(form_main->page(i)->tag(), 0);
        QCOMPARE(form_main->page(1)->view()->image().size(), QSize(300, 400));
        QVERIFY(form_main->info_panel->isHidden());
        QVERIFY(form_main->SPages->isVisible());
        QCOMPARE(form_thumb->thumbs().size(), 3);
        // Framing ran on the current photo and the counters were recounted.
        QCOMPARE(form_main->current_format, 1);
        // Framing ran only on the current page, a.jpg, and gave a selection ratio of 1181/1689,
        // about 0.699. Page 2 was never current, so its ratio is still 0.
        QCOMPARE(form_main->current_view()->SelectionAspectRatio(), 1181.0 / 1689);
        QCOMPARE(form_main->page(2)->view()->SelectionAspectRatio(), 0.0);
        QCOMPARE(form_main->status_text(), QString());
        QVERIFY(script.messages.isEmpty());
    }

    void unreadable_file_in_the_middle()
    {
        ScriptedDialogs script;
        const QString text = write_bytes(path("notes.txt"), "just some words\n");
        // The bad file in the middle is reported by file name with its reason, and loading carries
        // on to b.jpg after it.
        form_main->WMDropFiles({photo_a_, text, photo_b_});
        QCOMPARE(script.messages,
                 QStringList{QStringLiteral("Не удалось загрузить файл (формат не поддерживается): notes.txt")});
        QCOMPARE(form_main->page_count(), 2);
        QCOMPARE(form_main->page(1)->caption(), QStringLiteral("b.jpg <__.__.____>"));
        QCOMPARE(form_main->current_index(), 0);
        QCOMPARE(form_thumb->thumbs().size(), 2);
        // Thumbnail indices stay contiguous: b.jpg was the third file dropped but gets index 1.
        QCOMPARE(thumb_index(form_thumb->thumbs().at(1)), 1);
    }

    void bad_files_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text") << "text";
        QTest::newRow("empty") << "empty";
        QTest::newRow("truncated jpeg") << "truncated";
        QTest::newRow("folder") << "folder";
        QTest::newRow("vanished") << "vanished";
        QTest::newRow("absurd dimensions") << "huge";
    }
    // Every kind must end the same way: one message ending in the bad file's name, and the two
    // good files on either side loaded as pages. "vanished" names a file that is never created.
    void bad_files()
    {
        QFETCH(QString, kind);
        ScriptedDialogs script;
        QString bad;
        if (kind == "text") {
            bad = write_bytes(path("bad.jpg"), "not an image at all");
        } else if (kind == "empty") {
            bad = write_bytes(path("empty.jpg"), {});
        } else if (kind == "truncated") {
            // The first half of a real JPEG keeps its start but loses its end.
            const QString full = write_photo(path("full.jpg"), {1200, 900});
            QFile f(full);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            bad = write_bytes(path("truncated.jpg"), bytes.left(bytes.size() / 2));
        } else if (kind == "folder") {
            QVERIFY(QDir(dir_.path()).mkpath("folder.jpg"));
            bad = path("folder.jpg");
        } else if (kind == "vanished") {
            bad = path("gone.jpg");
        } else {
            // A valid PNG header claiming 100000 x 100000 pixels, and nothing after it.
            const QByteArray chunk = QByteArray::fromHex("49484452000186a0000186a0080200000000");
            // The CRC is computed over the bytes kept and appended most significant byte first, so
            // the chunk's checksum matches.
            const QByteArray ihdr = chunk.left(17);
            QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d") + ihdr;
            const quint32 crc = crc32_of(ihdr);
            for (int shift : {24, 16, 8, 0})
                png += char((crc >> shift) & 0xff);
            bad = write_bytes(path("huge.png"), png);
        }
        form_main->WMDropFiles({photo_a_, bad, photo_b_});
        QCOMPARE(script.messages.size(), 1);
        QVERIFY(script.messages[0].endsWith(QFileInfo(bad).fileName()));
        QCOMPARE(form_main->page_count(), 2);
        QCOMPARE(form_thumb->thumbs().size(), 2);
        // The window is not shown in this test, so isVisible would be false; visibility is checked
        // relative to form_main instead.
        QVERIFY(form_main->SPages->isVisibleTo(form_main));
    }

    void all_unreadable_keeps_the_hint()
    {
        ScriptedDialogs script;
        form_main->set_status(QStringLiteral("untouched"));
        // Two failures give two messages, one for each file.
        form_main->WMDropFiles({write_bytes(path("x.txt"), "x"), path("missing.jpg")});
        QCOMPARE(script.messages.size(), 2);
        QCOMPARE(form_main->page_count(), 0);
        QVERIFY(!form_main->info_panel->isHidden());
        QCOMPARE(form_main->info_panel->text(), Tform_main::drop_hint);
        QCOMPARE(form_main->status_text(), QStringLiteral("untouched")); // no recount
        QCOMPARE(form_main->current_format, 0);                          // no framing
    }

    void shooting_date_bounds_data()
    {
        QTest::addColumn<QString>("exif");
        QTest::addColumn<QString>("comment");
        QTest::newRow("1900 exactly") << "1900:01:01 00:00:00" << "01.01.1900";
        // This date is built when the data function runs, and the hour of margin keeps it in the
        // future when the drop reads it.
        QTest::newRow("one hour ahead")
            << QDateTime::currentDateTime().addSecs(3600).toString("yyyy:MM:dd HH:mm:ss") << "__.__.____";
        // An all-zero date gives the placeholder, the same as a missing date.
        QTest::newRow("zero") << "0000:00:00 00:00:00" << "__.__.____";
        QTest::newRow("ordinary") << "2016:07:15 10:20:30" << "15.07.2016";
    }
    void shooting_date_bounds()
    {
        QFETCH(QString, exif);
        QFETCH(QString, comment);
        ScriptedDialogs script;
        const QString file = write_photo(path("dated.jpg"), {64, 48}, exif);
        form_main->WMDropFiles({file});
        QCOMPARE(form_main->page(0)->caption(), QStringLiteral("dated.jpg <%1>").arg(comment));
    }

    void memory_guard_data()
    {
        QTest::addColumn<double>("megabytes");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("message");
        // The limit lies between 1400.9 and 1401 MB. At 1401 no page is added, so the guard is
        // checked before the first file loads, and the message shows the reading in whole MB.
        QTest::newRow("1400.9 passes") << 1400.9 << 2 << "";
        QTest::newRow("1401 stops") << 1401.0 << 0
                                    << "Программа занимает критический объем оперативной памяти (1401 mb). "
                                       "Добавление новых файлов остановлено. Завершите работу с уже добавленными "
                                       "файлами, затем приступайте к работе над новыми.";
    }
    void memory_guard()
    {
        QFETCH(double, megabytes);
        QFETCH(int, pages);
        QFETCH(QString, message);
        ScriptedDialogs script;
        form_main->memory_probe = [=] { return quint64(megabytes * mb); };
        form_main->WMDropFiles({photo_a_, photo_b_});
        QCOMPARE(form_main->page_count(), pages);
        QCOMPARE(script.messages, message.isEmpty() ? QStringList() : QStringList{message});
        // Tripping the guard leaves stop_flag set after the drop.
        QCOMPARE(form_main->stop_flag, !message.isEmpty());
    }

    void guard_stops_midway_and_next_drop_tries_again()
    {
        ScriptedDialogs script;
        int probes = 0;
        // The first call reports 10 MB and every later call 1500 MB. probes == 2 afterwards shows
        // one probe per file before it loads and no probe once the drop has stopped.
        form_main->memory_probe = [&] { return (++probes >= 2 ? quint64(1500) : quint64(10)) * mb; };
        form_main->WMDropFiles({photo_a_, photo_b_, photo_c_});
        QCOMPARE(form_main->page_count(), 1); // the second file is refused, the third not looked at
        QCOMPARE(probes, 2);
        QCOMPARE(script.messages.size(), 1);
        form_main->memory_probe = [] { return quint64(10) * mb; };
        // A new drop clears stop_flag and probes again, so c.png becomes the second page.
        form_main->WMDropFiles({photo_c_});
        QCOMPARE(form_main->stop_flag, false);
        QCOMPARE(form_main->page_count(), 2);
    }

    // Window messages run while a file loads, so a command may delete the new page meanwhile.
    void page_deleted_while_loading()
    {
        ScriptedDialogs script;
        bool armed = true;
        // The first page made current during the drop is deleted at the next message run.
        QObject::connect(form_main->SPages, &QTabWidget::currentChanged, form_main, [&](int index) {
            if (armed && index >= 0) {
                armed = false;
                QTimer::singleShot(0, form_main, [] { form_main->delete_photo(form_main->current_index()); });
            }
        });
        form_main->WMDropFiles({photo_a_, photo_b_, photo_c_});
        // a.jpg was deleted, so b.jpg and c.png remain with b first. Thumbnail tags are renumbered
        // to 0 and 1; they are sorted because the thumbs list order is not fixed.
        QCOMPARE(form_main->page_count(), 2);
        QCOMPARE(form_main->page(0)->caption(), QStringLiteral("b.jpg <__.__.____>"));
        QCOMPARE(form_thumb->thumbs().size(), 2);
        QList<int> tags;
        for (Thumbnail* t : form_thumb->thumbs())
            tags << t->tag;
        std::sort(tags.begin(), tags.end());
        QCOMPARE(tags, (QList<int>{0, 1}));
        QVERIFY(script.messages.isEmpty());
    }

    void orientation_chosen_before_the_drop_frames_the_photo()
    {
        ScriptedDialogs script;
        // With no photo loaded, the choice is only recorded and current_format stays 0. The drop
        // then frames the photo with the inverse ratio, 1689/1181.
        form_main->h_or_v->setItemIndex(1); // no photo: nothing evaluated yet
        QCOMPARE(form_main->current_format, 0);
        form_main->WMDropFiles({photo_a_});
        QCOMPARE(form_main->current_format, 1);
        QCOMPARE(form_main->current_view()->SelectionAspectRatio(), 1689.0 / 1181);
    }

    // A disk that fills during a drop: the files that still fit are added, the rest is named in
    // one message with the room it needed (its bytes and the reserve), not one box per file.
    void disk_full_told_once()
    {
        QTemporaryDir files;
        QStringList drop;
        for (int i = 0; i < 2; ++i)
            drop << write_photo(files.filePath(QStringLiteral("small%1.jpg").arg(i)), {200, 150});
        const QString big = files.filePath("big0.jpg");
        // Noise keeps the PNG from compressing, so each copy is larger than 1 MB, as checked
        // below. The first copy is stored under a .jpg name, the others under .png names.
        QVERIFY(noisy_image(1000, 800, 4).save(big, "PNG"));
        const qint64 big_size = QFileInfo(big).size();
        QVERIFY(big_size > 1024 * 1024);
        for (int i = 0; i < 28; ++i) {
            const QString copy = files.filePath(QStringLiteral("big%1.png").arg(i + 1));
            QVERIFY(QFile::copy(big, copy));
            drop << copy;
        }
        // Room for the small files and the reserve, not for a big one.
        const qint64 free = disk_space::reserve + 1024 * 1024 - 1;
        // std::exchange installs a probe that reports free for any path and keeps the real one. It
        // is restored right after the drop, before any check can fail and return early.
        const auto real_probe = std::exchange(disk_space::free_bytes(), [free](const QString&) { return free; });
        ScriptedDialogs script;
        form_main->WMDropFiles(drop);
        disk_space::free_bytes() = real_probe;

        QCOMPARE(form_main->page_count(), 2);
        QCOMPARE(script.messages.size(), 1);
        // Sizes are rounded up to whole MB as (bytes + 2^20 - 1) >> 20. For example, 28 files of
        // 1.5 MB are 42 MB, plus the 64 MB reserve gives 106 MB. The free space shown is 65 MB
        // minus one byte, so it reads as 64.
        const qint64 need_mb = (28 * big_size + disk_space::reserve + (1 << 20) - 1) >> 20;
        QCOMPARE(script.messages[0],
                 QStringLiteral("Недостаточно места на диске: не добавлено файлов: 28. Нужно %1 МБ (файлы %2 МБ и "
                                "запас 64 МБ для листов и экспорта), свободно 64 МБ. Освободите место на диске и "
                                "перетащите эти файлы снова.")
                     .arg(need_mb)
                     .arg((28 * big_size + (1 << 20) - 1) >> 20));
        // No copy of a refused file stays in the run folder.
        QCOMPARE(QDir(run_folder::path()).entryList({"photo-*"}, QDir::Files).size(), 2);
    }
};

QTEST_MAIN(TestIntake)
#include "test_intake.moc"
