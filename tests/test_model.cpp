// Pure logic: format table, print-size rule, captions, paper statistics, search, stamp
// geometry, thumbnail geometry, shooting dates, memory figures.
#include "caption.h"
#include "file_structure.h"
#include "formats.h"
#include "memory_probe.h"
#include "paper_stats.h"
#include "photo_fit.h"
#include "photo_geometry.h"
#include "photo_order.h"
#include "prefetch_plan.h"
#include "shooting_date.h"
#include "stamp_geometry.h"
#include "thumb_geometry.h"

#include <QLocale>
#include <ctime>
#include <QtTest>

// These tests cover free functions and plain structs through table-driven rows. No widgets are
// created, which is why the file ends with QTEST_GUILESS_MAIN.
class TestModel : public QObject {
    Q_OBJECT
private slots:
    // This is set once before all tests, so functions that use the default QLocale see Russian
    // whatever the machine's locale is.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    // There is one row per format code, 1 to 4. Each row holds the button caption at a count of 0,
    // the print size in pixels, the photos per sheet, the sheet caption, the export label, the
    // free-places label (none for format 4), the template path, and the two selection ratios.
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
        // h is the print's height over its width, and v is its inverse. For code 1 that gives
        // 1181/1689 ≈ 0.699 and 1689/1181 ≈ 1.430.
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
        // format_row returns a pointer to the format's row, or null for an unknown code.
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
        // QCOMPARE on doubles is fuzzy, so the ratio needs to match the division in the row
        // closely, not bit for bit.
        QCOMPARE(selection_ratio(code, Orientation::Horizontal), h);
        QFETCH(double, v);
        QCOMPARE(selection_ratio(code, Orientation::Vertical), v);
        // The free-places labels use the Cyrillic letter, the others the Latin one.
        QVERIFY(!f->button_stem.contains(QChar(0x0445)));
        QVERIFY(f->free_label.isEmpty() || f->free_label.contains(QChar(0x0445)));
    }
    // Only codes 1 to 4 have rows, and selection_ratio answers 0.0 for a code without one.
    void no_row_outside_codes()
    {
        QVERIFY(!format_row(0));
        QVERIFY(!format_row(5));
        QVERIFY(!format_row(-1));
        QCOMPARE(selection_ratio(0, Orientation::Horizontal), 0.0);
    }

    // print_size_for turns the format's print size to match the image's orientation and replaces
    // the image size entirely, enlarging too: 300×200 becomes 2362×1654. A square image or code 0
    // comes back unchanged, and a single extra pixel of width already counts as landscape.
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

    // A caption has the form "name <comment>". parse_caption keeps the comment exactly as written.
    // stamp_text returns what would be printed: the comment trimmed of blanks and control
    // characters, and empty for an empty comment or the date placeholder.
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
        // The file name itself may hold blanks, so the name ends at the bracketed comment, not at
        // the first blank.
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
    // sanitize_comment turns angle brackets into underscores, Cyrillic text included, so a built
    // caption parses back to the same comment.
    void caption_round_trip()
    {
        const QString comment = sanitize_comment(QStringLiteral("a<b>c"));
        QCOMPARE(comment, QStringLiteral("a_b_c"));
        const QString caption = build_caption(QStringLiteral("f.jpg"), comment);
        QCOMPARE(caption, QStringLiteral("f.jpg <a_b_c>"));
        QCOMPARE(parse_caption(caption).comment, comment);
        QCOMPARE(sanitize_comment(QString::fromUtf8("Маша <и> Петя")), QString::fromUtf8("Маша _и_ Петя"));
    }

    // codes holds one format code per photo, with 0 for a photo not yet processed. Counts, sheets
    // and free places follow from the per-sheet capacities in format_rows_data.
    void paper_data()
    {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QList<int>>("counts"); // c1..c4
        QTest::addColumn<int>("sheets");
        QTest::addColumn<QList<int>>("free"); // f1..f3
        QTest::addColumn<bool>("all_done");
        auto n = [](int code, int times) { return QList<int>(times, code); };
        QTest::newRow("empty") << QList<int>{} << QList<int>{0, 0, 0, 0} << 0 << QList<int>{0, 0, 0} << true;
        // Five format 1 photos at four per sheet need ceil(5/4) = 2 sheets, which leaves 2 × 4 − 5
        // = 3 free places.
        QTest::newRow("c1=5") << n(1, 5) << QList<int>{5, 0, 0, 0} << 2 << QList<int>{3, 0, 0} << true;
        QTest::newRow("c1=4") << n(1, 4) << QList<int>{4, 0, 0, 0} << 1 << QList<int>{0, 0, 0} << true;
        QTest::newRow("c2=4") << n(2, 4) << QList<int>{0, 4, 0, 0} << 2 << QList<int>{0, 2, 0} << true;
        QTest::newRow("c2=3") << n(2, 3) << QList<int>{0, 3, 0, 0} << 1 << QList<int>{0, 0, 0} << true;
        QTest::newRow("c3=1") << n(3, 1) << QList<int>{0, 0, 1, 0} << 1 << QList<int>{0, 0, 1} << true;
        QTest::newRow("c4=2") << n(4, 2) << QList<int>{0, 0, 0, 2} << 2 << QList<int>{0, 0, 0} << true;
        // Sheets add up per format: 2 + 2 + 1 + 2 = 7. The three 0 codes add no sheets and make
        // all_processed false.
        QTest::newRow("mixed") << n(1, 5) + n(2, 4) + n(3, 1) + n(4, 2) + n(0, 3) << QList<int>{5, 4, 1, 2} << 7
                               << QList<int>{3, 2, 1} << false;
    }
    void paper()
    {
        QFETCH(QList<int>, codes);
        QFETCH(QList<int>, counts);
        QFETCH(QList<int>, free);
        const PaperStats s = paper_stats(codes);
        // count is indexed by format code from 1, so counts[c - 1] lines up with s.count[c].
        for (int c = 1; c <= 4; ++c)
            QCOMPARE(s.count[c], counts[c - 1]);
        QFETCH(int, sheets);
        QCOMPARE(s.sheets_total, sheets);
        // Free places are checked only for codes 1 to 3; format 4 holds one photo per sheet.
        for (int c = 1; c <= 3; ++c)
            QCOMPARE(s.free[c], free[c - 1]);
        QFETCH(bool, all_done);
        QCOMPARE(s.all_processed(), all_done);
    }

    // find_next_unprocessed looks for a 0 code, starting at current itself and moving forward. It
    // wraps past the end and returns -1 when there is none.
    void find_next_data()
    {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("expected");
        QTest::newRow("forward") << QList<int>{2, 0, 1, 0} << 2 << 3;
        // From index 3 (code 1) the search wraps to index 0 (code 2), then finds a 0 at index 1.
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

    // prefetch_plan lists the pages to load ahead of need: three in the direction of travel, then
    // one on the other side of current. A supplied next index goes first when it is neither
    // current nor already listed. Indices stay within 0 and count − 1, and no valid current page
    // means an empty plan.
    void prefetch_order_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("next");
        QTest::addColumn<QList<int>>("plan");
        QTest::newRow("first shown") << 0 << -1 << 300 << -1 << QList<int>{1, 2, 3};
        // The direction comes from comparing current with previous. The trailing entry is
        // current's other neighbour, not previous: the jump rows show this, since 150 after 3 ends
        // with 149.
        QTest::newRow("forward") << 10 << 9 << 300 << -1 << QList<int>{11, 12, 13, 9};
        QTest::newRow("backward") << 10 << 11 << 300 << -1 << QList<int>{9, 8, 7, 11};
        QTest::newRow("jump forward") << 150 << 3 << 300 << -1 << QList<int>{151, 152, 153, 149};
        QTest::newRow("jump back") << 3 << 150 << 300 << -1 << QList<int>{2, 1, 0, 4};
        QTest::newRow("crop moves on past processed ones") << 10 << 9 << 300 << 14 << QList<int>{14, 11, 12, 13, 9};
        QTest::newRow("next already in the plan") << 10 << 9 << 300 << 11 << QList<int>{11, 12, 13, 9};
        // Only next wraps: ahead of 298 there is just 299, so the 0 comes from next alone.
        QTest::newRow("next wraps to the start") << 298 << 297 << 300 << 0 << QList<int>{0, 299, 297};
        QTest::newRow("near the end") << 298 << 297 << 300 << -1 << QList<int>{299, 297};
        QTest::newRow("near the start, backward") << 1 << 2 << 300 << -1 << QList<int>{0, 2};
        // An unchanged page counts as moving forward.
        QTest::newRow("same page again") << 5 << 5 << 300 << -1 << QList<int>{6, 7, 8, 4};
        QTest::newRow("alone") << 0 << -1 << 1 << -1 << QList<int>{};
        QTest::newRow("next is current") << 4 << 3 << 6 << 4 << QList<int>{5, 3};
        QTest::newRow("nothing current") << -1 << 3 << 6 << 2 << QList<int>{};
        QTest::newRow("current past the end") << 6 << 3 << 6 << 2 << QList<int>{};
    }
    void prefetch_order()
    {
        QFETCH(int, current);
        QFETCH(int, previous);
        QFETCH(int, count);
        QFETCH(int, next);
        QFETCH(QList<int>, plan);
        QCOMPARE(prefetch_plan(current, previous, count, next), plan);
    }

    // current_after_removal gives the index to show after removing index p from count photos. The
    // following photo slides into p, removing the last photo goes back to 0, and removing the only
    // photo leaves -1.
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

    // stamp_mm_to_px converts margin millimetres to pixels. Every row matches mm × 11.8 rounded to
    // the nearest pixel; for example, 3 mm → 35.4 → 35.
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
    // stamp_ring_count maps each allowed mm_border value, 1 to 4, to a ring count, and the count
    // does not grow evenly.
    void stamp_rings()
    {
        QCOMPARE(stamp_ring_count(1), 2);
        QCOMPARE(stamp_ring_count(2), 4);
        QCOMPARE(stamp_ring_count(3), 5);
        QCOMPARE(stamp_ring_count(4), 7);
    }
    // The expected points fit this rule: x is stamp_mm_to_px of the second argument, and y is the
    // first argument minus stamp_mm_to_px of the third, minus the fourth. For example, 1181 − 35 −
    // 42 = 1104, and in the last case 1181 − 590 − 99 = 492.
    void stamp_origin_cases()
    {
        QCOMPARE(stamp_origin(1181, 3, 3, 42), QPoint(35, 1104));
        QCOMPARE(stamp_origin(1689, 3, 3, 42), QPoint(35, 1612));
        QCOMPARE(stamp_origin(1181, 0, 50, 99), QPoint(0, 1181 - 689));
    }

    // The JPEG header walk: a frame header found and its size read, or the file refused, in
    // one pass whatever the segments before it.
    void jpeg_header_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("size"); // empty: refused
        // segment builds a marker segment: 0xFF, the marker, a big-endian length counting its own
        // two bytes plus the body, and then the body.
        auto segment = [](uchar marker, const QByteArray& body) {
            QByteArray s("\xFF");
            s.append(char(marker));
            s.append(char((body.size() + 2) >> 8)).append(char(body.size() + 2));
            return s + body;
        };
        const QByteArray sof = segment(0xC0, QByteArray::fromHex("08" "0258" "0320" "03" "012200" "021101" "031101"));
        const QByteArray sos = segment(0xDA, QByteArray::fromHex("03" "0100" "0211" "0311" "003F00"));
        const QByteArray soi("\xFF\xD8", 2);
        const QByteArray comment = segment(0xFE, QByteArray(10, 'c'));
        QTest::newRow("frame then scan") << soi + sof + sos << QSize(800, 600);
        // Extra 0xFF fill bytes before a marker are skipped.
        QTest::newRow("fill bytes") << soi + "\xFF\xFF" + sof + sos << QSize(800, 600);
        // Each comment segment is 14 bytes. With 3990 of them the file passes, and with 4000 it
        // does not, so a limit on the segments or bytes walked lies between the two.
        QTest::newRow("3990 comments") << soi + comment.repeated(3990) + sof + sos << QSize(800, 600);
        QTest::newRow("4000 comments") << soi + comment.repeated(4000) + sof + sos << QSize();
        // A file is refused if it has no frame header, a second frame header, an end inside a
        // segment or before the scan, a stray byte between segments, or a length below the two
        // bytes of the length field itself.
        QTest::newRow("no frame") << soi + comment + sos << QSize();
        QTest::newRow("two frames") << soi + sof + sof + sos << QSize();
        QTest::newRow("cut in a segment") << soi + sof.left(6) << QSize();
        QTest::newRow("end before scan") << soi + sof + "\xFF\xD9" << QSize();
        QTest::newRow("height by DNL") << soi + segment(0xC0, QByteArray::fromHex("08" "0000" "0320" "01" "011100")) + sos
                                       << QSize();
        QTest::newRow("garbage between") << soi + sof + "x" + sos << QSize();
        QTest::newRow("length 1") << soi + QByteArray("\xFF\xFE\x00\x01", 4) + sof + sos << QSize();
    }
    void jpeg_header()
    {
        QFETCH(QByteArray, file);
        QFETCH(QSize, size);
        const auto h = file_structure::jpeg_header(reinterpret_cast<const uchar*>(file.constData()), size_t(file.size()));
        // An empty expected size marks a row that must be refused. When a file is accepted,
        // scan_at must be the offset of the scan marker.
        QCOMPARE(h.ok, !size.isEmpty());
        if (h.ok) {
            QCOMPARE(h.size, size);
            QCOMPARE(file.mid(qsizetype(h.scan_at), 2), QByteArray("\xFF\xDA", 2));
        }
    }

    // What a file's own header allows: a GIF's first frame against its screen, a BMP's pixel
    // array against the file, a RIFF file's chunks against its length.
    void header_checks_data()
    {
        QTest::addColumn<QString>("check");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("passes");
        // le16 writes the low byte and then the high byte. Two le16 calls in a row make one 32-bit
        // little-endian field.
        auto le16 = [](int v) { return QByteArray(1, char(v)) + QByteArray(1, char(v >> 8)); };
        // gif builds the signature, the screen width and height, three zero bytes, an image
        // descriptor (0x2C) with the frame's position and size, and then one zero byte.
        auto gif = [&](int sw, int sh, int x, int y, int w, int h) {
            return "GIF89a" + le16(sw) + le16(sh) + QByteArray("\0\0\0", 3) + "\x2C" + le16(x) + le16(y) + le16(w) +
                   le16(h) + QByteArray(1, '\0');
        };
        // gif_fills_screen accepts a frame covering half the screen. It fails a 1 by 1 frame on a
        // 15000 by 15000 screen, a frame placed past the screen edge, and a file with no
        // descriptor at all (only its first 13 bytes).
        QTest::newRow("gif frame fills screen") << "gif" << gif(100, 50, 0, 0, 100, 50) << true;
        QTest::newRow("gif frame half the screen") << "gif" << gif(100, 50, 0, 0, 50, 50) << true;
        QTest::newRow("gif 1x1 on 15000x15000") << "gif" << gif(15000, 15000, 0, 0, 1, 1) << false;
        QTest::newRow("gif frame off the screen") << "gif" << gif(100, 50, 200, 0, 100, 50) << false;
        QTest::newRow("gif without frame") << "gif" << gif(100, 50, 0, 0, 100, 50).left(13) << false;
        // bmp builds a 54-byte header holding the file size, a pixel offset of 54, a 40-byte info
        // header, the width, the height, one plane and the bit depth. It then appends size − 54
        // pixel bytes.
        auto bmp = [&](int w, int h, int bits, int size) {
            QByteArray b("BM");
            b += le16(size) + le16(0) + le16(0) + le16(0) + le16(54) + le16(0) + le16(40) + le16(0);
            // A negative height is written as its 32-bit two's complement: −10 gives a low word of
            // 0xFFF6 and a high word of 0xFFFF, which marks a top-down image.
            b += le16(w) + le16(0) + le16(h & 0xFFFF) + le16(h < 0 ? 0xFFFF : 0) + le16(1) + le16(bits) + le16(0) + le16(0);
            b += QByteArray(54 - b.size(), '\0');
            return b + QByteArray(size - 54, '\x7F');
        };
        // At 24 bits, a 10-pixel row is 30 bytes padded to 32, so ten rows take 320 bytes. The
        // last row may lack its 2 padding bytes. A whole missing row fails, and so does a 30000 ×
        // 30000 image at 32 bits in a 100-byte file.
        QTest::newRow("bmp whole") << "bmp" << bmp(10, 10, 24, 54 + 32 * 10) << true;
        QTest::newRow("bmp last row unpadded") << "bmp" << bmp(10, 10, 24, 54 + 32 * 9 + 30) << true;
        QTest::newRow("bmp top-down whole") << "bmp" << bmp(10, -10, 24, 54 + 32 * 10) << true;
        QTest::newRow("bmp a row short") << "bmp" << bmp(10, 10, 24, 54 + 32 * 9) << false;
        QTest::newRow("bmp huge header") << "bmp" << bmp(30000, 30000, 32, 100) << false;
        // riff builds "RIFF", a 32-bit size counting everything after it (the "WEBP" tag plus the
        // chunks), and then the chunks.
        auto riff = [&](int declared, const QByteArray& chunks) {
            return "RIFF" + le16(declared) + le16(0) + "WEBP" + chunks;
        };
        // A 3-byte chunk body is followed by one pad byte, which makes the chunk 12 bytes long, so
        // the declared size is 4 + 12.
        const QByteArray chunk = "VP8 " + le16(3) + le16(0) + "abc" + QByteArray(1, '\0');
        QTest::newRow("riff whole") << "riff" << riff(4 + chunk.size(), chunk) << true;
        // The declared size must match the file exactly. A short file fails, and so do bytes
        // appended at the end and a chunk claiming 99 bytes with none present.
        QTest::newRow("riff cut") << "riff" << riff(4 + chunk.size(), chunk).chopped(3) << false;
        QTest::newRow("riff with more appended") << "riff" << riff(4 + chunk.size(), chunk) + "junk" << false;
        QTest::newRow("riff chunk past the end") << "riff" << riff(4 + 8, "VP8 " + le16(99) + le16(0)) << false;
    }
    void header_checks()
    {
        QFETCH(QString, check);
        QFETCH(QByteArray, file);
        QFETCH(bool, passes);
        const auto* d = reinterpret_cast<const uchar*>(file.constData());
        const auto n = size_t(file.size());
        bool ok = false;
        if (check == "gif")
            ok = file_structure::gif_fills_screen(file_structure::gif_header(d, n));
        else if (check == "bmp")
            ok = file_structure::bmp_pixels_inside(d, n);
        else
            ok = file_structure::riff_chunks_inside(d, n);
        QCOMPARE(ok, passes);
    }

    // thumb_size scales the photo so its short side is 150 and caps the long side at 1500.
    // thumb_picture_rect is where the photo lies inside that thumbnail; once the cap is hit, the
    // photo is letterboxed and centred.
    void thumbs_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<QSize>("thumb");
        QTest::addColumn<QRect>("picture"); // where the photo lies in it
        // For 4000 × 3000, the long side becomes 150 × 4000 / 3000 = 200.
        QTest::newRow("4000x3000") << QSize(4000, 3000) << QSize(200, 150) << QRect(0, 0, 200, 150);
        QTest::newRow("3000x4000") << QSize(3000, 4000) << QSize(150, 200) << QRect(0, 0, 150, 200);
        QTest::newRow("1000x1000") << QSize(1000, 1000) << QSize(150, 150) << QRect(0, 0, 150, 150);
        QTest::newRow("1001x1000") << QSize(1001, 1000) << QSize(150, 150) << QRect(0, 0, 150, 150);
        QTest::newRow("10:1 panorama") << QSize(10000, 1000) << QSize(1500, 150) << QRect(0, 0, 1500, 150);
        // A 20:1 photo in a 1500 × 150 box is 1500 / 20 = 75 high, placed at (150 − 75) / 2 = 37.
        QTest::newRow("20:1, letterboxed") << QSize(20000, 1000) << QSize(1500, 150) << QRect(0, 37, 1500, 75);
        // A side that would scale below one pixel stays 1 pixel wide and is centred at (150 − 1) /
        // 2 = 74.
        QTest::newRow("thin strip") << QSize(10, 20000) << QSize(150, 1500) << QRect(74, 0, 1, 1500);
        QTest::newRow("very wide") << QSize(20000, 1) << QSize(1500, 150) << QRect(0, 74, 1500, 1);
        QTest::newRow("65535x1") << QSize(65535, 1) << QSize(1500, 150) << QRect(0, 74, 1500, 1);
        QTest::newRow("1x65535") << QSize(1, 65535) << QSize(150, 1500) << QRect(74, 0, 1, 1500);
        // Widths as large as INT_MAX give the same result as 20000 × 1.
        QTest::newRow("largest int") << QSize(INT_MAX, 1) << QSize(1500, 150) << QRect(0, 74, 1500, 1);
        // An empty photo gets a full 150 × 150 square.
        QTest::newRow("empty") << QSize(0, 0) << QSize(150, 150) << QRect(0, 0, 150, 150);
    }
    void thumbs()
    {
        QFETCH(QSize, photo);
        QFETCH(QSize, thumb);
        QFETCH(QRect, picture);
        QCOMPARE(thumb_size(photo), thumb);
        QCOMPARE(thumb_picture_rect(photo), picture);
    }
    // thumb_label numbers from 1 and uses at least two digits.
    void thumb_labels()
    {
        QCOMPARE(thumb_label(0), QStringLiteral("01"));
        QCOMPARE(thumb_label(11), QStringLiteral("12"));
        QCOMPARE(thumb_label(99), QStringLiteral("100"));
    }

    // intake_comment turns an EXIF "YYYY:MM:DD HH:MM:SS" stamp into "DD.MM.YYYY". It returns the
    // placeholder, which stamp_text treats as no date, for a stamp before 1900, later than the
    // given now, unparsable, or using another separator. A stamp equal to now is kept.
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
        // tzset makes the C library re-read TZ after the change.
        qputenv("TZ", "Europe/Berlin");
        tzset();
        const QString comment = intake_comment("2016:03:27 02:30:00", QDateTime::currentDateTime());
        // TZ is restored before the QCOMPARE because a failing QCOMPARE returns from the test and
        // would otherwise leave Berlin time set for the rest of the run. A null saved value means
        // TZ was unset, so it is unset again.
        if (tz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", tz);
        tzset();
        QCOMPARE(comment, QStringLiteral("27.03.2016"));
    }

    // caption_name replaces angle brackets in a file name with single guillemets, so a built
    // caption still parses to the right name and comment. Names without brackets pass through
    // unchanged.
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
        // whole_megabytes rounds down, so 1400.9 MiB gives 1400.
        QCOMPARE(whole_megabytes(quint64(1400.9 * 1024 * 1024)), qint64(1400));
        QCOMPARE(whole_megabytes(quint64(1401) * 1024 * 1024), qint64(1401));
        QCOMPARE(whole_megabytes(0), qint64(0));
#ifdef Q_OS_LINUX
        // A running test holds at least a few megabytes.
        QVERIFY(whole_megabytes(process_memory_bytes()) >= 2);
#endif
    }

    // Fit against fill: the white bands a whole photo leaves on its print. Expected widths by
    // hand: the photo's long side (of the fitting axis) becomes the print's, the other side
    // follows by one factor, to the nearest pixel, and the white is shared out, the odd pixel
    // right or below.
    void fit_bands_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QList<int>>("bands"); // left, right, top, bottom in print pixels
        const QSize landscape(4000, 3000), portrait(3000, 4000);
        const int h = int(Orientation::Horizontal), v = int(Orientation::Vertical);
        // 4:3 into 1689 x 1181: 1575 x 1181 (1181 x 4 / 3 = 1574.67), 114 px of white.
        QTest::newRow("landscape, 143x100 horizontal") << landscape << 1 << h << QList<int>{57, 57, 0, 0};
        // into 1181 x 1689: 1181 x 886 (885.75), 803 px above and below.
        QTest::newRow("landscape, 143x100 vertical") << landscape << 1 << v << QList<int>{0, 0, 401, 402};
        // 4000 × 3000 into 1772 × 1181 gives 1181 × 4 / 3 = 1574.67 → 1575, leaving 197 px of
        // white: 98 on the left and 99 on the right.
        QTest::newRow("landscape, 150x100 horizontal") << landscape << 2 << h << QList<int>{98, 99, 0, 0};
        // Vertically, into 1181 × 1772, the height is 1181 × 3 / 4 = 885.75 → 886, leaving 886 px
        // of white split 443 and 443.
        QTest::newRow("landscape, 150x100 vertical") << landscape << 2 << v << QList<int>{0, 0, 443, 443};
        QTest::newRow("landscape, 200x140 horizontal") << landscape << 3 << h << QList<int>{78, 79, 0, 0};
        // 1654 x 1240.5, halves up: 1241.
        QTest::newRow("landscape, 200x140 vertical") << landscape << 3 << v << QList<int>{0, 0, 560, 561};
        QTest::newRow("landscape, 287x200 horizontal") << landscape << 4 << h << QList<int>{120, 121, 0, 0};
        QTest::newRow("landscape, 287x200 vertical") << landscape << 4 << v << QList<int>{0, 0, 809, 809};
        QTest::newRow("portrait, 143x100 horizontal") << portrait << 1 << h << QList<int>{401, 402, 0, 0};
        QTest::newRow("portrait, 143x100 vertical") << portrait << 1 << v << QList<int>{0, 0, 57, 57};
        QTest::newRow("portrait, 150x100 horizontal") << portrait << 2 << h << QList<int>{443, 443, 0, 0};
        QTest::newRow("portrait, 150x100 vertical") << portrait << 2 << v << QList<int>{0, 0, 98, 99};
        QTest::newRow("portrait, 200x140 horizontal") << portrait << 3 << h << QList<int>{560, 561, 0, 0};
        QTest::newRow("portrait, 200x140 vertical") << portrait << 3 << v << QList<int>{0, 0, 78, 79};
        QTest::newRow("portrait, 287x200 horizontal") << portrait << 4 << h << QList<int>{809, 809, 0, 0};
        QTest::newRow("portrait, 287x200 vertical") << portrait << 4 << v << QList<int>{0, 0, 120, 121};
        // Too small for its canvas to hold the print's proportions: the print is still exact.
        QTest::newRow("tiny 100 x 75") << QSize(100, 75) << 1 << h << QList<int>{57, 57, 0, 0};
        // One extra pixel of width still rounds to the same bands as 4000 × 3000.
        QTest::newRow("odd width") << QSize(4001, 3000) << 2 << h << QList<int>{98, 99, 0, 0};
        QTest::newRow("already the print's shape") << QSize(1772, 1181) << 2 << h << QList<int>{0, 0, 0, 0};
        // 1000 × 1000 into 2362 × 1654 is drawn 1654 wide, leaving 708 px of white, 354 on each
        // side.
        QTest::newRow("square") << QSize(1000, 1000) << 3 << h << QList<int>{354, 354, 0, 0};
        // 2360 x 393 (393.3).
        QTest::newRow("panorama, upright print") << QSize(6000, 1000) << 4 << v << QList<int>{0, 0, 1497, 1498};
    }

    void fit_bands()
    {
        QFETCH(QSize, photo);
        QFETCH(int, code);
        QFETCH(int, orientation);
        QFETCH(QList<int>, bands);
        // The photo as part of a larger picture (a crop made before): the canvas is in its pixels.
        const QRect content(QPoint(37, 11), photo);
        // fit_canvas returns the canvas in the coordinates of the picture that holds the content,
        // here offset by (37, 11).
        const QRect canvas = fit_canvas(content, code, Orientation(orientation));
        QVERIFY(canvas.contains(content));
        // Centred, the odd pixel right or below.
        QCOMPARE(content.x() - canvas.x(), (canvas.width() - photo.width()) / 2);
        QCOMPARE(content.y() - canvas.y(), (canvas.height() - photo.height()) / 2);
        // The print's proportions to the nearest pixel, touching the photo on two sides.
        const QSize print = orientation == int(Orientation::Horizontal) ? format_row(code)->print_size
                                                                        : format_row(code)->print_size.transposed();
        // The canvas keeps one of the photo's sides and matches the print's proportions within
        // half a pixel along one axis.
        QVERIFY(canvas.width() == photo.width() || canvas.height() == photo.height());
        QVERIFY(qAbs(double(canvas.width()) * print.height() / print.width() - canvas.height()) <= 0.5 ||
                qAbs(double(canvas.height()) * print.width() / print.height() - canvas.width()) <= 0.5);

        // print_part takes the canvas size and the photo's rect inside it, and returns where the
        // photo lands on the print.
        const QRect placed = print_part(canvas.size(), content.translated(-canvas.topLeft()), print);
        // QRect::right and bottom are inclusive, so the right band is width − 1 − right.
        const QList<int> got{placed.left(), print.width() - 1 - placed.right(), placed.top(),
                             print.height() - 1 - placed.bottom()};
        QCOMPARE(got, bands);
        // Printed through the pad edit on the whole picture, the same.
        const QSize source(content.right() + 100, content.bottom() + 100);
        // A crop to the content, followed by a pad whose rect is the canvas relative to the crop's
        // origin, must give the same frame as fit_canvas.
        const PhotoEdits edits{PhotoEdit{PhotoEdit::Kind::Crop, 0, content},
                               PhotoEdit{PhotoEdit::Kind::Pad, 0, canvas.translated(-content.topLeft())}};
        const PhotoFrame frame = resolve_edits(source, edits);
        QCOMPARE(frame.size(), canvas.size());
        QCOMPARE(frame.picture().size(), photo);
        // The print comparison is made only when resolve_edits reports the frame as padded.
        if (frame.padded())
            QCOMPARE(print_part(frame.canvas, frame.picture(), print), placed);
    }

    // A format code without a row, or a null content rect, gives a null canvas.
    void fit_unknown_and_other_paper()
    {
        QVERIFY(fit_canvas(QRect(0, 0, 400, 300), 0, Orientation::Horizontal).isNull());
        QVERIFY(fit_canvas(QRect(), 1, Orientation::Horizontal).isNull());
        // Paper that is no fit (the photo against one edge): the canvas is scaled as a whole.
        QCOMPARE(print_part(QSize(200, 100), QRect(0, 0, 100, 100), QSize(400, 200)), QRect(0, 0, 200, 200));
        QCOMPARE(print_part(QSize(200, 100), QRect(50, 0, 100, 100), QSize(400, 200)), QRect(100, 0, 200, 200));
    }

    // A pad's canvas turns with the picture; a crop of padded paper keeps what it holds.
    void pad_edits_data()
    {
        QTest::addColumn<QString>("steps"); // "p x y w h" pad, "c x y w h" crop, "t q" turn
        QTest::addColumn<QSize>("size");    // of the edited picture
        QTest::addColumn<QRect>("picture"); // where the photo lies in it
        QTest::addColumn<QRect>("source");  // which source pixels it shows
        // Source 400 x 300.
        QTest::newRow("pad") << "p -10 -20 420 340" << QSize(420, 340) << QRect(10, 20, 400, 300) << QRect(0, 0, 400, 300);
        QTest::newRow("pad, quarter turn") << "p -10 -20 420 340;t 1" << QSize(340, 420) << QRect(20, 10, 300, 400)
                                           << QRect(0, 0, 400, 300);
        // With 10 px of paper on the left and 20 px on the right, a half turn swaps the two bands,
        // so the photo moves to x 20. The 430 width is what makes the swap visible.
        QTest::newRow("pad, half turn") << "p -10 -20 430 340;t 2" << QSize(430, 340) << QRect(20, 20, 400, 300)
                                        << QRect(0, 0, 400, 300);
        // The pad starts 100 px into the photo and covers source x 100 to 499. Only source columns
        // 100 to 399 remain, 300 wide, placed at x 0.
        QTest::newRow("pad cutting the photo") << "p 100 -20 400 340" << QSize(400, 340) << QRect(0, 20, 300, 300)
                                               << QRect(100, 0, 300, 300);
        // The crop's corner (20, 30) lies inside the photo, which starts at (10, 20) in the padded
        // picture, so it becomes a plain crop of the source at (10, 10).
        QTest::newRow("crop inside the photo drops the paper") << "p -10 -20 420 340;c 20 30 100 50" << QSize(100, 50)
                                                               << QRect(0, 0, 100, 50) << QRect(10, 10, 100, 50);
        // This crop takes 10 px and 20 px of paper, leaving 90 × 30 of photo at (10, 20).
        QTest::newRow("crop with some paper") << "p -10 -20 420 340;c 0 0 100 50" << QSize(100, 50)
                                              << QRect(10, 20, 90, 30) << QRect(0, 0, 90, 30);
        QTest::newRow("crop of paper alone is ignored") << "p -10 -20 420 340;c 0 0 5 5" << QSize(420, 340)
                                                        << QRect(10, 20, 400, 300) << QRect(0, 0, 400, 300);
        // A pad 2400 wide on a 400-wide picture is dropped, and the picture stays as it was.
        QTest::newRow("pad beyond reason is ignored") << "p -1000 0 2400 300" << QSize(400, 300) << QRect(0, 0, 400, 300)
                                                      << QRect(0, 0, 400, 300);
        // The second pad is given in the padded picture's coordinates and replaces the first paper
        // rather than adding to it. The photo, at (10, 20) in the padded picture, ends up at (0,
        // 20).
        QTest::newRow("pad again replaces the paper") << "p -10 -20 420 340;p 10 0 400 320" << QSize(400, 320)
                                                      << QRect(0, 20, 400, 300) << QRect(0, 0, 400, 300);
        // After a quarter turn the picture is 300 × 400. The pad adds 5 px above and below, and
        // these become left and right bands after turning back.
        QTest::newRow("turn, pad, turn back") << "t 1;p 0 -5 300 410;t 3" << QSize(410, 300) << QRect(5, 0, 400, 300)
                                              << QRect(0, 0, 400, 300);
    }

    void pad_edits()
    {
        QFETCH(QString, steps);
        QFETCH(QSize, size);
        QFETCH(QRect, picture);
        QFETCH(QRect, source);
        PhotoEdits edits;
        for (const QString& step : steps.split(';')) {
            const QStringList f = step.split(' ');
            // A turn step stores its quarter-turn count in the integer field and carries no rect.
            // Pad and crop steps store their rect with 0 in the integer field.
            if (f[0] == "t")
                edits.append(PhotoEdit{PhotoEdit::Kind::Turn, f[1].toInt(), {}});
            else
                edits.append(PhotoEdit{f[0] == "p" ? PhotoEdit::Kind::Pad : PhotoEdit::Kind::Crop, 0,
                                       QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt())});
        }
        const PhotoFrame frame = resolve_edits(QSize(400, 300), edits);
        QCOMPARE(frame.size(), size);
        QCOMPARE(frame.picture(), picture);
        QCOMPARE(frame.rect, source);
    }
};

// QTEST_GUILESS_MAIN uses a QCoreApplication, which is enough because nothing here creates a
// widget.
QTEST_GUILESS_MAIN(TestModel)
#include "test_model.moc"
