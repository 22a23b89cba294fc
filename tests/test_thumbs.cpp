// Thumbnail board: sizes, cascade, number labels, format marks, frames, mouse, closing.
#include "dialogs.h"
#include "format_pictures.h"
#include "forms.h"
#include "image_view.h"
#include "photo_page.h"
#include "unit_main.h"
#include "unit_thumb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// The hue steps 47 degrees per index and the value cycles 90, 110, 130, 150, 170. Passing through
// rgb() drops any fractional colour, so the result compares exactly with pixels read from an RGB32
// image.
QColor photo_colour(int i)
{
    // Distinct, far from black, yellow, red.
    return QColor(QColor::fromHsv((i * 47) % 360, 120, 90 + (i % 5) * 20).rgb());
}

QImage solid(QSize size, QColor colour)
{
    // Filling an opaque RGB32 image means pixel() returns exactly colour.rgb().
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

PhotoPage* add_photo(const QImage& img, const QString& caption)
{
    // Mirrors the intake: the page becomes the last tab before create_new_thumb runs. That way
    // page_count() already includes it, and the thumbnail's index matches its tab. No format tag
    // is set here.
    auto* p = new PhotoPage(form_main->SPages, caption);
    form_main->SPages->addTab(p, caption);
    p->view()->set_image(img);
    const int index = form_main->page_count() - 1;
    form_main->create_new_thumb(p->view(), index, caption);
    return p;
}

void add_photos(int n, QSize size = {400, 300})
{
    // Photo i gets colour i, so a thumbnail's pixels show which page it came from.
    for (int i = 0; i < n; ++i)
        add_photo(solid(size, photo_colour(i)), QStringLiteral("p%1.jpg <__.__.____>").arg(i + 1));
}

// The number label as the board must show it, drawn here from the rule: DejaVu Sans whose
// ascent + descent is 14 px, text cell at (4, 4), yellow on a black rectangle of the text.
QImage expected_label(QSize size, QColor background, const QString& text)
{
    // Tries pixel sizes 1 to 39 and keeps the first whose ascent plus descent is 14. If none fits,
    // the loop ends at 40. The metrics are taken against img, so they use the image's resolution.
    QImage img = solid(size, background);
    QFont font(QStringLiteral("DejaVu Sans"));
    int px = 1;
    for (; px < 40; ++px) {
        font.setPixelSize(px);
        QFontMetrics m(font, &img);
        if (m.ascent() + m.descent() == 14)
            break;
    }
    font.setPixelSize(px);
    QFontMetrics m(font, &img);
    QPainter painter(&img);
    painter.setFont(font);
    // The black rectangle is exactly as wide as the text's advance and 14 px tall from (4, 4). The
    // baseline at 4 + ascent puts the cell's top at y = 4.
    painter.fillRect(QRect(4, 4, m.horizontalAdvance(text), 14), Qt::black);
    painter.setPen(QColor(255, 255, 0));
    painter.drawText(QPoint(4, 4 + m.ascent()), text);
    return img;
}

QRect label_area(const QImage& picture)
{
    // A full-width strip 22 px tall: a 4 px margin, the 14 px cell, then 4 px below. Comparisons
    // limited to it ignore marks and frames drawn elsewhere.
    return QRect(0, 0, picture.width(), 4 + 14 + 4);
}

bool is_yellow(QRgb c)
{
    // Loose thresholds, because anti-aliased glyph edges are blended with the black backing.
    return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 60;
}

void send_mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint pos)
{
    // The event is delivered at once and bypasses the window system. pos is in w's coordinates.
    // button is the button that changed; buttons is the set still held, which is NoButton on
    // release.
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

class TestThumbs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void window_layout();
    void sizes_data();
    void sizes();
    void picture_is_scaled_fast();
    void cascade_and_labels_data();
    void cascade_and_labels();
    void labels_up_to_100();
    void format_mark_data();
    void format_mark();
    void update_keeps_position();
    void first_opening_frames();
    void press_selects_and_raises_data();
    void press_selects_and_raises();
    void left_drag_keeps_grab_point();
    void drag_past_edges_stays_negative();
    void right_click_opens_menu_without_drag();
    void closing_data();
    void closing();
    void names_may_repeat();
    void reopening_keeps_state();
};

void TestThumbs::init()
{
    // show_modal is made non-blocking so that SpeedButton1Click returns. Messages are dropped.
    // Forms are rebuilt for each test, so every test starts with an empty board.
    dialogs().show_modal = [](QWidget* w) { w->show(); };
    dialogs().message = [](const QString&) {};
    create_forms();
}

void TestThumbs::cleanup()
{
    destroy_forms();
    // destroy_forms must also clear the global pointer, or the next init would see a dangling
    // board.
    QVERIFY(form_thumb == nullptr);
}

void TestThumbs::window_layout()
{
    QCOMPARE(form_thumb->windowTitle(), QStringLiteral("Окно миниатюр"));
    QCOMPARE(form_thumb->size(), QSize(728, 562));
    QCOMPARE(form_thumb->bottom_toolbar->height(), 41);
    QCOMPARE(form_thumb->SpeedButton1->text(), QStringLiteral("Закрыть"));
    QCOMPARE(form_thumb->SpeedButton1->size(), QSize(84, 33));
    QVERIFY(form_thumb->SpeedButton1->font().bold());
    QCOMPARE(form_thumb->SpeedButton1->toolTip(), QStringLiteral("Закрыть окно миниатюр (Клавиша \"Пробел\")"));
    QCOMPARE(form_thumb->SBOX->lineWidth(), 4);
    QCOMPARE(form_thumb->board->palette().color(QPalette::Window), QColor(192, 192, 192));
    QCOMPARE(form_thumb->findChild<QScrollArea*>(QStringLiteral("SBOX")), form_thumb->SBOX);

    form_thumb->show();
    QApplication::processEvents();
    // Button at the right end of the bar, board above the bar.
    const QRect bar = form_thumb->bottom_toolbar->geometry();
    QCOMPARE(bar.bottom(), form_thumb->rect().bottom());
    QVERIFY(form_thumb->SpeedButton1->geometry().right() >= bar.width() - 10);
    // The +1 follows from QRect::bottom() being top + height - 1: the scroll area ends on the row
    // just above the bar.
    QCOMPARE(form_thumb->SBOX->geometry().bottom() + 1, bar.top());
    QCOMPARE(form_thumb->SBOX->geometry().top(), 0);

    // The board renders silver where no thumbnail lies.
    const QImage shot = form_thumb->board->grab().toImage();
    // No photos exist yet, so the board's centre shows its rendered background and not a
    // thumbnail.
    QCOMPARE(QColor(shot.pixel(shot.width() / 2, shot.height() / 2)), QColor(192, 192, 192));

    // Menu items in order.
    const QList<QAction*> items = form_thumb->pmenu->actions();
    // Expected order: the bold default action N1, the N3 number submenu, a separator, then N2.
    QCOMPARE(items.size(), 4);
    QCOMPARE(items[0], form_thumb->N1);
    QCOMPARE(items[0]->text(), QStringLiteral("Перейти"));
    QCOMPARE(form_thumb->pmenu->defaultAction(), form_thumb->N1);
    QVERIFY(form_thumb->N1->font().bold());
    QCOMPARE(items[1]->menu(), form_thumb->N3);
    QCOMPARE(items[1]->text(), QStringLiteral("Номер"));
    QVERIFY(items[2]->isSeparator());
    QCOMPARE(items[3], form_thumb->N2);
    QCOMPARE(items[3]->text(), QStringLiteral("Удалить"));
}

void TestThumbs::sizes_data()
{
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<QSize>("thumb");
    // Rows follow one rule: the short side becomes 150 and the long side scales down with
    // rounding. 1001x1000 gives 150.15, so 150. 3000x100 would give 4500 but is held to 1500.
    // 40x30 is enlarged to 200x150.
    QTest::newRow("landscape 4000x3000") << QSize(4000, 3000) << QSize(200, 150);
    QTest::newRow("portrait 3000x4000") << QSize(3000, 4000) << QSize(150, 200);
    QTest::newRow("square 1000x1000") << QSize(1000, 1000) << QSize(150, 150);
    QTest::newRow("1001x1000 rounds down") << QSize(1001, 1000) << QSize(150, 150);
    QTest::newRow("panorama 3000x100, letterboxed") << QSize(3000, 100) << QSize(1500, 150);
    QTest::newRow("tiny 40x30 grows") << QSize(40, 30) << QSize(200, 150);
}

void TestThumbs::sizes()
{
    QFETCH(QSize, photo);
    QFETCH(QSize, thumb);
    add_photo(solid(photo, Qt::blue), QStringLiteral("a.jpg <__.__.____>"));
    Thumbnail* t = form_thumb->thumb_for(0);
    QVERIFY(t);
    // The stored picture, the widget and its pixmap must all have the thumbnail size.
    QCOMPARE(t->picture.size(), thumb);
    QCOMPARE(t->size(), thumb);
    QCOMPARE(t->pixmap().size(), thumb);
    QCOMPARE(t->parentWidget(), form_thumb->board);
}

void TestThumbs::picture_is_scaled_fast()
{
    // A 24 MP photo with detail, so the scaler cannot take a shortcut.
    QImage photo(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
    }
    QElapsedTimer timer;
    QImage thumb;
    qint64 best = std::numeric_limits<qint64>::max();
    // Keeping the best of three runs cuts scheduling noise. 6000x4000 maps to 225x150, since 6000
    // * 150 / 4000 = 225.
    for (int i = 0; i < 3; ++i) {
        timer.start();
        thumb = thumb_picture(photo);
        best = qMin(best, timer.nsecsElapsed());
    }
    qInfo("thumb_picture 6000x4000 -> %dx%d: %.1f ms (best of 3)", thumb.width(), thumb.height(), best / 1e6);
    QCOMPARE(thumb.size(), QSize(225, 150));
    QCOMPARE(thumb.format(), QImage::Format_RGB32);
    // Generous bound for a loaded build machine; the target is about 10 ms.
    QVERIFY2(best < 250'000'000, qPrintable(QString::number(best / 1e6) + " ms"));
}

void TestThumbs::cascade_and_labels_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("label");
    // Labels are index + 1 padded to two digits: index 8 gives "09" and index 11 gives "12".
    QTest::newRow("first") << 0 << QStringLiteral("01");
    QTest::newRow("ninth") << 8 << QStringLiteral("09");
    QTest::newRow("tenth") << 9 << QStringLiteral("10");
    QTest::newRow("twelfth") << 11 << QStringLiteral("12");
}

void TestThumbs::cascade_and_labels()
{
    QFETCH(int, index);
    QFETCH(QString, label);
    add_photos(12);
    QCOMPARE(form_thumb->thumbs().size(), 12);
    Thumbnail* t = form_thumb->thumb_for(index);
    QVERIFY(t);
    // Thumbnails cascade 10 px per index, so index 11 sits at (110, 110).
    QCOMPARE(t->pos(), QPoint(index * 10, index * 10));
    QCOMPARE(t->objectName(), QStringLiteral("img_%1").arg(index));
    QCOMPARE(thumb_index(t), index);
    QCOMPARE(t->contextMenuPolicy(), Qt::DefaultContextMenu);
    QCOMPARE(t->popup_menu, form_thumb->pmenu);

    const QImage expected = expected_label(t->picture.size(), photo_colour(index), label);
    const QRect area = label_area(t->picture);
    // Only the label strip is compared, so the rest of the picture may differ.
    QCOMPARE(t->picture.copy(area), expected.copy(area));
    // The shown pixmap follows the picture.
    QCOMPARE(t->pixmap().toImage().convertToFormat(QImage::Format_RGB32).copy(area), expected.copy(area));
    // Yellow text on black: the cell's corner is black, some pixels yellow.
    QCOMPARE(QColor(t->picture.pixel(4, 4)), QColor(Qt::black));
    int yellow = 0;
    for (int y = 4; y < 18; ++y)
        for (int x = 4; x < 30; ++x)
            yellow += is_yellow(t->picture.pixel(x, y));
    QVERIFY(yellow > 10);
    // Below the cell the photo is untouched.
    QCOMPARE(QColor(t->picture.pixel(5, 19)), photo_colour(index));
}

void TestThumbs::labels_up_to_100()
{
    // 8x6 photos still give 200x150 thumbnails. The hundredth label "100" checks that three digits
    // are drawn in full.
    for (int i = 0; i < 100; ++i)
        add_photo(solid(QSize(8, 6), photo_colour(i)), QStringLiteral("t%1.jpg <__.__.____>").arg(i));
    QCOMPARE(form_thumb->thumbs().size(), 100);
    Thumbnail* t = form_thumb->thumb_for(99);
    QVERIFY(t);
    QCOMPARE(t->pos(), QPoint(990, 990));
    const QRect area = label_area(t->picture);
    QCOMPARE(t->picture.copy(area), expected_label(t->picture.size(), photo_colour(99), QStringLiteral("100")).copy(area));
    // The board grew to hold the last thumbnail: it scrolls.
    QVERIFY(form_thumb->board->width() >= 990 + t->width());
    QVERIFY(form_thumb->board->height() >= 990 + t->height());
}

void TestThumbs::format_mark_data()
{
    QTest::addColumn<int>("code");
    // Code 0 draws no mark; codes 1 to 4 draw image_list()[code].
    for (int code = 0; code <= 4; ++code)
        QTest::newRow(qPrintable(QStringLiteral("code %1").arg(code))) << code;
}

void TestThumbs::format_mark()
{
    QFETCH(int, code);
    add_photos(3);
    // The tag changes after the thumbnail exists, so labels are redrawn explicitly and nothing
    // relies on the tag change alone.
    PhotoPage* page = form_main->page(1);
    page->set_tag(code);
    Thumbnail* t = form_thumb->thumb_for(1);
    form_thumb->miniature_draw_labels(t);

    // The mark is 15x21, leaving 2 px to its right and below. On a 200x150 thumbnail it covers x
    // 183..197 and y 127..147.
    const QRect mark(t->picture.width() - 17, t->picture.height() - 23, 15, 21);
    QImage expected = solid(mark.size(), photo_colour(1));
    if (code >= 1) {
        QPainter painter(&expected);
        // The icon is painted over the photo colour, so transparent parts of the icon must show
        // the photo.
        painter.drawPixmap(0, 0, image_list()[code]);
    }
    QCOMPARE(t->picture.copy(mark), expected);
    // Around the mark the photo shows: 2 px to the right and below it.
    QCOMPARE(QColor(t->picture.pixel(t->picture.width() - 1, t->picture.height() - 1)), photo_colour(1));
    // Column width - 18 is one pixel left of the mark.
    QCOMPARE(QColor(t->picture.pixel(t->picture.width() - 18, t->picture.height() - 12)), photo_colour(1));
    // A mark differs from the bare photo, so the comparison above is not vacuous.
    if (code >= 1)
        QVERIFY(expected != solid(mark.size(), photo_colour(1)));
}

void TestThumbs::update_keeps_position()
{
    add_photos(4);
    Thumbnail* t = form_thumb->thumb_for(2);
    t->move(300, 40);
    form_main->set_current_page(2);
    PhotoPage* page = form_main->page(2);
    // As a crop for format 3 leaves it: smaller picture, new code.
    page->view()->set_image(solid(QSize(300, 420), QColor(10, 200, 30)));
    page->set_tag(3);
    // miniature_update refreshes the thumbnail of the current page in place. The same object keeps
    // its moved position. Its size follows the new picture: 300x420 becomes 150x210.
    form_main->miniature_update();

    QCOMPARE(form_thumb->thumb_for(2), t);
    QCOMPARE(t->pos(), QPoint(300, 40));
    QCOMPARE(t->picture.size(), QSize(150, 210));
    QCOMPARE(t->size(), QSize(150, 210));
    QCOMPARE(QColor(t->picture.pixel(75, 100)), QColor(10, 200, 30));
    const QRect mark(150 - 17, 210 - 23, 15, 21);
    QImage expected = solid(mark.size(), QColor(10, 200, 30));
    {
        QPainter painter(&expected);
        painter.drawPixmap(0, 0, image_list()[3]);
    }
    QCOMPARE(t->picture.copy(mark), expected);
    const QRect area = label_area(t->picture);
    // The label stays "03" because the thumbnail's index, 2, is unchanged.
    QCOMPARE(t->picture.copy(area), expected_label(t->picture.size(), QColor(10, 200, 30), QStringLiteral("03")).copy(area));
    // Others untouched.
    QCOMPARE(QColor(form_thumb->thumb_for(1)->picture.pixel(100, 100)), photo_colour(1));
}

void TestThumbs::first_opening_frames()
{
    add_photos(4);
    // No frame before the first opening.
    const QImage before = form_thumb->thumb_for(0)->picture;
    QCOMPARE(QColor(before.pixel(0, 75)), photo_colour(0));

    // Frames appear only when the board first opens: red on the thumbnail tagged 0 and black on
    // the others, 2 px on every edge.
    form_main->SpeedButton1Click(); // dialogs().show_modal shows it without blocking
    QVERIFY(form_thumb->isVisible());
    for (Thumbnail* t : form_thumb->thumbs()) {
        const QImage& p = t->picture;
        const QColor want = t->tag == 0 ? QColor(255, 0, 0) : QColor(0, 0, 0);
        const int w = p.width(), h = p.height();
        // 2 px on each edge, corners included; the photo starts at the third pixel.
        for (QPoint at : {QPoint(0, h / 2), QPoint(1, h / 2), QPoint(w - 1, h / 2), QPoint(w - 2, h / 2),
                          QPoint(w / 2, 0), QPoint(w / 2, 1), QPoint(w / 2, h - 1), QPoint(w / 2, h - 2),
                          QPoint(0, 0), QPoint(w - 1, h - 1), QPoint(0, h - 1), QPoint(w - 1, 0)})
            QCOMPARE(QColor(p.pixel(at)), want);
        // The colour lookup through tag relies on tag still equalling the page index here.
        QCOMPARE(QColor(p.pixel(2, h / 2)), photo_colour(t->tag));
        QCOMPARE(QColor(p.pixel(w - 3, h / 2)), photo_colour(t->tag));
        QCOMPARE(QColor(p.pixel(w / 2, h - 3)), photo_colour(t->tag));
        QCOMPARE(QColor(t->pixmap().toImage().pixel(0, h / 2)), want);
    }
}

void TestThumbs::press_selects_and_raises_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("drags");
    QTest::newRow("left") << int(Qt::LeftButton) << true;
    QTest::newRow("right") << int(Qt::RightButton) << false;
    QTest::newRow("middle") << int(Qt::MiddleButton) << false;
}

void TestThumbs::press_selects_and_raises()
{
    QFETCH(int, button);
    QFETCH(bool, drags);
    add_photos(4);
    form_thumb->show();
    Thumbnail* t = form_thumb->thumb_for(2);
    QVERIFY(form_thumb->thumbs().last() != t);
    // drag_flag starts at the opposite value, so a passing check shows the press itself set it.
    form_thumb->drag_flag = !drags;
    send_mouse(t, QEvent::MouseButtonPress, Qt::MouseButton(button), Qt::MouseButton(button), QPoint(20, 30));
    QCOMPARE(form_thumb->selected_index, 2);
    QCOMPARE(form_thumb->drag_flag, drags);
    // The last entry of thumbs() is the topmost in stacking order.
    QCOMPARE(form_thumb->thumbs().last(), t); // in front of all others
    QCOMPARE(QColor(t->picture.pixel(0, 50)), QColor(255, 0, 0));
    QCOMPARE(QColor(form_thumb->thumb_for(0)->picture.pixel(0, 50)), QColor(0, 0, 0));
    // The thumbnail in front is the one the board shows where they overlap.
    QCOMPARE(form_thumb->board->childAt(QPoint(25, 25) + t->pos()), t);
    send_mouse(t, QEvent::MouseButtonRelease, Qt::MouseButton(button), Qt::NoButton, QPoint(20, 30));
    // A release clears dragging whichever button was pressed.
    QCOMPARE(form_thumb->drag_flag, false);
}

void TestThumbs::left_drag_keeps_grab_point()
{
    add_photos(3);
    form_thumb->show();
    Thumbnail* t = form_thumb->thumb_for(1);
    const QPoint start = t->pos();
    const QPoint grab(30, 20);
    send_mouse(t, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, grab);
    QVERIFY(form_thumb->drag_flag);
    QCOMPARE(form_thumb->grab_point, grab);

    // The pointer goes to board points; each event is in the thumbnail's own pixels.
    const QList<QPoint> pointer = {{100, 80}, {400, 300}, {260, 700}};
    for (QPoint board_point : pointer) {
        // After each move the thumbnail's position is the board point minus the grab point: (100,
        // 80) with grab (30, 20) gives (70, 60).
        send_mouse(t, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, board_point - t->pos());
        QCOMPARE(t->pos() + grab, board_point);
    }
    // The board grows to hold it.
    QVERIFY(form_thumb->board->height() >= t->y() + t->height());
    send_mouse(t, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(260, 700) - t->pos());
    QVERIFY(!form_thumb->drag_flag);
    const QPoint parked = t->pos();
    // Once released, moves with no button held leave the thumbnail where it was parked.
    send_mouse(t, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, QPoint(5, 5));
    QCOMPARE(t->pos(), parked);
    QVERIFY(parked != start);
}

void TestThumbs::drag_past_edges_stays_negative()
{
    add_photos(2);
    form_thumb->show();
    Thumbnail* t = form_thumb->thumb_for(0);
    send_mouse(t, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(10, 10));
    send_mouse(t, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(-40, -25));
    send_mouse(t, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(10, 10));
    // The press at (10, 10) and the move to (-40, -25), both relative to (0, 0), give (-40, -25) -
    // (10, 10) = (-50, -35). No clamping to the board happens, and hiding and reshowing keep the
    // position.
    QCOMPARE(t->pos(), QPoint(-50, -35));
    form_thumb->hide();
    form_thumb->show();
    QCOMPARE(t->pos(), QPoint(-50, -35));
}

void TestThumbs::right_click_opens_menu_without_drag()
{
    add_photos(3);
    form_thumb->show();
    Thumbnail* t = form_thumb->thumb_for(1);
    send_mouse(t, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, QPoint(40, 40));
    QContextMenuEvent menu_event(QContextMenuEvent::Mouse, QPoint(40, 40), t->mapToGlobal(QPoint(40, 40)));
    QApplication::sendEvent(t, &menu_event);
    QVERIFY(form_thumb->pmenu->isVisible());
    // Opening the menu records the thumbnail both as the menu target and as the selection.
    QCOMPARE(form_thumb->menu_index, 1);
    QCOMPARE(form_thumb->selected_index, 1);
    QVERIFY(!form_thumb->drag_flag);
    QStringList entries;
    for (QAction* a : form_thumb->N3->actions())
        entries << a->text();
    // With three photos the number submenu offers one entry per page.
    QCOMPARE(entries, QStringList({"1", "2", "3"}));
    // A move with the right button held does not drag.
    const QPoint at = t->pos();
    send_mouse(t, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, QPoint(90, 90));
    QCOMPARE(t->pos(), at);
    // The popup is hidden by hand; otherwise it would stay open into the next test.
    form_thumb->pmenu->hide();
}

void TestThumbs::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Закрыть") << QStringLiteral("button");
    QTest::newRow("Space on the board") << QStringLiteral("space board");
    QTest::newRow("Space on a thumbnail") << QStringLiteral("space thumb");
    QTest::newRow("Space on the button") << QStringLiteral("space button");
    QTest::newRow("Space on the window") << QStringLiteral("space window");
}

void TestThumbs::closing()
{
    QFETCH(QString, how);
    add_photos(2);
    form_thumb->show();
    QVERIFY(form_thumb->isVisible());
    int clicks = 0;
    // The counter shows whether Space goes through the button's clicked signal.
    connect(form_thumb->SpeedButton1, &QToolButton::clicked, form_thumb, [&] { ++clicks; });
    if (how == "button")
        QTest::mouseClick(form_thumb->SpeedButton1, Qt::LeftButton);
    else if (how == "space board")
        QTest::keyClick(form_thumb->board, Qt::Key_Space);
    else if (how == "space thumb")
        QTest::keyClick(form_thumb->thumb_for(1), Qt::Key_Space);
    else if (how == "space button")
        QTest::keyClick(form_thumb->SpeedButton1, Qt::Key_Space);
    else
        QTest::keyClick(form_thumb, Qt::Key_Space);
    QVERIFY(!form_thumb->isVisible());
    // Space closes by itself; it is not turned into a button click.
    QCOMPARE(clicks, how == "button" ? 1 : 0);
    // Closing only hides: the thumbnails stay.
    QCOMPARE(form_thumb->thumbs().size(), 2);
}

void TestThumbs::names_may_repeat()
{
    add_photos(3);
    // As a deletion of the first photo leaves it: one thumbnail gone, the others renumbered.
    form_thumb->remove_thumb(form_thumb->thumb_for(0));
    for (Thumbnail* t : form_thumb->thumbs())
        t->tag -= 1;
    delete form_main->page(0);
    // The new page's index is page_count() - 1 = 2, so it is named img_2 like the older survivor,
    // whose tag is now 1.
    add_photo(solid(QSize(300, 200), Qt::cyan), QStringLiteral("n.jpg <__.__.____>"));
    QCOMPARE(form_thumb->thumbs().size(), 3);
    int named_2 = 0;
    for (Thumbnail* t : form_thumb->thumbs())
        named_2 += t->objectName() == QStringLiteral("img_2");
    QCOMPARE(named_2, 2);
    // Lookup by index must return the new cyan thumbnail, even though another thumbnail shares its
    // name.
    QCOMPARE(form_thumb->thumb_for(2)->picture.pixel(100, 100), QColor(Qt::cyan).rgb());
}

void TestThumbs::reopening_keeps_state()
{
    add_photos(3);
    form_thumb->show();
    Thumbnail* t = form_thumb->thumb_for(2);
    send_mouse(t, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(5, 5));
    // The thumbnail moves from (20, 20) by 100 px, since (105, 5) - (5, 5) = (100, 0), and lands
    // at (120, 20).
    send_mouse(t, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(105, 5));
    // Closed while the button is still held: the next opening starts without dragging.
    form_thumb->close();
    form_thumb->show();
    // Reopening clears the drag, while selection, position and red frame persist.
    QVERIFY(!form_thumb->drag_flag);
    QCOMPARE(form_thumb->selected_index, 2);
    QCOMPARE(t->pos(), QPoint(120, 20));
    QCOMPARE(QColor(t->picture.pixel(0, 50)), QColor(255, 0, 0));
    QCOMPARE(QColor(form_thumb->thumb_for(0)->picture.pixel(0, 50)), QColor(0, 0, 0));
}

// Needs a full QApplication because the tests create and show widgets.
QTEST_MAIN(TestThumbs)
#include "test_thumbs.moc"
