/*
 * Checks the view and selection geometry functions against hand-worked tables and randomised runs,
 * all inside a 4000 x 3000 photo unless a row gives other bounds. Each `_data` slot fills named
 * rows that QTest feeds one at a time to the slot of the same name through QFETCH. The selection
 * tests share one rule, checked by `valid_selection`: an empty result is allowed, and any other
 * result must lie in the bounds and, with a positive ratio, have height equal to the width times
 * the ratio rounded half up. The randomised slots use fixed seeds, so every run draws the same
 * sizes and points.
 */
#include <QRandomGenerator>
#include <QTest>

#include <cmath>

#include "view_geometry.h"

// Registering `Handle` as a metatype lets it serve as a QTest data column; `addColumn<Handle>` and
// `QFETCH(Handle, ...)` need it.
Q_DECLARE_METATYPE(Handle)

namespace {

// Default bounds for the snap, draw, resize, move and clamp tests, so edges fall at x 0 and 4000
// and at y 0 and 3000.
const QRect photo(0, 0, 4000, 3000);

// The held-ratio rule, written out on its own: height = width x ratio, halves rounded up.
int expected_height(int width, double ratio)
{
    return int(std::floor(width * ratio + 0.5));
}

// An empty rectangle counts as valid, because dragging may legitimately yield no selection. A
// ratio of zero or below means free, so only containment is checked; otherwise the height must
// equal `expected_height`, e.g. width 1000 at 0.67 needs height 670.
bool valid_selection(const QRect& r, double ratio, const QRect& bounds)
{
    if (r.isEmpty())
        return true;
    if (!bounds.contains(r))
        return false;
    return ratio <= 0 || r.height() == expected_height(r.width(), ratio);
}

} // namespace

// Each `_data` slot pairs with the slot of the same name; QTest runs the paired slot once per row.
class TestViewGeometry : public QObject {
    Q_OBJECT
private slots:
    void fit_data();
    void fit();
    void fit_always_fits();
    void clamp_offset_table_data();
    void clamp_offset_table();
    void ratio_numbers_data();
    void ratio_numbers();
    void ratio_height_table_data();
    void ratio_height_table();
    void hit_data();
    void hit();
    void snap_data();
    void snap();
    void drawn_data();
    void drawn();
    void resized_data();
    void resized();
    void moved_data();
    void moved();
    void clamped_data();
    void clamped();
    void turned_data();
    void turned();
    void random_drags_keep_rules_data();
    void random_drags_keep_rules();
};

// Expected zoom is the smaller of view/image along the two axes, and offset is half the leftover
// margin, floored. Example "portrait photo": min(800/3000, 600/4000) = 0.15 gives 450 x 600, so x
// offset is (800 - 450) / 2 = 175. In "odd margin floors", a 201 pixel margin halves to 100. An
// empty image or an empty view gives zoom 1 at the origin.
void TestViewGeometry::fit_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("offset");

    QTest::newRow("same shape") << QSize(4000, 3000) << QSize(800, 600) << 0.2 << QPointF(0, 0);
    QTest::newRow("wide view") << QSize(4000, 3000) << QSize(1000, 600) << 0.2 << QPointF(100, 0);
    QTest::newRow("portrait photo") << QSize(3000, 4000) << QSize(800, 600) << 0.15 << QPointF(175, 0);
    QTest::newRow("24 MP in 1200x800") << QSize(6000, 4000) << QSize(1200, 800) << 0.2 << QPointF(0, 0);
    QTest::newRow("small image enlarged") << QSize(100, 50) << QSize(800, 600) << 8.0 << QPointF(0, 100);
    QTest::newRow("one pixel") << QSize(1, 1) << QSize(801, 601) << 601.0 << QPointF(100, 0);
    QTest::newRow("odd margin floors") << QSize(3, 3) << QSize(801, 600) << 200.0 << QPointF(100, 0);
    QTest::newRow("rounding stays inside") << QSize(4001, 3000) << QSize(800, 600) << 800.0 / 4001 << QPointF(0, 0);
    QTest::newRow("tall margin") << QSize(333, 100) << QSize(1000, 1000) << 1000.0 / 333 << QPointF(0, 350);
    QTest::newRow("no image") << QSize() << QSize(800, 600) << 1.0 << QPointF(0, 0);
    QTest::newRow("no view") << QSize(4000, 3000) << QSize(0, 0) << 1.0 << QPointF(0, 0);
}

// Zoom is compared within 1e-12 rather than exactly, and the failure message prints it to 17
// digits so a near miss shows its full value.
void TestViewGeometry::fit()
{
    QFETCH(QSize, image);
    QFETCH(QSize, view);
    QFETCH(double, zoom);
    QFETCH(QPointF, offset);
    const ViewPlacement p = fit_placement(image, view);
    QVERIFY2(std::abs(p.zoom - zoom) < 1e-12, qPrintable(QString::number(p.zoom, 'g', 17)));
    QCOMPARE(p.offset, offset);
}

// Holds for arbitrary image sizes, 1 to 9000 on each side, in each listed view, including a 1 x 1
// view and odd sizes.
void TestViewGeometry::fit_always_fits()
{
    // Whole picture visible, one side filling the view, centred to within a pixel.
    const QSize views[] = {{800, 600}, {1200, 800}, {1, 1}, {1919, 1037}, {640, 481}};
    // Fixed seed: the 1500 drawn images are the same on every run, so a failure can be reproduced.
    QRandomGenerator rng(7);
    for (const QSize view : views) {
        for (int i = 0; i < 300; ++i) {
            const QSize image(1 + rng.bounded(9000), 1 + rng.bounded(9000));
            const ViewPlacement p = fit_placement(image, view);
            const QSize s = scaled_size(image, p.zoom);
            QVERIFY(s.width() <= view.width() && s.height() <= view.height());
            QVERIFY(s.width() == view.width() || s.height() == view.height());
            QVERIFY(p.offset.x() >= 0 && p.offset.y() >= 0);
            // Twice the offset plus the scaled width equals the view width when centring is exact;
            // a tolerance of 1 allows for an odd margin being floored.
            QVERIFY(std::abs(2 * p.offset.x() + s.width() - view.width()) <= 1);
            QVERIFY(std::abs(2 * p.offset.y() + s.height() - view.height()) <= 1);
        }
    }
}

// Every row uses an 800 x 600 view. An image larger than the view may be offset between view -
// scaled and 0 on each axis, so no grey shows beside it; e.g. 1600 x 1200 allows x in [-800, 0]
// and y in [-600, 0].
void TestViewGeometry::clamp_offset_table_data()
{
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<QSize>("scaled");
    QTest::addColumn<QPointF>("expected");
    const QSize big(1600, 1200);
    QTest::newRow("inside range") << QPointF(-100, -50) << big << QPointF(-100, -50);
    QTest::newRow("grey at top-left") << QPointF(50, 20) << big << QPointF(0, 0);
    QTest::newRow("grey at bottom-right") << QPointF(-900, -700) << big << QPointF(-800, -600);
    // An axis narrower than the view ignores the given offset and is centred: (800 - 400) / 2 =
    // 200, while the taller axis is still clamped normally.
    QTest::newRow("narrow image centred") << QPointF(-300, -100) << QSize(400, 1200) << QPointF(200, -100);
    // Offsets come back whole, rounded to nearest: -10.4 to -10 and -10.6 to -11.
    QTest::newRow("fraction rounded") << QPointF(-10.4, -10.6) << big << QPointF(-10, -11);
}

void TestViewGeometry::clamp_offset_table()
{
    QFETCH(QPointF, offset);
    QFETCH(QSize, scaled);
    QFETCH(QPointF, expected);
    QCOMPARE(clamp_offset(offset, scaled, QSize(800, 600)), expected);
}

void TestViewGeometry::ratio_numbers_data()
{
    QTest::addColumn<int>("max_w");
    QTest::addColumn<int>("max_h");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("width");
    // Widest width whose round(width x ratio) still fits, worked by hand.
    QTest::newRow("0.67 limited by width") << 4000 << 3000 << 0.67 << 4000;
    // At 1.5 the height 3000 binds first: 2000 x 1.5 = 3000.
    QTest::newRow("1.5 limited by height") << 4000 << 3000 << 1.5 << 2000;
    // 15 x 0.67 = 10.05 rounds to 10 and fits; 16 x 0.67 = 10.72 rounds to 11 and does not.
    QTest::newRow("0.67 rounding at the limit") << 1000 << 10 << 0.67 << 15;
    // 149 x 0.67 = 99.83 rounds to 100; 150 x 0.67 = 100.5 rounds half up to 101, one past the
    // limit.
    QTest::newRow("0.67, 150 would round to 101") << 1000 << 100 << 0.67 << 149;
    // 699 x 1.43 = 999.57 rounds to 1000; 700 gives 1001.
    QTest::newRow("1.43") << 4000 << 1000 << 1.43 << 699;
    // A zero ratio means free, so the width limit is returned whatever the height room.
    QTest::newRow("free") << 123 << 5 << 0.0 << 123;
    QTest::newRow("no room") << 0 << 100 << 0.67 << 0;
    QTest::newRow("no height") << 100 << 0 << 0.67 << 0;
}

// `max_ratio_width` gives the largest width, no more than max_w, whose rounded held-ratio height
// still fits in max_h; no room on either axis gives 0.
void TestViewGeometry::ratio_numbers()
{
    QFETCH(int, max_w);
    QFETCH(int, max_h);
    QFETCH(double, ratio);
    QFETCH(int, width);
    QCOMPARE(max_ratio_width(max_w, max_h, ratio), width);
}

void TestViewGeometry::ratio_height_table_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("height");
    QTest::newRow("749.73 up") << 1119 << 0.67 << 750;
    QTest::newRow("exact") << 150 << 1.5 << 225;
    // Rounding is half up: 1.5 becomes 2, not the even 2 or 1 of other rounding rules.
    QTest::newRow("half up") << 3 << 0.5 << 2;
    // A height can round to 0; `drawn_rect` then yields an empty selection (see "0.4 one pixel is
    // nothing").
    QTest::newRow("0.3 down") << 1 << 0.3 << 0;
    QTest::newRow("1.43") << 1000 << 1.43 << 1430;
}

void TestViewGeometry::ratio_height_table()
{
    QFETCH(int, width);
    QFETCH(double, ratio);
    QFETCH(int, height);
    QCOMPARE(ratio_height(width, ratio), height);
}

// All rows except the thin ones and "no selection" share one rectangle whose edges are at x 100
// and 300 and y 100 and 200, and every row uses a 5 pixel grab band, passed in `hit`. Points
// within 5 of an edge pick that edge, within 5 of two edges the corner, otherwise inside or none.
void TestViewGeometry::hit_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<Handle>("handle");
    const QRectF r(100, 100, 200, 100);
    QTest::newRow("top-left corner") << r << QPointF(100, 100) << Handle::TopLeft;
    // 3 past the right edge and 2 inside the bottom still lie in both bands, so the corner wins.
    QTest::newRow("bottom-right, just outside") << r << QPointF(303, 198) << Handle::BottomRight;
    QTest::newRow("top-right") << r << QPointF(300, 100) << Handle::TopRight;
    QTest::newRow("bottom-left") << r << QPointF(98, 202) << Handle::BottomLeft;
    QTest::newRow("top edge") << r << QPointF(200, 102) << Handle::Top;
    QTest::newRow("bottom edge") << r << QPointF(200, 199) << Handle::Bottom;
    QTest::newRow("left edge") << r << QPointF(97, 150) << Handle::Left;
    QTest::newRow("right edge") << r << QPointF(304, 150) << Handle::Right;
    QTest::newRow("inside") << r << QPointF(200, 150) << Handle::Inside;
    QTest::newRow("far away") << r << QPointF(50, 50) << Handle::None;
    // 6 pixels beyond the right edge is outside the 5 pixel band.
    QTest::newRow("past the band right") << r << QPointF(306, 150) << Handle::None;
    QTest::newRow("past the band top") << r << QPointF(200, 94) << Handle::None;
    // At width 6 both side bands cover the point; 104 is 2 from the right and 4 from the left, so
    // the nearer edge is chosen.
    QTest::newRow("thin: nearer right") << QRectF(100, 100, 6, 100) << QPointF(104, 150) << Handle::Right;
    QTest::newRow("thin: nearer left") << QRectF(100, 100, 6, 100) << QPointF(101, 150) << Handle::Left;
    // A null rectangle never produces a handle, even at its own origin.
    QTest::newRow("no selection") << QRectF() << QPointF(0, 0) << Handle::None;
}

void TestViewGeometry::hit()
{
    QFETCH(QRectF, rect);
    QFETCH(QPointF, point);
    QFETCH(Handle, handle);
    QCOMPARE(hit_handle(rect, point, 5), handle);
}

// Points round to the nearest whole grid line and are clamped to the photo's lines, which run from
// 0 to 4000 and 0 to 3000 inclusive, not to `QRect::right()` (3999).
void TestViewGeometry::snap_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPoint>("grid");
    QTest::newRow("nearest line") << QPointF(10.4, 10.6) << QPoint(10, 11);
    QTest::newRow("before the image") << QPointF(-5, -0.2) << QPoint(0, 0);
    QTest::newRow("past the image") << QPointF(5000.2, 2999.7) << QPoint(4000, 3000);
    // Values far beyond any int still clamp, here to 0 and 3000.
    QTest::newRow("far away") << QPointF(-1e12, 1e12) << QPoint(0, 3000);
}

void TestViewGeometry::snap()
{
    QFETCH(QPointF, point);
    QFETCH(QPoint, grid);
    QCOMPARE(snap_to_grid(point, photo), grid);
}

// The anchor is the press point and current the drag point; the result is normalised and kept
// inside `photo`. With a ratio, the axis asking for the larger width leads, and the other follows
// from `ratio_height`.
void TestViewGeometry::drawn_data()
{
    QTest::addColumn<QPoint>("anchor");
    QTest::addColumn<QPoint>("current");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QRect>("expected");

    // Corners become the rectangle's edges exclusively: 100..300 gives width 200, not 201.
    QTest::newRow("free") << QPoint(100, 100) << QPoint(300, 250) << 0.0 << QRect(100, 100, 200, 150);
    QTest::newRow("free, drawn backwards") << QPoint(300, 250) << QPoint(100, 100) << 0.0 << QRect(100, 100, 200, 150);
    QTest::newRow("free, anchor outside") << QPoint(-50, -20) << QPoint(100, 100) << 0.0 << QRect(0, 0, 100, 100);
    // Both corners are cut at the photo edge, leaving 100 x 100.
    QTest::newRow("free, past the corner") << QPoint(3900, 2900) << QPoint(4500, 3600) << 0.0 << QRect(3900, 2900, 100, 100);
    QTest::newRow("0.67 horizontal drag") << QPoint(100, 100) << QPoint(1100, 500) << 0.67 << QRect(100, 100, 1000, 670);
    // 1000 / 0.67 = 1492.5 -> 1493 wide, 1000.31 -> 1000 high
    QTest::newRow("0.67 vertical drag") << QPoint(100, 100) << QPoint(200, 1100) << 0.67 << QRect(100, 100, 1493, 1000);
    // dx = 600 outweighs dy / 1.5 = 266.7, so width 600 leads and height is 900.
    QTest::newRow("1.5") << QPoint(1000, 500) << QPoint(1600, 900) << 1.5 << QRect(1000, 500, 600, 900);
    // 400 / 1.5 = 266.7 -> 267 wide, 400.5 -> 401 high, up and left of the anchor
    QTest::newRow("1.5 up-left") << QPoint(1000, 1000) << QPoint(800, 600) << 1.5 << QRect(733, 599, 267, 401);
    // Room to the right is only 500, so width 500 and height 335.
    QTest::newRow("0.67 past the right edge") << QPoint(3500, 100) << QPoint(5000, 300) << 0.67 << QRect(3500, 100, 500, 335);
    // Dragging down wants 667 wide, but only 500 of height remains; `max_ratio_width` of 500 high
    // at 1.5 is 333, giving 333 x 500.
    QTest::newRow("1.5 past the bottom") << QPoint(100, 2500) << QPoint(600, 3500) << 1.5 << QRect(100, 2500, 333, 500);
    // Room is 300 left and 100 up; the widest width fitting 100 high at 0.67 is 149, placed to end
    // at the anchor: x = 300 - 149 = 151.
    QTest::newRow("0.67 past the top-left") << QPoint(300, 100) << QPoint(-500, -500) << 0.67 << QRect(151, 0, 149, 100);
    QTest::newRow("click, free") << QPoint(100, 100) << QPoint(100, 100) << 0.0 << QRect();
    QTest::newRow("click, 0.67") << QPoint(100, 100) << QPoint(100, 100) << 0.67 << QRect();
    QTest::newRow("free, flat") << QPoint(100, 100) << QPoint(300, 100) << 0.0 << QRect();
    // One pixel wide at 0.67 rounds to height 1, a valid 1 x 1 selection.
    QTest::newRow("0.67 one pixel") << QPoint(10, 10) << QPoint(11, 10) << 0.67 << QRect(10, 10, 1, 1);
    // 1 x 0.4 rounds to height 0, so the selection is empty.
    QTest::newRow("0.4 one pixel is nothing") << QPoint(10, 10) << QPoint(11, 10) << 0.4 << QRect();
}

void TestViewGeometry::drawn()
{
    QFETCH(QPoint, anchor);
    QFETCH(QPoint, current);
    QFETCH(double, ratio);
    QFETCH(QRect, expected);
    const QRect r = drawn_rect(anchor, current, ratio, photo);
    QCOMPARE(r, expected);
    QVERIFY(valid_selection(r, ratio, photo));
    // Empty bounds always yield an empty selection, whatever the drag.
    QCOMPARE(drawn_rect(anchor, current, ratio, QRect()), QRect());
}

// Corner handles keep the opposite corner fixed. Edge handles move one edge, and with a ratio the
// other axis is resized about the old centre. Free edge handles ignore the other coordinate of the
// drag point.
void TestViewGeometry::resized_data()
{
    QTest::addColumn<QRect>("start");
    QTest::addColumn<Handle>("handle");
    QTest::addColumn<QPoint>("current");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QRect>("expected");

    const QRect s(1000, 1000, 1000, 670); // right at 2000, bottom at 1670
    QTest::newRow("bottom-right corner") << s << Handle::BottomRight << QPoint(2500, 1100) << 0.67 << QRect(1000, 1000, 1500, 1005);
    // The fixed corner is bottom-right (2000, 1670): width 1500, height 1005, so top is 1670 -
    // 1005 = 665.
    QTest::newRow("top-left corner") << s << Handle::TopLeft << QPoint(500, 1200) << 0.67 << QRect(500, 665, 1500, 1005);
    // Old vertical centre is 1000 + 335 = 1335; new height 335 centred there starts at 1335 -
    // 167.5, stored as 1167.
    QTest::newRow("right edge, height follows about the centre") << s << Handle::Right << QPoint(1500, 0) << 0.67 << QRect(1000, 1167, 500, 335);
    QTest::newRow("bottom edge, width follows about the centre") << s << Handle::Bottom << QPoint(0, 2005) << 0.67 << QRect(750, 1000, 1500, 1005);
    // Width is limited to 3000 by the right edge; height 2010 about centre 1335 starts at 330 and
    // still fits.
    QTest::newRow("right edge past the image") << s << Handle::Right << QPoint(5000, 0) << 0.67 << QRect(1000, 330, 3000, 2010);
    // Height is limited to 1000 by the bottom; width 1000 / 0.67 = 1492.5 becomes 1493, centred
    // about x 1500 to start at 753.
    QTest::newRow("bottom edge past the image")
        << QRect(1000, 2000, 1000, 670) << Handle::Bottom << QPoint(0, 3500) << 0.67 << QRect(753, 2000, 1493, 1000);
    // Centred about y 335, height 1340 would start at -335, so it is pushed down to 0 instead of
    // shrunk.
    QTest::newRow("right edge grows past the top")
        << QRect(1000, 0, 1000, 670) << Handle::Right << QPoint(3000, 0) << 0.67 << QRect(1000, 0, 2000, 1340);
    QTest::newRow("free left edge") << s << Handle::Left << QPoint(500, 3000) << 0.0 << QRect(500, 1000, 1500, 670);
    QTest::newRow("free top edge") << s << Handle::Top << QPoint(0, 1500) << 0.0 << QRect(1000, 1500, 1000, 170);
    // Dragging the right edge past the left one flips the rectangle: the old left edge at 1000
    // becomes the right edge.
    QTest::newRow("free right edge flipped") << s << Handle::Right << QPoint(600, 0) << 0.0 << QRect(600, 1000, 400, 670);
    QTest::newRow("free corner") << s << Handle::TopRight << QPoint(2200, 900) << 0.0 << QRect(1000, 900, 1200, 770);
    // Dragging an edge onto the opposite edge leaves zero width, which gives an empty selection.
    QTest::newRow("edge onto the other edge") << s << Handle::Left << QPoint(2000, 1200) << 0.0 << QRect();
    QTest::newRow("inside: unchanged") << s << Handle::Inside << QPoint(0, 0) << 0.67 << s;
}

void TestViewGeometry::resized()
{
    QFETCH(QRect, start);
    QFETCH(Handle, handle);
    QFETCH(QPoint, current);
    QFETCH(double, ratio);
    QFETCH(QRect, expected);
    const QRect r = resized_rect(start, handle, current, ratio, photo);
    QCOMPARE(r, expected);
    QVERIFY(valid_selection(r, ratio, photo));
}

// Each row moves a 1000 x 670 rectangle at (1000, 1000). The delta is limited so the rectangle
// stays inside `photo` with its size unchanged.
void TestViewGeometry::moved_data()
{
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("inside") << QPoint(500, -200) << QRect(1500, 800, 1000, 670);
    QTest::newRow("past the right") << QPoint(5000, 0) << QRect(3000, 1000, 1000, 670);
    QTest::newRow("past the top-left") << QPoint(-5000, -5000) << QRect(0, 0, 1000, 670);
    // Lowest allowed top is 3000 - 670 = 2330.
    QTest::newRow("past the bottom") << QPoint(0, 2000) << QRect(1000, 2330, 1000, 670);
    QTest::newRow("still") << QPoint(0, 0) << QRect(1000, 1000, 1000, 670);
}

void TestViewGeometry::moved()
{
    QFETCH(QPoint, delta);
    QFETCH(QRect, expected);
    QCOMPARE(moved_rect(QRect(1000, 1000, 1000, 670), delta, photo), expected);
}

// With a ratio, height is recomputed from width first and the result is shrunk to fit without
// losing the ratio. Free rectangles are cut at the photo edges, as the rows show.
void TestViewGeometry::clamped_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("height from width") << QRect(100, 100, 1000, 500) << 0.67 << QRect(100, 100, 1000, 670);
    // 100 of width remains at x 3900, so 100 x 67.
    QTest::newRow("shrinks at the right, keeps the ratio") << QRect(3900, 0, 400, 268) << 0.67 << QRect(3900, 0, 100, 67);
    // Free: an origin before the photo is brought to (0, 0) with its 500 x 335 size kept, not cut.
    QTest::newRow("free, corner brought inside") << QRect(-100, -100, 500, 335) << 0.0 << QRect(0, 0, 500, 335);
    // Free: the part past x 4000 and y 3000 is cut off, leaving 200 x 100.
    QTest::newRow("free, cut at the edges") << QRect(3800, 2900, 500, 500) << 0.0 << QRect(3800, 2900, 200, 100);
    QTest::newRow("entirely outside") << QRect(5000, 10, 100, 100) << 0.0 << QRect();
    // Negative width and height are normalised before clamping.
    QTest::newRow("negative size normalised") << QRect(600, 600, -200, -100) << 0.0 << QRect(400, 500, 200, 100);
    // 6000 high cannot fit; the widest width whose 1.5 height fits in 3000 is 2000.
    QTest::newRow("1.5 too tall") << QRect(0, 0, 4000, 6000) << 1.5 << QRect(0, 0, 2000, 3000);
    // The given height 1 is ignored; 4000 x 0.67 = 2680 fits.
    QTest::newRow("0.67 whole width") << QRect(0, 0, 4000, 1) << 0.67 << QRect(0, 0, 4000, 2680);
    QTest::newRow("empty") << QRect() << 0.67 << QRect();
}

void TestViewGeometry::clamped()
{
    QFETCH(QRect, rect);
    QFETCH(double, ratio);
    QFETCH(QRect, expected);
    const QRect r = clamped_rect(rect, ratio, photo);
    QCOMPARE(r, expected);
    QVERIFY(valid_selection(r, ratio, photo));
}

void TestViewGeometry::random_drags_keep_rules_data()
{
    QTest::addColumn<double>("ratio");
    QTest::newRow("free") << 0.0;
    QTest::newRow("0.67") << 0.67;
    QTest::newRow("1.5") << 1.5;
    QTest::newRow("0.7") << 0.7;
    QTest::newRow("1.43") << 1.43;
    QTest::newRow("1.42") << 1.42;
}

// The seed is fixed, so all 3000 rounds replay identically. Every result must pass
// `valid_selection`. Resizing from each handle, moving, and clamping are tried on each non-empty
// drawn selection; moving must also keep the size.
void TestViewGeometry::random_drags_keep_rules()
{
    QFETCH(double, ratio);
    QRandomGenerator rng(2016);
    // Points reach 800 pixels past each side of the photo, so clamping paths are exercised as well
    // as interior ones.
    auto point = [&rng] { return QPoint(rng.bounded(-800, 4800), rng.bounded(-800, 3800)); };
    const Handle handles[] = {Handle::Left, Handle::Right, Handle::Top, Handle::Bottom,
                              Handle::TopLeft, Handle::TopRight, Handle::BottomLeft, Handle::BottomRight};
    for (int i = 0; i < 3000; ++i) {
        const QRect drawn = drawn_rect(point(), point(), ratio, photo);
        QVERIFY(valid_selection(drawn, ratio, photo));
        if (drawn.isEmpty())
            continue;
        for (const Handle h : handles)
            QVERIFY(valid_selection(resized_rect(drawn, h, point(), ratio, photo), ratio, photo));
        const QRect moved = moved_rect(drawn, point(), photo);
        QVERIFY(valid_selection(moved, ratio, photo));
        QCOMPARE(moved.size(), drawn.size());
        // Two random corners may come in either order, so this also feeds clamping with
        // negative-size rectangles.
        QVERIFY(valid_selection(clamped_rect(QRect(point(), point()), ratio, photo), ratio, photo));
    }
}

// Turning swaps the frame's orientation about its centre: the new width is the old height and the
// new height comes from `ratio_height`. It is shrunk if too large for the bounds and otherwise
// pushed inside.
void TestViewGeometry::turned_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<QRect>("turned");

    const QRect photo(0, 0, 4000, 3000);
    // A 1000 x 700 frame in the middle becomes 700 x 1000 about the same centre (2000, 1500).
    QTest::newRow("middle") << QRect(1500, 1150, 1000, 700) << 1.43 << photo << QRect(1650, 1000, 700, 1001);
    // Centre is (2000, 1499.5); width 1001 and height round(1001 x 0.7) = 701 place it at (1500,
    // 1149).
    QTest::newRow("and back") << QRect(1650, 999, 700, 1001) << 0.7 << photo << QRect(1500, 1149, 1001, 701);
    // Too tall to stand in the photo: as large as fits, still about the centre.
    QTest::newRow("whole width") << QRect(0, 200, 4000, 2800) << 1.43 << photo << QRect(951, 0, 2098, 3000);
    // Near an edge it is pushed inside.
    QTest::newRow("at the left edge") << QRect(0, 0, 1000, 700) << 1.43 << photo << QRect(150, 0, 700, 1001);
    // The turned frame would end at y 3150.5, so it is pushed up to end at 3000: 3000 - 1001 =
    // 1999.
    QTest::newRow("at the bottom right") << QRect(3000, 2300, 1000, 700) << 1.43 << photo
                                         << QRect(3150, 1999, 700, 1001);
    // Bounds need not start at the origin: centre y 145 would start the 105 high frame at 92.5, so
    // it is pushed to the bounds top, 100.
    QTest::newRow("offset bounds") << QRect(110, 110, 100, 70) << 1.5 << QRect(100, 100, 150, 120)
                                   << QRect(125, 100, 70, 105);
    // Turning needs a ratio; with 0 the result is empty.
    QTest::newRow("no ratio") << QRect(0, 0, 10, 10) << 0.0 << photo << QRect();
    QTest::newRow("empty") << QRect() << 1.5 << photo << QRect();
}

// Beyond the exact table, any non-empty result is checked to lie in its bounds and keep the ratio
// rule.
void TestViewGeometry::turned()
{
    QFETCH(QRect, rect);
    QFETCH(double, ratio);
    QFETCH(QRect, bounds);
    QFETCH(QRect, turned);
    const QRect got = turned_rect(rect, ratio, bounds);
    QCOMPARE(got, turned);
    if (!got.isEmpty()) {
        QVERIFY(bounds.contains(got));
        QCOMPARE(got.height(), ratio_height(got.width(), ratio));
    }
}

// Builds a main without a GUI application, enough for pure geometry. The `.moc` include is needed
// because the Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestViewGeometry)
#include "test_view_geometry.moc"
