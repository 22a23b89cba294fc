/*
 * Tests for the ImageView widget: init creates a shown 800 x 600 view holding a 4000 x 3000
 * pattern fitted at zoom 0.2, so one view pixel maps to five image pixels, and cleanup deletes it
 * after each test. Mouse events go in at widget coordinates, while selections are checked in image
 * pixels through that 1 : 5 mapping. An aspect ratio is height divided by width, and 0 means a
 * free selection. The tests also cover the signals, rotation, crop, resampling and file round
 * trips, plus the paint cache counter and the selection_ants timer, which must stay idle while
 * nothing is shown.
 */
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>

#include "image_view.h"

namespace {

// Every pixel of a picture up to 4096 x 4096 gets its own colour, so a moved pixel shows.
QImage pattern(int w, int h)
{
    // Red is the low byte of x, green the low byte of y, and blue holds the high nibbles of x and
    // y; for example, (300, 5) gives (44, 5, 0x10).
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(x & 0xff, y & 0xff, ((x >> 8) & 0xf) << 4 | ((y >> 8) & 0xf));
    }
    return img;
}

int held_height(int width, double ratio)
{
    // Rounds half up, so width 1000 at 0.67 gives 670, and 333 at 1.5 gives 499.5, which becomes
    // 500.
    return int(std::floor(width * ratio + 0.5));
}

bool in_ratio(const QRect& r, double ratio)
{
    // A ratio of 0 or below means free, so any shape passes.
    return ratio <= 0 || r.height() == held_height(r.width(), ratio);
}

} // namespace

// Drives one ImageView through mouse events and calls, checking the selection, the image, the
// zoom, the signals and the painting.
class TestImageView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fit_on_show();
    void set_image_refits_and_drops_selection();
    void draw_selection_data();
    void draw_selection();
    void drag_beyond_widget_stays_inside_data();
    void drag_beyond_widget_stays_inside();
    void move_selection();
    void resize_by_handle_data();
    void resize_by_handle();
    void click_leaves_no_selection();
    void select_applies_rules_data();
    void select_applies_rules();
    void ratio_change_keeps_selection();
    void drag_scrolls_when_zoomed_in();
    void double_click_signal();
    void release_signal_data();
    void release_signal();
    void not_selectable();
    void crop_takes_the_selected_pixels();
    void crop_without_selection_changes_nothing();
    void rotate_moves_pixels_data();
    void rotate_moves_pixels();
    void rotate_round_trips();
    void rotate_zoom();
    void rotate_other_angle_white_corners();
    void resample();
    void load_and_save();
    void ants_run_only_for_shown_selection();
    void paint_cache_reused();
    void hidden_view_builds_nothing();
    void paint_timing();

private:
    // Presses at from, moves in steps equal steps using integer division, and releases at to.
    void drag(QPoint from, QPoint to, int steps = 4);
    // Built once in initTestCase and shared by every test, since 12 million pixels would be costly
    // to rebuild each time.
    QImage big_;
    // Created in init and deleted in cleanup, so every test starts from the same fitted view.
    ImageView* view_ = nullptr;
};

void TestImageView::initTestCase()
{
    big_ = pattern(4000, 3000);
}

void TestImageView::init()
{
    view_ = new ImageView;
    view_->resize(800, 600);
    // The view is shown and exposed before the image is set, so the fit below uses the real 800 x
    // 600 size.
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_));
    view_->set_image(big_);
    view_->Fit();
    // 4000 x 3000 in 800 x 600: one view pixel is five image pixels, no margin.
    QCOMPARE(view_->zoom(), 0.2);
    QCOMPARE(view_->map_to_view(QPointF(0, 0)), QPointF(0, 0));
}

void TestImageView::cleanup()
{
    delete view_;
    view_ = nullptr;
}

void TestImageView::drag(QPoint from, QPoint to, int steps)
{
    QTest::mousePress(view_, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(view_, from + (to - from) * i / steps);
    QTest::mouseRelease(view_, Qt::LeftButton, {}, to);
}

void TestImageView::fit_on_show()
{
    view_->resize(1000, 600);
    // At 1000 x 600 the height limits the fit: min(0.25, 0.2) = 0.2, giving an 800-pixel-wide
    // picture with (1000 - 800) / 2 = 100 on each side.
    QCOMPARE(view_->zoom(), 0.2);
    QCOMPARE(view_->map_to_view(QPointF(0, 0)), QPointF(100, 0)); // centred
    view_->resize(400, 600);
    // 400 / 4000 = 0.1 is now smaller than 600 / 3000.
    QCOMPARE(view_->zoom(), 0.1); // the fit follows the widget
    view_->set_zoom(0.5);
    view_->resize(800, 600);
    QCOMPARE(view_->zoom(), 0.5); // until a zoom is set
    view_->Fit();
    QCOMPARE(view_->zoom(), 0.2);
    // The two mappings must be exact inverses at a point that is not on the five-pixel grid.
    QCOMPARE(view_->map_to_image(view_->map_to_view(QPointF(1234, 567))), QPointF(1234, 567));
}

void TestImageView::set_image_refits_and_drops_selection()
{
    // A selection exists before the new image is set, so its removal can be seen.
    view_->select(QRect(100, 100, 500, 500));
    QVERIFY(view_->Selected());
    QSignalSpy changed(view_, &ImageView::image_changed);
    view_->set_image(pattern(1000, 500));
    QVERIFY(!view_->Selected());
    QCOMPARE(changed.count(), 1);
    // 1000 x 500 fits at min(0.8, 1.2) = 0.8, giving 800 x 400 with (600 - 400) / 2 = 100 above.
    QCOMPARE(view_->zoom(), 0.8);
    QCOMPARE(view_->map_to_view(QPointF(0, 0)), QPointF(0, 100));
}

void TestImageView::draw_selection_data()
{
    QTest::addColumn<double>("ratio");
    // 0.67 is about 100 / 150, a landscape frame; 1.5 is the portrait one.
    QTest::newRow("150x100 horizontal") << 0.67;
    QTest::newRow("150x100 vertical") << 1.5;
    QTest::newRow("143x100 vertical") << 1.43;
    QTest::newRow("free") << 0.0;
}

void TestImageView::draw_selection()
{
    QFETCH(double, ratio);
    view_->setSelectionAspectRatio(ratio);
    const QPoint from(100, 100), to(300, 250);
    QTest::mousePress(view_, Qt::LeftButton, {}, from);
    // Every intermediate move must already keep the ratio, not just the release.
    for (int i = 1; i <= 10; ++i) {
        QTest::mouseMove(view_, from + (to - from) * i / 10);
        const QRect s = view_->selection();
        QVERIFY2(in_ratio(s, ratio), qPrintable(QStringLiteral("%1x%2").arg(s.width()).arg(s.height())));
    }
    QTest::mouseRelease(view_, Qt::LeftButton, {}, to);
    const QRect s = view_->selection();
    QVERIFY(view_->Selected());
    // The press at view (100, 100) times 5 gives image (500, 500).
    QCOMPARE(s.topLeft(), QPoint(500, 500)); // the press point, in image pixels
    QVERIFY(in_ratio(s, ratio));
    // A free drag over 200 x 150 view pixels is 1000 x 750 image pixels, a shape of 0.75.
    QVERIFY(std::abs(s.height() - s.width() * (ratio > 0 ? ratio : 0.75)) <= 0.5);
    // The selection reaches the mouse: 1000 x 750 image pixels were dragged over.
    QVERIFY(s.width() >= 1000 && s.height() >= 750);
    if (ratio == 0)
        QCOMPARE(s, QRect(500, 500, 1000, 750));
}

void TestImageView::drag_beyond_widget_stays_inside_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("expected");
    // Press at image (3500, 2500): 500 pixels of room each way; 500 x 335 is the widest 0.67 fit.
    QTest::newRow("0.67 past bottom-right") << 0.67 << QPoint(700, 500) << QPoint(1000, 900) << QRect(3500, 2500, 500, 335);
    // Press at image (500, 500) towards the top-left: 333 x 500 (499.5 rounds to 500).
    QTest::newRow("1.5 past top-left") << 1.5 << QPoint(100, 100) << QPoint(-300, -300) << QRect(167, 0, 333, 500);
    // Pressing at view (700, 100) gives image (3500, 500); x stops at the edge, 500 wide, while y
    // follows the mouse: (200 - 100) * 5 = 500.
    QTest::newRow("free past the right") << 0.0 << QPoint(700, 100) << QPoint(2000, 200) << QRect(3500, 500, 500, 500);
}

void TestImageView::drag_beyond_widget_stays_inside()
{
    QFETCH(double, ratio);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, expected);
    view_->setSelectionAspectRatio(ratio);
    drag(from, to, 8);
    QCOMPARE(view_->selection(), expected);
    // Whatever the mouse did, the selection must stay inside the image.
    QVERIFY(view_->image().rect().contains(view_->selection()));
}

void TestImageView::move_selection()
{
    view_->setSelectionAspectRatio(0.67);
    view_->select(QRect(1000, 1000, 1000, 670)); // view (200, 200) - (400, 334)
    // The press lands inside the selection, near its middle, so the drag moves it instead of
    // drawing a new one.
    QTest::mousePress(view_, Qt::LeftButton, {}, QPoint(300, 267));
    QTest::mouseMove(view_, QPoint(400, 300));
    // A move of (100, 33) view pixels is (500, 165) image pixels.
    QCOMPARE(view_->selection(), QRect(1500, 1165, 1000, 670));
    QTest::mouseMove(view_, QPoint(2000, 2000)); // far past the widget
    // Clamped at the far corners: 4000 - 1000 = 3000 and 3000 - 670 = 2330.
    QCOMPARE(view_->selection(), QRect(3000, 2330, 1000, 670));
    QTest::mouseMove(view_, QPoint(-2000, 250));
    // The offset is measured from the press point, not from the last position: y moves 250 - 267 =
    // -17 view pixels, that is -85 image pixels, while x is clamped at 0.
    QCOMPARE(view_->selection(), QRect(0, 1000 - 85, 1000, 670));
    QTest::mouseRelease(view_, Qt::LeftButton, {}, QPoint(-2000, 250));
    // Releasing outside the widget keeps the last clamped position.
    QCOMPARE(view_->selection(), QRect(0, 915, 1000, 670));
}

void TestImageView::resize_by_handle_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QPoint>("grab");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("expected");
    // Start: image (1000, 1000, 1000, 670), shown at view (200, 200) - (400, 334).
    QTest::newRow("bottom-right corner") << 0.67 << QPoint(400, 334) << QPoint(500, 350) << QRect(1000, 1000, 1500, 1005);
    // The left edge goes to the mouse's image x, 100 -> 500, with the opposite corner (2000, 1670)
    // fixed; height 1005, so the top is 1670 - 1005 = 665.
    QTest::newRow("top-left corner") << 0.67 << QPoint(201, 201) << QPoint(100, 240) << QRect(500, 665, 1500, 1005);
    // The right edge moves to image x 1500, a width of 500 and a height of 335, which stays
    // centred on the old middle row 1335, giving a top of 1167.
    QTest::newRow("right edge") << 0.67 << QPoint(399, 267) << QPoint(300, 267) << QRect(1000, 1167, 500, 335);
    // The bottom edge moves to 2005, a height of 1005 and a width of 1500, centred on the old
    // middle column 1500, giving a left of 750.
    QTest::newRow("bottom edge") << 0.67 << QPoint(300, 333) << QPoint(300, 401) << QRect(750, 1000, 1500, 1005);
    // Room is 3000 x 2000 below-right of the anchor; 2985 is the widest 0.67 width in 2000 rows.
    QTest::newRow("corner past the image") << 0.67 << QPoint(400, 334) << QPoint(1200, 1200) << QRect(1000, 1000, 2985, 2000);
    // Free: both axes follow the mouse, 500 -> 2500 and 350 -> 1750.
    QTest::newRow("free corner") << 0.0 << QPoint(400, 334) << QPoint(500, 350) << QRect(1000, 1000, 1500, 750);
    // An edge handle in free mode moves only its own axis; the vertical part of the drag is
    // ignored.
    QTest::newRow("free left edge") << 0.0 << QPoint(200, 267) << QPoint(100, 500) << QRect(500, 1000, 1500, 670);
}

void TestImageView::resize_by_handle()
{
    QFETCH(double, ratio);
    QFETCH(QPoint, grab);
    QFETCH(QPoint, to);
    QFETCH(QRect, expected);
    view_->setSelectionAspectRatio(ratio);
    view_->select(QRect(1000, 1000, 1000, 670));
    QTest::mousePress(view_, Qt::LeftButton, {}, grab);
    for (int i = 1; i <= 5; ++i) {
        QTest::mouseMove(view_, grab + (to - grab) * i / 5);
        // Each step must keep the ratio and stay inside the image, not just the end.
        QVERIFY(in_ratio(view_->selection(), ratio));
        QVERIFY(view_->image().rect().contains(view_->selection()));
    }
    QTest::mouseRelease(view_, Qt::LeftButton, {}, to);
    QCOMPARE(view_->selection(), expected);
}

void TestImageView::click_leaves_no_selection()
{
    view_->setSelectionAspectRatio(0.67);
    // A press and release at one point leaves nothing selected.
    QTest::mouseClick(view_, Qt::LeftButton, {}, QPoint(100, 100));
    QVERIFY(!view_->Selected());
    view_->select(QRect(1000, 1000, 1000, 670));
    QTest::mouseClick(view_, Qt::LeftButton, {}, QPoint(600, 500)); // outside the selection
    QVERIFY(!view_->Selected());
    QCOMPARE(view_->selection(), QRect());
    view_->select(QRect(1000, 1000, 1000, 670));
    // A click inside is a move by zero and keeps the selection.
    QTest::mouseClick(view_, Qt::LeftButton, {}, QPoint(300, 267)); // inside: stays
    QCOMPARE(view_->selection(), QRect(1000, 1000, 1000, 670));
}

void TestImageView::select_applies_rules_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QRect>("asked");
    QTest::addColumn<QRect>("expected");
    // The height always comes from the width: 1000 * 0.67 = 670, whatever height was asked.
    QTest::newRow("height from width") << 0.67 << QRect(100, 100, 1000, 10) << QRect(100, 100, 1000, 670);
    QTest::newRow("1.5") << 1.5 << QRect(0, 0, 100, 100) << QRect(0, 0, 100, 150);
    // From x 3900 only 100 pixels are left, and the height follows: 100 * 0.67 = 67.
    QTest::newRow("shrinks at the edge, ratio kept") << 0.67 << QRect(3900, 0, 400, 268) << QRect(3900, 0, 100, 67);
    // Free selections are cut separately: 4000 - 3800 = 200 and 3000 - 2900 = 100.
    QTest::newRow("free, cut at the edge") << 0.0 << QRect(3800, 2900, 500, 500) << QRect(3800, 2900, 200, 100);
    QTest::newRow("outside: none") << 0.67 << QRect(5000, 100, 100, 67) << QRect();
    // A zero width gives no selection.
    QTest::newRow("empty: none") << 0.0 << QRect(10, 10, 0, 10) << QRect();
}

void TestImageView::select_applies_rules()
{
    QFETCH(double, ratio);
    QFETCH(QRect, asked);
    QFETCH(QRect, expected);
    view_->setSelectionAspectRatio(ratio);
    view_->select(asked);
    QCOMPARE(view_->selection(), expected);
    QCOMPARE(view_->Selected(), !expected.isEmpty());
    view_->DeSelect();
    QVERIFY(!view_->Selected());
}

void TestImageView::ratio_change_keeps_selection()
{
    view_->setSelectionAspectRatio(0.67);
    view_->select(QRect(0, 0, 1000, 670));
    view_->setSelectionAspectRatio(1.5);
    QCOMPARE(view_->SelectionAspectRatio(), 1.5);
    // A new ratio applies to later selections and does not reshape the current one.
    QCOMPARE(view_->selection(), QRect(0, 0, 1000, 670));
    view_->setSelectionAspectRatio(-3);
    // A negative ratio is stored as 0, meaning free.
    QCOMPARE(view_->SelectionAspectRatio(), 0.0);
}

void TestImageView::drag_scrolls_when_zoomed_in()
{
    // At zoom 1.0 the 4000 x 3000 image is much larger than the 800 x 600 window.
    view_->set_zoom(1.0); // 4000 x 3000 behind an 800 x 600 window
    view_->setSelectionAspectRatio(0.67);
    const QPointF before = view_->map_to_view(QPointF(0, 0));
    QTest::mousePress(view_, Qt::LeftButton, {}, QPoint(400, 300));
    // Repeated moves to one point past the right edge; the test waits for nothing, so the scroll
    // must follow from these moves.
    for (int i = 0; i < 5; ++i)
        QTest::mouseMove(view_, QPoint(900, 350));
    const QPointF after = view_->map_to_view(QPointF(0, 0));
    QVERIFY2(after.x() < before.x(), "dragging past the right edge scrolls right");
    // y of 350 is inside the window, so nothing scrolls vertically.
    QCOMPARE(after.y(), before.y());
    QTest::mouseRelease(view_, Qt::LeftButton, {}, QPoint(900, 350));
    const QRect s = view_->selection();
    QVERIFY(view_->Selected());
    QVERIFY(in_ratio(s, 0.67));
    QVERIFY(view_->image().rect().contains(s));
    // The selection ends under the mouse, which now points further into the picture.
    QCOMPARE(s.x() + s.width(), int(std::lround(view_->map_to_image(QPointF(900, 350)).x())));
    QCOMPARE(view_->zoom(), 1.0);

    // At the fit nothing scrolls.
    view_->Fit();
    const QPointF fitted = view_->map_to_view(QPointF(0, 0));
    drag(QPoint(400, 300), QPoint(900, 700));
    QCOMPARE(view_->map_to_view(QPointF(0, 0)), fitted);
}

void TestImageView::double_click_signal()
{
    QSignalSpy dbl(view_, &ImageView::double_clicked);
    QTest::mouseClick(view_, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseDClick(view_, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseRelease(view_, Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(dbl.count(), 1);
    // The signal carries the view itself as its first argument.
    QCOMPARE(dbl.at(0).at(0).value<ImageView*>(), view_);
    QTest::mouseDClick(view_, Qt::RightButton, {}, QPoint(50, 50));
    QTest::mouseRelease(view_, Qt::RightButton, {}, QPoint(50, 50));
    // A right-button double click must not emit.
    QCOMPARE(dbl.count(), 1);
}

void TestImageView::release_signal_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("mods");
    QTest::newRow("right") << Qt::RightButton << Qt::KeyboardModifiers();
    QTest::newRow("right with shift") << Qt::RightButton << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("left") << Qt::LeftButton << Qt::KeyboardModifiers();
    QTest::newRow("middle") << Qt::MiddleButton << Qt::KeyboardModifiers(Qt::ControlModifier);
}

void TestImageView::release_signal()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, mods);
    view_->select(QRect(1000, 1000, 1000, 670));
    QSignalSpy released(view_, &ImageView::mouse_released);
    // The click lands inside the selection at view (300, 250).
    QTest::mouseClick(view_, button, mods, QPoint(300, 250));
    QCOMPARE(released.count(), 1);
    const QList<QVariant> args = released.at(0);
    QCOMPARE(args.at(0).value<ImageView*>(), view_);
    QCOMPARE(args.at(1).value<Qt::MouseButton>(), button);
    QCOMPARE(args.at(2).value<Qt::KeyboardModifiers>(), mods);
    // The position is passed in widget coordinates, not image pixels.
    QCOMPARE(args.at(3).toPoint(), QPoint(300, 250));
    if (button != Qt::LeftButton) // other buttons leave the selection alone
        QCOMPARE(view_->selection(), QRect(1000, 1000, 1000, 670));
}

void TestImageView::not_selectable()
{
    view_->set_selectable(false);
    // With selection turned off, a full drag selects nothing.
    drag(QPoint(100, 100), QPoint(300, 300));
    QVERIFY(!view_->Selected());
}

void TestImageView::crop_takes_the_selected_pixels()
{
    view_->setSelectionAspectRatio(0.67);
    // Odd offsets with a unique colour for each pixel make any one-pixel shift show.
    view_->select(QRect(123, 456, 1000, 670));
    QSignalSpy changed(view_, &ImageView::image_changed);
    view_->CropSel();
    QCOMPARE(changed.count(), 1);
    QVERIFY(!view_->Selected());
    const QImage& out = view_->image();
    QCOMPARE(out.size(), QSize(1000, 670));
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if (out.pixel(x, y) != big_.pixel(123 + x, 456 + y))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
    // 1000 x 670 fits at min(0.8, 0.896) = 0.8.
    QCOMPARE(view_->zoom(), 0.8); // refitted: 1000 x 670 in 800 x 600
}

void TestImageView::crop_without_selection_changes_nothing()
{
    // An unchanged cacheKey means the very same image data, not a copy of it.
    const qint64 key = view_->image().cacheKey();
    QSignalSpy changed(view_, &ImageView::image_changed);
    view_->CropSel();
    QCOMPARE(view_->image().cacheKey(), key);
    QCOMPARE(changed.count(), 0);
}

void TestImageView::rotate_moves_pixels_data()
{
    QTest::addColumn<double>("degrees");
    // Positive angles turn counter-clockwise; -270 and 450 are both 90, and -180 is 180.
    QTest::newRow("quarter counter-clockwise") << 90.0;
    QTest::newRow("quarter clockwise") << -90.0;
    QTest::newRow("half") << 180.0;
    QTest::newRow("three quarters clockwise = quarter counter-clockwise") << -270.0;
    QTest::newRow("450 = 90") << 450.0;
    QTest::newRow("-180") << -180.0;
}

void TestImageView::rotate_moves_pixels()
{
    QFETCH(double, degrees);
    // 37 x 23 is odd and not square, so a swapped axis or an off-by-one shows.
    const QImage src = pattern(37, 23);
    const int w = src.width(), h = src.height();
    view_->set_image(src);
    // Metadata set through meta() must survive the rotation.
    view_->meta().exif_datetime_original = QStringLiteral("2016:07:15 10:20:30");
    view_->select(QRect(1, 1, 10, 10));
    view_->Rotate(degrees);
    QVERIFY(!view_->Selected());
    QCOMPARE(view_->meta().exif_datetime_original, QStringLiteral("2016:07:15 10:20:30"));
    const QImage& out = view_->image();
    // Brings any angle into 0..359; for example, -270 % 360 = -270, + 360 = 90, % 360 = 90.
    const int turn = ((int(degrees) % 360) + 360) % 360;
    QCOMPARE(out.size(), turn == 180 ? src.size() : src.size().transposed());
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            // Where each output pixel comes from, turning counter-clockwise by `turn`.
            QPoint from;
            // For 90, output (0, 0) comes from (w - 1, 0), the top-right; the else branch covers
            // 180, as no row gives 0.
            if (turn == 90)
                from = QPoint(w - 1 - y, x);
            else if (turn == 270)
                from = QPoint(y, h - 1 - x);
            else
                from = QPoint(w - 1 - x, h - 1 - y);
            if (out.pixel(x, y) != src.pixel(from))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
        }
}

void TestImageView::rotate_round_trips()
{
    QImage start = pattern(4000, 3000);
    view_->set_image(start);
    view_->Rotate(90);
    QCOMPARE(view_->image().pixel(0, 0), start.pixel(3999, 0)); // top-right went to top-left
    QCOMPARE(view_->image().size(), QSize(3000, 4000));
    view_->Rotate(-90);
    // A quarter turn and back must give the identical image.
    QVERIFY(view_->image() == start);
    // Four quarter turns must also give it back.
    for (int i = 0; i < 4; ++i)
        view_->Rotate(-90);
    QVERIFY(view_->image() == start);
    // Rotation must not change the pixel format.
    QCOMPARE(view_->image().format(), QImage::Format_RGB32);
}

void TestImageView::rotate_zoom()
{
    view_->Rotate(90); // fit mode: refitted to the new shape
    // 3000 x 4000 fits at min(800 / 3000, 600 / 4000) = 0.15.
    QCOMPARE(view_->zoom(), 0.15);
    view_->Rotate(180);
    QCOMPARE(view_->zoom(), 0.15);
    // Once a zoom is set, rotations keep it in place of refitting.
    view_->set_zoom(0.5);
    view_->Rotate(180);
    QCOMPARE(view_->zoom(), 0.5);
    view_->Rotate(-90);
    QCOMPARE(view_->zoom(), 0.5);
}

void TestImageView::rotate_other_angle_white_corners()
{
    view_->set_image(pattern(200, 100));
    // 30 degrees is no quarter turn, so the picture's bounding box grows and its corners are
    // filled with white.
    view_->Rotate(30);
    const QImage& out = view_->image();
    QVERIFY(out.width() > 200 && out.height() > 100);
    QCOMPARE(out.pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(out.pixel(out.width() - 1, out.height() - 1), qRgb(255, 255, 255));
}

void TestImageView::resample()
{
    QSignalSpy changed(view_, &ImageView::image_changed);
    // Resampling to the current size emits nothing.
    view_->Resample(4000, 3000); // already that size
    QCOMPARE(changed.count(), 0);
    view_->set_image(pattern(400, 300));
    // 400 x 300 to 1181 x 1772: the proportions change and the exact size is kept.
    view_->Resample(1181, 1772); // proportions not kept
    QCOMPARE(view_->image().size(), QSize(1181, 1772));
    QImage grey(4, 4, QImage::Format_RGB32);
    grey.fill(qRgb(10, 20, 30));
    view_->set_image(grey);
    view_->Resample(9, 7);
    QCOMPARE(view_->image().pixel(4, 3), qRgb(10, 20, 30)); // a flat colour stays flat
    // A zero width leaves the 9 x 7 image as it was.
    view_->Resample(0, 7);
    QCOMPARE(view_->image().size(), QSize(9, 7));
}

void TestImageView::load_and_save()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const qint64 key = view_->image().cacheKey();
    // A failed load sets last_error and keeps the image.
    QVERIFY(!view_->LoadFromFile(dir.filePath("missing.jpg")));
    QVERIFY(!view_->last_error().isEmpty());
    QCOMPARE(view_->image().cacheKey(), key);

    const QString path = dir.filePath("small.png");
    const QImage small = pattern(64, 48);
    view_->set_image(small);
    QVERIFY2(view_->SaveToFile(path), qPrintable(view_->last_error()));
    view_->set_image(big_);
    QVERIFY2(view_->LoadFromFile(path), qPrintable(view_->last_error()));
    QCOMPARE(view_->image().size(), QSize(64, 48));
    QCOMPARE(view_->image().pixel(63, 47), small.pixel(63, 47));
    // 64 x 48 fits at 800 / 64 = 600 / 48 = 12.5.
    QCOMPARE(view_->zoom(), 12.5); // fitted
}

void TestImageView::ants_run_only_for_shown_selection()
{
    // The timer is found by its object name; it must run only while a selection is shown.
    auto* ants = view_->findChild<QTimer*>(QStringLiteral("selection_ants"));
    QVERIFY(ants);
    QVERIFY(!ants->isActive());
    view_->select(QRect(0, 0, 100, 100));
    QVERIFY(ants->isActive());
    view_->hide();
    QVERIFY(!ants->isActive());
    view_->show();
    QVERIFY(ants->isActive());
    view_->DeSelect();
    QVERIFY(!ants->isActive());
}

void TestImageView::paint_cache_reused()
{
    // repaint paints at once, so cache_builds is up to date right after the call.
    view_->repaint();
    const int built = view_->cache_builds();
    QVERIFY(built >= 1);
    view_->repaint();
    view_->select(QRect(100, 100, 1000, 1000));
    view_->repaint();
    // Neither a repaint nor a new selection may rebuild the cache.
    QCOMPARE(view_->cache_builds(), built);
    view_->set_zoom(0.3);
    view_->repaint();
    // A zoom change rebuilds it once, and a new image once more.
    QCOMPARE(view_->cache_builds(), built + 1);
    QImage red(100, 100, QImage::Format_RGB32);
    red.fill(qRgb(200, 10, 10));
    view_->set_image(red);
    view_->repaint();
    QCOMPARE(view_->cache_builds(), built + 2);
    // Fitted at zoom 6 the picture covers view x 100..699; the margins are grey.
    view_->Fit();
    // 100 x 100 fits at min(8, 6) = 6, giving 600 x 600 with (800 - 600) / 2 = 100 on each side.
    const QImage shot = view_->grab().toImage();
    QCOMPARE(shot.pixel(400, 300), qRgb(200, 10, 10));
    QCOMPARE(shot.pixel(10, 300), qRgb(128, 128, 128));
    QCOMPARE(shot.pixel(790, 300), qRgb(128, 128, 128));
}

void TestImageView::hidden_view_builds_nothing()
{
    // Never shown: none of these calls may build the cache or start the timer.
    ImageView hidden;
    hidden.resize(1200, 800);
    hidden.set_image(big_);
    hidden.Fit();
    hidden.select(QRect(0, 0, 100, 100));
    hidden.Rotate(90);
    // Lets any posted events run before counting, so deferred work would show up.
    QCoreApplication::processEvents();
    QCOMPARE(hidden.cache_builds(), 0);
    auto* ants = hidden.findChild<QTimer*>(QStringLiteral("selection_ants"));
    QVERIFY(ants && !ants->isActive());
}

void TestImageView::paint_timing()
{
    view_->resize(1200, 800);
    view_->set_image(pattern(6000, 4000));
    // 6000 x 4000 in 1200 x 800 fits at 0.2.
    view_->Fit();
    view_->select(QRect(1000, 1000, 3000, 2010));
    const int built = view_->cache_builds();
    QElapsedTimer t;
    t.start();
    view_->repaint();
    const double first_ms = t.nsecsElapsed() / 1e6;
    // The first repaint after the selection builds the cache exactly once.
    QCOMPARE(view_->cache_builds(), built + 1);
    constexpr int rounds = 50;
    t.restart();
    for (int i = 0; i < rounds; ++i)
        view_->repaint();
    const double later_ms = t.nsecsElapsed() / 1e6 / rounds;
    // Fifty further repaints must add no builds.
    QCOMPARE(view_->cache_builds(), built + 1);
    qInfo("6000x4000 in 1200x800: first paint %.1f ms, later paints %.2f ms", first_ms, later_ms);
    // The 15 ms limit per paint holds only when the cached picture is reused.
    QVERIFY2(later_ms < 15, "later paints must come from the cache");
}

QTEST_MAIN(TestImageView)
#include "test_image_view.moc"
