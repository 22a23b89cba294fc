// Pure rules behind the operator's desk: the export date, the print resolution of a selection,
// the board's grid order.
#include "export_date.h"
#include "print_resolution.h"
#include "thumb_geometry.h"

#include <QtTest>

class TestDeskModel : public QObject {
    Q_OBJECT
private slots:
    void export_date_data()
    {
        QTest::addColumn<QString>("datetime");
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("expected");
        QTest::newRow("DateTime set, original differs") << "2016:07:15 10:20:30" << "2016:07:14 09:00:00"
                                                        << "2016:07:15 10:20:30";
        QTest::newRow("DateTime set, no original") << "2016:07:15 10:20:30" << "" << "2016:07:15 10:20:30";
        QTest::newRow("only DateTimeOriginal") << "" << "2019:03:02 18:45:00" << "2019:03:02 18:45:00";
        QTest::newRow("blank DateTime") << "                   " << "2019:03:02 18:45:00" << "2019:03:02 18:45:00";
        QTest::newRow("zero DateTime") << "0000:00:00 00:00:00" << "2019:03:02 18:45:00" << "2019:03:02 18:45:00";
        QTest::newRow("DateTime of another shape") << "15.07.2016 10:20" << "2019:03:02 18:45:00"
                                                   << "2019:03:02 18:45:00";
        QTest::newRow("impossible DateTime") << "2016:13:45 10:20:30" << "2019:03:02 18:45:00"
                                             << "2019:03:02 18:45:00";
        QTest::newRow("neither") << "" << "" << "";
        QTest::newRow("invalid DateTime, no original") << "0000:00:00 00:00:00" << ""
                                                       << "0000:00:00 00:00:00";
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
        QTest::addColumn<QSize>("selection");
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("level"); // 0 good, 1 low, 2 poor
        QTest::newRow("143x100 at print size") << QSize(1689, 1181) << 1 << 300.0 << 0;
        QTest::newRow("143x100 vertical frame") << QSize(1181, 1689) << 1 << 300.0 << 0;
        QTest::newRow("287x200 at print size") << QSize(3388, 2360) << 4 << 300.0 << 0;
        QTest::newRow("12 MP photo whole for 287x200") << QSize(4000, 3000) << 4 << 4000 * 300.0 / 3388 << 0;
        QTest::newRow("150x100 just over 200") << QSize(1182, 788) << 2 << 1182 * 300.0 / 1772 << 0;
        QTest::newRow("200x140 short side under 200") << QSize(1575, 1102) << 3 << 1102 * 300.0 / 1654 << 1;
        QTest::newRow("287x200 exactly 150") << QSize(1694, 1180) << 4 << 150.0 << 1;
        QTest::newRow("287x200 just under 150") << QSize(1693, 1180) << 4 << 1693 * 300.0 / 3388 << 2;
        QTest::newRow("phone crop for 200x140") << QSize(640, 448) << 3 << 448 * 300.0 / 1654 << 2;
        QTest::newRow("143x100 portrait crop of a small photo") << QSize(500, 714) << 1 << 714 * 300.0 / 1689
                                                                << 2;
    }

    void effective_dpi()
    {
        QFETCH(QSize, selection);
        QFETCH(int, code);
        QFETCH(double, dpi);
        QFETCH(int, level);
        QVERIFY2(qAbs(::effective_dpi(selection, code) - dpi) < 1e-6,
                 qPrintable(QString::number(::effective_dpi(selection, code))));
        QCOMPARE(int(resolution_level(::effective_dpi(selection, code))), level);
        const QString text = resolution_text(selection, code);
        QVERIFY(text.contains(QString::number(int(dpi)) + " dpi"));
        QCOMPARE(text.contains(QStringLiteral("низкое")), level > 0);
    }

    void no_figure_without_selection_or_format()
    {
        QCOMPARE(::effective_dpi(QSize(), 1), 0.0);
        QCOMPARE(::effective_dpi(QSize(100, 0), 1), 0.0);
        QCOMPARE(::effective_dpi(QSize(1000, 700), 0), 0.0);
        QVERIFY(resolution_text(QSize(), 2).isEmpty());
    }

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
        QTest::newRow("row as high as its tallest")
            << QList<QSize>{land, port, land} << 500 << QList<QPoint>{{8, 8}, {216, 8}, {8, 216}};
        QTest::newRow("mixed row fits")
            << QList<QSize>{land, port, land} << 600 << QList<QPoint>{{8, 8}, {216, 8}, {374, 8}};
        QTest::newRow("panorama wider than the board alone on its row")
            << QList<QSize>{land, pano, land} << 500 << QList<QPoint>{{8, 8}, {8, 166}, {8, 324}};
        QTest::newRow("narrow board, one column")
            << QList<QSize>{port, port} << 100 << QList<QPoint>{{8, 8}, {8, 216}};
    }

    void grid_order()
    {
        QFETCH(QList<QSize>, sizes);
        QFETCH(int, width);
        QFETCH(QList<QPoint>, expected);
        QCOMPARE(thumb_grid(sizes, width), expected);
    }
};

QTEST_MAIN(TestDeskModel)
#include "test_desk_model.moc"
