// Pure rules behind the operator's desk: the export date, the print resolution of a selection,
// the board's grid order.
#include "export_date.h"
#include "print_resolution.h"
#include "thumb_geometry.h"

#include <QtTest>

// Each slot ending in _data fills a table of named rows, and Qt Test then runs the slot of the
// same name once per row, with QFETCH reading that row's columns by name and type.
class TestDeskModel : public QObject {
    Q_OBJECT
private slots:
    // The rows set out the rule. DateTime wins whenever it is a real calendar date in the
    // "yyyy:MM:dd hh:mm:ss" shape that is not all zeros. Otherwise a usable DateTimeOriginal is
    // taken. When neither is usable, DateTime comes back exactly as given.
    void export_date_data()
    {
        QTest::addColumn<QString>("datetime");
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("expected");
        // A valid DateTime is kept even when the original date differs from it.
        QTest::newRow("DateTime set, original differs") << "2016:07:15 10:20:30" << "2016:07:14 09:00:00"
                                                        << "2016:07:15 10:20:30";
        QTest::newRow("DateTime set, no original") << "2016:07:15 10:20:30" << "" << "2016:07:15 10:20:30";
        QTest::newRow("only DateTimeOriginal") << "" << "2019:03:02 18:45:00" << "2019:03:02 18:45:00";
        // Nineteen spaces have the same length as a date but still count as unset.
        QTest::newRow("blank DateTime") << "                   " << "2019:03:02 18:45:00" << "2019:03:02 18:45:00";
        QTest::newRow("zero DateTime") << "0000:00:00 00:00:00" << "2019:03:02 18:45:00" << "2019:03:02 18:45:00";
        QTest::newRow("DateTime of another shape") << "15.07.2016 10:20" << "2019:03:02 18:45:00"
                                                   << "2019:03:02 18:45:00";
        // The shape is right but month 13 and day 45 cannot exist, so the date is checked as a
        // date and not only matched as a pattern.
        QTest::newRow("impossible DateTime") << "2016:13:45 10:20:30" << "2019:03:02 18:45:00"
                                             << "2019:03:02 18:45:00";
        QTest::newRow("neither") << "" << "" << "";
        // There is nothing better to fall back to, so the unusable DateTime is returned unchanged
        // rather than emptied.
        QTest::newRow("invalid DateTime, no original") << "0000:00:00 00:00:00" << ""
                                                       << "0000:00:00 00:00:00";
        // A zeroed original is no better than garbage, so DateTime is returned unchanged here too.
        QTest::newRow("both invalid") << "garbage" << "0000:00:00 00:00:00" << "garbage";
    }

    void export_date()
    {
        QFETCH(QString, datetime);
        QFETCH(QString, original);
        QFETCH(QString, expected);
        QCOMPARE(export_exif_date(datetime, original), expected);
    }

    // Expected figures worked by hand: pixels x 300 / print pixels, for each side, the smaller.
    void effective_dpi_data()
    {
        // Print pixel sizes by code are 1 = 1689x1181, 2 = 1772x1181, 3 = 2362x1654 and 4 =
        // 3388x2360. Each side of the selection is set against the matching side of the print,
        // long against long, so rows 49 and 50 both give exactly 300.
        QTest::addColumn<QSize>("selection");
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("level"); // 0 good, 1 low, 2 poor
        QTest::newRow("143x100 at print size") << QSize(1689, 1181) << 1 << 300.0 << 0;
        QTest::newRow("143x100 vertical frame") << QSize(1181, 1689) << 1 << 300.0 << 0;
        QTest::newRow("287x200 at print size") << QSize(3388, 2360) << 4 << 300.0 << 0;
        // 4000*300/3388 = 354.2 and 3000*300/2360 = 381.4, so the long side decides and the result
        // is 354.2, rated good.
        QTest::newRow("12 MP photo whole for 287x200") << QSize(4000, 3000) << 4 << 4000 * 300.0 / 3388 << 0;
        QTest::newRow("150x100 just over 200") << QSize(1182, 788) << 2 << 1182 * 300.0 / 1772 << 0;
        // The long side gives 1575*300/2362 = 200.04 and the short side gives 199.88, so the short
        // side decides, and just under 200 rates low.
        QTest::newRow("200x140 short side under 200") << QSize(1575, 1102) << 3 << 1102 * 300.0 / 1654 << 1;
        QTest::newRow("287x200 exactly 150") << QSize(1694, 1180) << 4 << 150.0 << 1;
        // The long side gives 149.91 and the short side gives exactly 150, so the result is
        // 149.91. Together with row 55, this shows that exactly 150 rates low and anything below
        // 150 rates poor.
        QTest::newRow("287x200 just under 150") << QSize(1693, 1180) << 4 << 1693 * 300.0 / 3388 << 2;
        QTest::newRow("phone crop for 200x140") << QSize(640, 448) << 3 << 448 * 300.0 / 1654 << 2;
        // The portrait selection is matched to the print turned upright. 714*300/1689 = 126.8
        // against 500*300/1181 = 127.0, so 126.8 wins.
        QTest::newRow("143x100 portrait crop of a small photo") << QSize(500, 714) << 1 << 714 * 300.0 / 1689
                                                                << 2;
    }

    void effective_dpi()
    {
        QFETCH(QSize, selection);
        QFETCH(int, code);
        QFETCH(double, dpi);
        QFETCH(int, level);
        // The expected figures are computed in double, so a tolerance is used instead of exact
        // equality, and the failure message prints the actual value.
        QVERIFY2(qAbs(::effective_dpi(selection, code) - dpi) < 1e-6,
                 qPrintable(QString::number(::effective_dpi(selection, code))));
        QCOMPARE(int(resolution_level(::effective_dpi(selection, code))), level);
        const QString text = resolution_text(selection, code);
        // The text shows the figure cut to a whole number, so 354.2 appears as "354 dpi".
        QVERIFY(text.contains(QString::number(int(dpi)) + " dpi"));
        // The warning word appears for both low and poor ratings and never for good.
        QCOMPARE(text.contains(QStringLiteral("низкое")), level > 0);
    }

    // An empty selection, a zero-height selection or code 0 each give 0 rather than dividing by a
    // zero side. An empty selection also gives no text at all.
    void no_figure_without_selection_or_format()
    {
        QCOMPARE(::effective_dpi(QSize(), 1), 0.0);
        QCOMPARE(::effective_dpi(QSize(100, 0), 1), 0.0);
        QCOMPARE(::effective_dpi(QSize(1000, 700), 0), 0.0);
        QVERIFY(resolution_text(QSize(), 2).isEmpty());
    }

    // The rows imply an 8-pixel margin and an 8-pixel gap. For example, two 200-wide items sit at
    // x 8 and 216 and end at 416. An item stays on the row while its right edge plus 8 is no more
    // than the width, so 424 fits and the third item at width 430 (424+200+8 > 430) wraps.
    void grid_order_data()
    {
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<QPoint>>("expected");
        const QSize land(200, 150), port(150, 200), pano(900, 150);
        QTest::newRow("empty") << QList<QSize>{} << 500 << QList<QPoint>{};
        QTest::newRow("two fit, third wraps")
            << QList<QSize>{land, land, land} << 430 << QList<QPoint>{{8, 8}, {216, 8}, {8, 166}};
        QTest::newRow("exact fit keeps the row")
            << QList<QSize>{land, land} << 424 << QList<QPoint>{{8, 8}, {216, 8}};
        // The portrait makes this row 200 tall, so the wrapped third item lands at y = 8+200+8 =
        // 216 rather than 166.
        QTest::newRow("row as high as its tallest")
            << QList<QSize>{land, port, land} << 500 << QList<QPoint>{{8, 8}, {216, 8}, {8, 216}};
        QTest::newRow("mixed row fits")
            << QList<QSize>{land, port, land} << 600 << QList<QPoint>{{8, 8}, {216, 8}, {374, 8}};
        // An item wider than the board is still placed at the left margin, alone on its row. The
        // item after it wraps to y = 166+150+8 = 324.
        QTest::newRow("panorama wider than the board alone on its row")
            << QList<QSize>{land, pano, land} << 500 << QList<QPoint>{{8, 8}, {8, 166}, {8, 324}};
        // Both 150-wide items are wider than the 100-pixel board, so each takes its own row.
        QTest::newRow("narrow board, one column")
            << QList<QSize>{port, port} << 100 << QList<QPoint>{{8, 8}, {8, 216}};
    }

    void grid_order()
    {
        QFETCH(QList<QSize>, sizes);
        QFETCH(int, width);
        QFETCH(QList<QPoint>, expected);
        // There is one position per size, in input order, so an empty list gives an empty result.
        QCOMPARE(thumb_grid(sizes, width), expected);
    }
    // A board last used as Free opens as Grid once it holds 30 or more photos, and 29 stays Free.
    // A board last used as Grid stays Grid however few photos it has.
    void board_opening_data()
    {
        QTest::addColumn<BoardLayout>("last");
        QTest::addColumn<int>("photos");
        QTest::addColumn<BoardLayout>("opens");
        QTest::newRow("few stay free") << BoardLayout::Free << 29 << BoardLayout::Free;
        QTest::newRow("thirty open as the grid") << BoardLayout::Free << 30 << BoardLayout::Grid;
        QTest::newRow("an order of 235") << BoardLayout::Free << 235 << BoardLayout::Grid;
        QTest::newRow("a grid chosen stays") << BoardLayout::Grid << 3 << BoardLayout::Grid;
        QTest::newRow("empty board") << BoardLayout::Free << 0 << BoardLayout::Free;
    }

    void board_opening()
    {
        QFETCH(BoardLayout, last);
        QFETCH(int, photos);
        QFETCH(BoardLayout, opens);
        QCOMPARE(board_layout_on_opening(last, photos), opens);
    }

    // Medium shows the picture at its own size. Small is 2/3 of it and Large is 4/3, each side
    // rounded to the nearest pixel. For example, 225x150 becomes 150x100 (Small) or 300x200
    // (Large).
    void shown_sizes_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<ThumbScale>("scale");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("medium is the picture") << QSize(225, 150) << ThumbScale::Medium << QSize(225, 150);
        QTest::newRow("small landscape") << QSize(225, 150) << ThumbScale::Small << QSize(150, 100);
        QTest::newRow("large landscape") << QSize(225, 150) << ThumbScale::Large << QSize(300, 200);
        // 199*2/3 = 132.67 rounds to 133, and row 141's 199*4/3 = 265.33 rounds to 265.
        QTest::newRow("small portrait rounds half up") << QSize(150, 199) << ThumbScale::Small << QSize(100, 133);
        QTest::newRow("large portrait") << QSize(150, 199) << ThumbScale::Large << QSize(200, 265);
        // 1*2/3 = 0.67 rounds up to 1, so the thin side does not vanish.
        QTest::newRow("one pixel stays one") << QSize(1500, 1) << ThumbScale::Small << QSize(1000, 1);
    }

    void shown_sizes()
    {
        QFETCH(QSize, picture);
        QFETCH(ThumbScale, scale);
        QFETCH(QSize, shown);
        QCOMPARE(thumb_shown_size(picture, scale), shown);
    }

    // Names are lower case and compared case-sensitively, so "Grid" is refused. No layout name is
    // also a size name, so each row expects at most one of the two to parse.
    void layout_and_size_names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("layout"); // -1: not a layout
        QTest::addColumn<int>("scale");  // -1: not a size
        QTest::newRow("free") << "free" << int(BoardLayout::Free) << -1;
        QTest::newRow("grid") << "grid" << int(BoardLayout::Grid) << -1;
        QTest::newRow("small") << "small" << -1 << int(ThumbScale::Small);
        QTest::newRow("medium") << "medium" << -1 << int(ThumbScale::Medium);
        QTest::newRow("large") << "large" << -1 << int(ThumbScale::Large);
        QTest::newRow("other case") << "Grid" << -1 << -1;
        QTest::newRow("empty") << "" << -1 << -1;
        QTest::newRow("garbage") << "\x01\xff" << -1 << -1;
    }

    // Names read back from a settings file: known ones round-trip, anything else is refused.
    void layout_and_size_names()
    {
        QFETCH(QString, name);
        QFETCH(int, layout);
        QFETCH(int, scale);
        // Every name is tried both as a layout and as a size. Whichever parses must give back the
        // same name, so reading and writing settings round-trip.
        const std::optional<BoardLayout> l = board_layout_from_name(name);
        QCOMPARE(l ? int(*l) : -1, layout);
        if (l)
            QCOMPARE(board_layout_name(*l), name);
        const std::optional<ThumbScale> s = thumb_scale_from_name(name);
        QCOMPARE(s ? int(*s) : -1, scale);
        if (s)
            QCOMPARE(thumb_scale_name(*s), name);
    }
};

// The class is declared in this .cpp, so its Q_OBJECT code comes from the generated .moc included
// below. QTEST_MAIN supplies main.
QTEST_MAIN(TestDeskModel)
#include "test_desk_model.moc"
