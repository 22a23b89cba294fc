/*
 * Checks the small pictures drawn for each format code. Tab icons and tab images must be 15 x 21,
 * and button pictures and images 60 x 80 for codes 1 to 4. Every slot that sheet_slots lists for a
 * code must show that code's colour at its centre, scaled into the picture. colour_family sorts a
 * pixel into red, blue, green or yellow by HSV thresholds, and scaled_centre maps a slot from
 * sheet pixels to picture pixels. Code 0 has its own landscape icon, and codes outside 0 to 4 fall
 * back to it. image_list must hold the five tab images in code order and be built only once.
 */
#include <QTest>

#include "format_pictures.h"
#include "sheet_slots.h"

namespace {
// 1 red, 2 blue, 3 green, 4 yellow, 0 anything else (white, grey, unsaturated)
int colour_family(QColor c)
{
    // Translucent, weakly saturated or dark pixels are sorted out before the hue is read, so
    // antialiased edges and the white sheet never count as a colour.
    if (c.alpha() < 200 || c.hsvSaturation() < 90 || c.value() < 60)
        return 0;
    const int h = c.hsvHue();
    // Red lies at both ends of the hue circle, so 10 and 350 both give 1, while 30 falls through
    // every range to 0.
    if (h <= 15 || h >= 345)
        return 1;
    if (h >= 195 && h <= 250)
        return 2;
    if (h >= 90 && h <= 150)
        return 3;
    if (h >= 40 && h <= 65)
        return 4;
    return 0;
}

// Centre of a slot scaled from the 2480 x 3508 sheet to a picture of this size.
QPoint scaled_centre(const SheetSlot& s, QSize picture)
{
    // The centre is the origin plus half the placed size, still in sheet pixels.
    const QPointF c = QPointF(s.origin) + QPointF(s.placed_size.width(), s.placed_size.height()) / 2.0;
    // Each axis is scaled by its own factor and truncated; for example, a sheet centre of (1240,
    // 1754) lands at (30, 40) on a 60 x 80 picture.
    return QPoint(int(c.x() * picture.width() / 2480.0), int(c.y() * picture.height() / 3508.0));
}
} // namespace

class TestFormatPictures : public QObject {
    Q_OBJECT
private slots:
    void sizes_data();
    void sizes();
    void slot_centres_coloured_data();
    void slot_centres_coloured();
    void landscape_icon_differs();
    void unknown_codes();
    void image_list_in_order();
    void free_sheet_area_stays_white();
};

void TestFormatPictures::sizes_data()
{
    QTest::addColumn<int>("code");
    for (int c = 0; c <= 4; ++c)
        QTest::newRow(qPrintable(QString::number(c))) << c;
}

void TestFormatPictures::sizes()
{
    QFETCH(int, code);
    QCOMPARE(format_tab_icon(code).size(), QSize(15, 21));
    QCOMPARE(format_tab_image(code).size(), QSize(15, 21));
    // Code 0 has no button picture (unknown_codes expects it to be null), so only codes 1 to 4 are
    // measured here.
    if (code > 0) {
        QCOMPARE(format_button_picture(code).size(), QSize(60, 80));
        QCOMPARE(format_button_image(code).size(), QSize(60, 80));
    }
}

void TestFormatPictures::slot_centres_coloured_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("button");
    for (int c = 1; c <= 4; ++c) {
        QTest::addRow("icon %d", c) << c << false;
        QTest::addRow("button %d", c) << c << true;
    }
}

void TestFormatPictures::slot_centres_coloured()
{
    QFETCH(int, code);
    QFETCH(bool, button);
    const QImage img = button ? format_button_picture(code).toImage() : format_tab_icon(code).toImage();
    QVERIFY(!img.isNull());
    const QList<SheetSlot> list = sheet_slots(code);
    QVERIFY(!list.isEmpty());
    for (const SheetSlot& s : list) {
        const QPoint p = scaled_centre(s, img.size());
        const QColor c = img.pixelColor(p);
        // The message names the pixel and its colour, so a slot drawn in the wrong place can be
        // located.
        QVERIFY2(colour_family(c) == code,
                 qPrintable(QStringLiteral("pixel %1,%2 is %3").arg(p.x()).arg(p.y()).arg(c.name())));
    }
}

void TestFormatPictures::landscape_icon_differs()
{
    // Both sides are converted to ARGB32, so the comparison is by pixel values and not by the
    // pixmap's native format.
    const QImage zero = format_tab_icon(0).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int c = 1; c <= 4; ++c)
        QVERIFY(zero != format_tab_icon(c).toImage().convertToFormat(QImage::Format_ARGB32));
    // sky above, green hills below
    QCOMPARE(colour_family(zero.pixelColor(4, 3)), 2);
    // (4, 3) lies in the upper part of the 15 x 21 icon and (7, 18) in the lower part.
    QCOMPARE(colour_family(zero.pixelColor(7, 18)), 3);
    // and the sheet icons all differ from each other
    for (int a = 1; a <= 4; ++a)
        for (int b = a + 1; b <= 4; ++b)
            QVERIFY(format_tab_image(a) != format_tab_image(b));
}

void TestFormatPictures::unknown_codes()
{
    // Any code outside 0 to 4, such as 7 or -1, yields exactly the tab image of code 0.
    QCOMPARE(format_tab_image(7), format_tab_image(0));
    QCOMPARE(format_tab_image(-1), format_tab_image(0));
    QVERIFY(format_button_picture(0).isNull());
    QVERIFY(format_button_picture(5).isNull());
}

void TestFormatPictures::image_list_in_order()
{
    const QList<QPixmap>& list = image_list();
    QCOMPARE(list.size(), 5);
    // Comparing addresses shows that every call returns the same list object.
    QCOMPARE(&image_list(), &list); // built once
    for (int c = 0; c < 5; ++c) {
        QCOMPARE(list.at(c).size(), QSize(15, 21));
        QCOMPARE(list.at(c).toImage().convertToFormat(QImage::Format_ARGB32),
                 format_tab_image(c).convertToFormat(QImage::Format_ARGB32));
    }
}

void TestFormatPictures::free_sheet_area_stays_white()
{
    // format 2 leaves the lower right of the sheet free, format 4 only its margins
    const QImage two = format_button_image(2);
    // The sheet point (2200, 2600) scales to (53, 59) on the 60 x 80 image: 132000 / 2480 = 53.2
    // and 208000 / 3508 = 59.3, both truncated.
    const QColor c = two.pixelColor(int(2200 * 60 / 2480.0), int(2600 * 80 / 3508.0));
    QCOMPARE(c, QColor(Qt::white));
    const QImage one = format_button_image(1);
    // The same point lies inside format 1's layout, so there it must be red.
    QCOMPARE(colour_family(one.pixelColor(int(2200 * 60 / 2480.0), int(2600 * 80 / 3508.0))), 1);
}

QTEST_MAIN(TestFormatPictures)
#include "test_format_pictures.moc"
