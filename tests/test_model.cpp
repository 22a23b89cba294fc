// Pure logic: format table, print-size rule, captions, paper statistics, search, stamp
// geometry, thumbnail geometry, shooting dates, memory figures.
#include "caption.h"
#include "formats.h"
#include "memory_probe.h"
#include "paper_stats.h"
#include "photo_order.h"
#include "shooting_date.h"
#include "stamp_geometry.h"
#include "thumb_geometry.h"

#include <QLocale>
#include <ctime>
#include <QtTest>

class TestModel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void format_rows_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QSize>("print");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("free");
        QTest::addColumn<QString>("templ");
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("v");
        QTest::newRow("1") << 1 << "143x100 (0)" << QSize(1689, 1181) << 4 << "4x143x100" << "[143x100]"
                           << QString::fromUtf8("Свободных мест 143х100:") << "/templates/template_a4_v1.png"
                           << 1181.0 / 1689 << 1689.0 / 1181;
        QTest::newRow("2") << 2 << "150x100 (0)" << QSize(1772, 1181) << 3 << "3x150x100" << "[150x100]"
                           << QString::fromUtf8("Свободных мест 150х100:") << "/templates/template_a4_v2.png"
                           << 1181.0 / 1772 << 1772.0 / 1181;
        QTest::newRow("3") << 3 << "200x140 (0)" << QSize(2362, 1654) << 2 << "2x200x140" << "[200x140]"
                           << QString::fromUtf8("Свободных мест 140х200:") << "/templates/template_a4_v3.png"
                           << 1654.0 / 2362 << 2362.0 / 1654;
        QTest::newRow("4") << 4 << "287x200 (0)" << QSize(3388, 2360) << 1 << "1x200x287" << "[287x200]" << QString()
                           << "/templates/template_a4_v4.png" << 2360.0 / 3388 << 3388.0 / 2360;
    }
    void format_rows()
    {
        QFETCH(int, code);
        const PrintFormat* f = format_row(code);
        QVERIFY(f);
        QFETCH(QString, button);
        QCOMPARE(format_button_caption(code, 0), button);
        QFETCH(QSize, print);
        QCOMPARE(f->print_size, print);
        QFETCH(int, capacity);
        QCOMPARE(f->capacity, capacity);
        QFETCH(QString, sheet);
        QCOMPARE(f->sheet_caption, sheet);
        QFETCH(QString, label);
        QCOMPARE(f->export_label, label);
        QFETCH(QString, free);
        QCOMPARE(f->free_label, free);
        QFETCH(QString, templ);
        QCOMPARE(f->template_file, templ);
        QFETCH(double, h);
        QCOMPARE(selection_ratio(code, Orientation::Horizontal), h);
        QFETCH(double, v);
        QCOMPARE(selection_ratio(code, Orientation::Vertical), v);
        // The free-places labels use the Cyrillic letter, the others the Latin one.
        QVERIFY(!f->button_stem.contains(QChar(0x0445)));
        QVERIFY(f->free_label.isEmpty() || f->free_label.contains(QChar(0x0445)));
    }
    void no_row_outside_codes()
    {
        QVERIFY(!format_row(0));
        QVERIFY(!format_row(5));
        QVERIFY(!format_row(-1));
        QCOMPARE(selection_ratio(0, Orientation::Horizontal), 0.0);
    }

    void print_size_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<int>("code");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("landscape 1") << QSize(3000, 2100) << 1 << QSize(1689, 1181);
        QTest::newRow("portrait 1") << QSize(2100, 3000) << 1 << QSize(1181, 1689);
        QTest::newRow("portrait 4") << QSize(2000, 2860) << 4 << QSize(2360, 3388);
        QTest::newRow("format 2 turned") << QSize(1181, 1772) << 2 << QSize(1181, 1772);
        QTest::newRow("square untouched") << QSize(1000, 1000) << 3 << QSize(1000, 1000);
        QTest::newRow("code 0 untouched") << QSize(3000, 2000) << 0 << QSize(3000, 2000);
        QTest::newRow("small enlarged") << QSize(300, 200) << 3 << QSize(2362, 1654);
        QTest::newRow("one pixel wider") << QSize(1001, 1000) << 2 << QSize(1772, 1181);
    }
    void print_size()
    {
        QFETCH(QSize, image);
        QFETCH(int, code);
        QFETCH(QSize, expected);
        QCOMPARE(print_size_for(image, code), expected);
    }

    void caption_parse_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("stamp");
        QTest::newRow("date") << "IMG_1.jpg <15.07.2016>" << "IMG_1.jpg" << "15.07.2016" << "15.07.2016";
        QTest::newRow("placeholder") << "a.jpg <__.__.____>" << "a.jpg" << "__.__.____" << "";
        QTest::newRow("placeholder in blanks") << "a.jpg < __.__.____  >" << "a.jpg" << " __.__.____  " << "";
        QTest::newRow("empty") << "a.jpg <>" << "a.jpg" << "" << "";
        QTest::newRow("blanks only") << "a.jpg <   >" << "a.jpg" << "   " << "";
        QTest::newRow("blanks around date") << "a.jpg < 12.05.2016 >" << "a.jpg" << " 12.05.2016 " << "12.05.2016";
        QTest::newRow("control chars") << QString("a.jpg <\t word\n>") << "a.jpg" << "\t word\n" << "word";
        QTest::newRow("name with blanks") << "my photo 1.jpg <x y>" << "my photo 1.jpg" << "x y" << "x y";
    }
    void caption_parse()
    {
        QFETCH(QString, caption);
        const CaptionParts parts = parse_caption(caption);
        QFETCH(QString, name);
        QCOMPARE(parts.name, name);
        QFETCH(QString, comment);
        QCOMPARE(parts.comment, comment);
        QFETCH(QString, stamp);
        QCOMPARE(stamp_text(caption), stamp);
    }
    void caption_round_trip()
    {
        const QString comment = sanitize_comment(QStringLiteral("a<b>c"));
        QCOMPARE(comment, QStringLiteral("a_b_c"));
        const QString caption = build_caption(QStringLiteral("f.jpg"), comment);
        QCOMPARE(caption, QStringLiteral("f.jpg <a_b_c>"));
        QCOMPARE(parse_caption(caption).comment, comment);
        QCOMPARE(sanitize_comment(QString::fromUtf8("Маша <и> Петя")), QString::fromUtf8("Маша _и_ Петя"));
    }

    void paper_data()
    {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QList<int>>("counts"); // c1..c4
        QTest::addColumn<int>("sheets");
        QTest::addColumn<QList<int>>("free"); // f1..f3
        QTest::addColumn<bool>("all_done");
        auto n = [](int code, int times) { return QList<int>(times, code); };
        QTest::newRow("empty") << QList<int>{} << QList<int>{0, 0, 0, 0} << 0 << QList<int>{0, 0, 0} << true;
        QTest::newRow("c1=5") << n(1, 5) << QList<int>{5, 0, 0, 0} << 2 << QList<int>{3, 0, 0} << true;
        QTest::newRow("c1=4") << n(1, 4) << QList<int>{4, 0, 0, 0} << 1 << QList<int>{0, 0, 0} << true;
        QTest::newRow("c2=4") << n(2, 4) << QList<int>{0, 4, 0, 0} << 2 << QList<int>{0, 2, 0} << true;
        QTest::newRow("c2=3") << n(2, 3) << QList<int>{0, 3, 0, 0} << 1 << QList<int>{0, 0, 0} << true;
        QTest::newRow("c3=1") << n(3, 1) << QList<int>{0, 0, 1, 0} << 1 << QList<int>{0, 0, 1} << true;
        QTest::newRow("c4=2") << n(4, 2) << QList<int>{0, 0, 0, 2} << 2 << QList<int>{0, 0, 0} << true;
        QTest::newRow("mixed") << n(1, 5) + n(2, 4) + n(3, 1) + n(4, 2) + n(0, 3) << QList<int>{5, 4, 1, 2} << 7
                               << QList<int>{3, 2, 1} << false;
    }
    void paper()
    {
        QFETCH(QList<int>, codes);
        QFETCH(QList<int>, counts);
        QFETCH(QList<int>, free);
        const PaperStats s = paper_stats(codes);
        for (int c = 1; c <= 4; ++c)
            QCOMPARE(s.count[c], counts[c - 1]);
        QFETCH(int, sheets);
        QCOMPARE(s.sheets_total, sheets);
        for (int c = 1; c <= 3; ++c)
            QCOMPARE(s.free[c], free[c - 1]);
        QFETCH(bool, all_done);
        QCOMPARE(s.all_processed(), all_done);
    }

    void find_next_data()
    {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("expected");
        QTest::newRow("forward") << QList<int>{2, 0, 1, 0} << 2 << 3;
        QTest::newRow("wraps") << QList<int>{2, 0, 1, 1} << 3 << 1;
        QTest::newRow("none") << QList<int>{2, 1, 1, 4} << 1 << -1;
        QTest::newRow("current itself") << QList<int>{1, 0} << 1 << 1;
        QTest::newRow("only one, cropped") << QList<int>{3} << 0 << -1;
        QTest::newRow("third of four") << QList<int>{0, 0, 1, 0} << 2 << 3;
        QTest::newRow("fourth of four") << QList<int>{0, 0, 1, 1} << 3 << 0;
        QTest::newRow("empty") << QList<int>{} << -1 << -1;
    }
    void find_next()
    {
        QFETCH(QList<int>, codes);
        QFETCH(int, current);
        QFETCH(int, expected);
        QCOMPARE(find_next_unprocessed(codes, current), expected);
    }

    void removal_rule_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("p");
        QTest::addColumn<int>("expected");
        QTest::newRow("index 2 of 5") << 5 << 2 << 2;
        QTest::newRow("last of 5") << 5 << 4 << 0;
        QTest::newRow("only one") << 1 << 0 << -1;
        QTest::newRow("first of 2") << 2 << 0 << 0;
    }
    void removal_rule()
    {
        QFETCH(int, count);
        QFETCH(int, p);
        QFETCH(int, expected);
        QCOMPARE(current_after_removal(count, p), expected);
    }

    void stamp_margins_data()
    {
        QTest::addColumn<int>("mm");
        QTest::addColumn<int>("px");
        const int table[][2] = {{0, 0}, {1, 12}, {2, 24}, {3, 35}, {4, 47}, {5, 59}, {10, 118}, {20, 236}, {50, 590}};
        for (const auto& r : table)
            QTest::newRow(qPrintable(QString::number(r[0]))) << r[0] << r[1];
    }
    void stamp_margins()
    {
        QFETCH(int, mm);
        QFETCH(int, px);
        QCOMPARE(stamp_mm_to_px(mm), px);
    }
    void stamp_rings()
    {
        QCOMPARE(stamp_ring_count(1), 2);
        QCOMPARE(stamp_ring_count(2), 4);
        QCOMPARE(stamp_ring_count(3), 5);
        QCOMPARE(stamp_ring_count(4), 7);
    }
    void stamp_origin_cases()
    {
        QCOMPARE(stamp_origin(1181, 3, 3, 42), QPoint(35, 1104));
        QCOMPARE(stamp_origin(1689, 3, 3, 42), QPoint(35, 1612));
        QCOMPARE(stamp_origin(1181, 0, 50, 99), QPoint(0, 1181 - 689));
    }

    void thumbs_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<QSize>("thumb");
        QTest::newRow("4000x3000") << QSize(4000, 3000) << QSize(200, 150);
        QTest::newRow("3000x4000") << QSize(3000, 4000) << QSize(150, 200);
        QTest::newRow("1000x1000") << QSize(1000, 1000) << QSize(150, 150);
        QTest::newRow("1001x1000") << QSize(1001, 1000) << QSize(150, 150);
        QTest::newRow("thin strip") << QSize(10, 20000) << QSize(150, 300000);
        QTest::newRow("very wide") << QSize(20000, 1) << QSize(3000000, 150);
    }
    void thumbs()
    {
        QFETCH(QSize, photo);
        QFETCH(QSize, thumb);
        QCOMPARE(thumb_size(photo), thumb);
    }
    void thumb_labels()
    {
        QCOMPARE(thumb_label(0), QStringLiteral("01"));
        QCOMPARE(thumb_label(11), QStringLiteral("12"));
        QCOMPARE(thumb_label(99), QStringLiteral("100"));
    }

    void shooting_dates_data()
    {
        QTest::addColumn<QString>("exif");
        QTest::addColumn<QString>("comment");
        const QDateTime now(QDate(2026, 12, 12), QTime(12, 0, 0));
        QTest::newRow("ordinary") << "2016:07:15 10:20:30" << "15.07.2016";
        QTest::newRow("1900 exactly") << "1900:01:01 00:00:00" << "01.01.1900";
        QTest::newRow("before 1900") << "1899:12:31 23:59:59" << "__.__.____";
        QTest::newRow("zero") << "0000:00:00 00:00:00" << "__.__.____";
        QTest::newRow("empty") << "" << "__.__.____";
        QTest::newRow("garbage") << "yesterday" << "__.__.____";
        QTest::newRow("one hour ahead") << "2026:12:12 13:00:00" << "__.__.____";
        QTest::newRow("now exactly") << "2026:12:12 12:00:00" << "12.12.2026";
        QTest::newRow("no blank") << "2016:07:15T10:20:30" << "__.__.____";
    }
    void shooting_dates()
    {
        QFETCH(QString, exif);
        const QDateTime now(QDate(2026, 12, 12), QTime(12, 0, 0));
        QFETCH(QString, comment);
        QCOMPARE(intake_comment(exif, now), comment);
    }

    void shooting_date_in_a_daylight_saving_gap()
    {
        // 02:30 on 27 March 2016 does not exist in Berlin's local time; the photo still has it.
        const QByteArray tz = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
        const QString comment = intake_comment("2016:03:27 02:30:00", QDateTime::currentDateTime());
        if (tz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", tz);
        tzset();
        QCOMPARE(comment, QStringLiteral("27.03.2016"));
    }

    void names_with_brackets()
    {
        const QString caption = build_caption(caption_name("c<x>.jpg"), "15.07.2016");
        const CaptionParts parts = parse_caption(caption);
        QCOMPARE(parts.comment, QStringLiteral("15.07.2016"));
        QCOMPARE(parts.name, QString::fromUtf8("c‹x›.jpg"));
        QCOMPARE(caption_name("plain.jpg"), QStringLiteral("plain.jpg"));
    }

    void megabytes()
    {
        QCOMPARE(whole_megabytes(quint64(1400.9 * 1024 * 1024)), qint64(1400));
        QCOMPARE(whole_megabytes(quint64(1401) * 1024 * 1024), qint64(1401));
        QCOMPARE(whole_megabytes(0), qint64(0));
#ifdef Q_OS_LINUX
        // A running test holds at least a few megabytes.
        QVERIFY(whole_megabytes(process_memory_bytes()) >= 2);
#endif
    }
};

QTEST_GUILESS_MAIN(TestModel)
#include "test_model.moc"
