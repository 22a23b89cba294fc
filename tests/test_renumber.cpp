// Thumbnail menu: renumbering, going to a photo, deleting from the board.
#include "dialogs.h"
#include "forms.h"
#include "image_view.h"
#include "photo_page.h"
#include "unit_main.h"
#include "unit_thumb.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

namespace {

// Hue steps 67 degrees per photo and wraps at 360, while value cycles through four levels. For i =
// 2 that gives hue 134 at value 170. The six photos at most that these tests add all get different
// hues. Going through rgb() drops the HSV form, so the result compares equal to colours read back
// from pixels.
QColor photo_colour(int i)
{
    return QColor(QColor::fromHsv((i * 67) % 360, 140, 110 + (i % 4) * 30).rgb());
}

QImage solid(QSize size, QColor colour)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// Photos named a.jpg, b.jpg, ... in order, each in a colour of its own.
void add_photos(int n)
{
    for (int i = 0; i < n; ++i) {
        // The letter is the caption's first character. page_order and the hint check read it back
        // from there.
        const QString caption = QStringLiteral("%1.jpg <__.__.____>").arg(QChar('a' + i));
        auto* p = new PhotoPage(form_main->SPages, caption);
        form_main->SPages->addTab(p, caption);
        p->view()->set_image(solid(QSize(400, 300), photo_colour(i)));
        // The page was just appended, so page_count() - 1 is its index and the thumbnail's tag
        // starts equal to its page position.
        form_main->create_new_thumb(p->view(), form_main->page_count() - 1, caption);
    }
}

// First letters of the page captions in page order, read from the tabs and from the pages.
QString page_order()
{
    QString order;
    // Each tab's text must match its page's caption. On the first mismatch a description is
    // returned instead of letters, so the QCOMPARE that follows fails and names the tab.
    for (int i = 0; i < form_main->page_count(); ++i) {
        const QString tab = form_main->SPages->tabText(i);
        if (tab != form_main->page(i)->caption())
            return QStringLiteral("tab %1 says %2").arg(i).arg(tab);
        order += form_main->page(i)->caption().at(0);
    }
    return order;
}

// The thumbnail whose picture shows the photo first named letter.
Thumbnail* thumb_of(QChar letter)
{
    // The thumbnail is found by the colour at the centre of its picture, not by tag, so it still
    // identifies the same photo after renumbering. The centre lies away from the number label.
    // Null means no thumbnail shows that photo, as after it was deleted.
    const QColor want = photo_colour(letter.unicode() - 'a');
    for (Thumbnail* t : form_thumb->thumbs())
        if (QColor(t->picture.pixel(t->picture.width() / 2, t->picture.height() / 2)) == want)
            return t;
    return nullptr;
}

// Number label drawn from the rule (DejaVu Sans, ascent + descent 14, at (4, 4), yellow on black).
QImage label_of(QSize size, QColor background, const QString& text)
{
    QImage img = solid(size, background);
    QFont font(QStringLiteral("DejaVu Sans"));
    int px = 1;
    // This searches pixel sizes 1 to 39 for the first whose ascent plus descent is exactly 14. If
    // none fits, px is left at 40.
    for (; px < 40; ++px) {
        font.setPixelSize(px);
        if (QFontMetrics(font, &img).ascent() + QFontMetrics(font, &img).descent() == 14)
            break;
    }
    font.setPixelSize(px);
    const QFontMetrics m(font, &img);
    QPainter painter(&img);
    painter.setFont(font);
    // The black box is as wide as the text's advance and 14 high, matching the font height chosen
    // above.
    painter.fillRect(QRect(4, 4, m.horizontalAdvance(text), 14), Qt::black);
    painter.setPen(QColor(255, 255, 0));
    // The baseline sits at 4 plus ascent, so the glyphs start at y = 4 inside the box.
    painter.drawText(QPoint(4, 4 + m.ascent()), text);
    // Only the top 22 rows are kept, which is enough to contain the 20-row band that label_band
    // cuts out.
    return img.copy(0, 0, img.width(), 22);
}

// The label's band inside the 2 px frame that an open board draws.
QRect label_band(const Thumbnail* t)
{
    // For a picture W pixels wide the band is W - 4 by 20, starting at (2, 2).
    return QRect(2, 2, t->picture.width() - 4, 20);
}

QAction* number_entry(const QString& text)
{
    // Ampersands are stripped before comparing, so an entry whose text carries an accelerator
    // marker is still found. Returns null if no entry matches.
    for (QAction* a : form_thumb->N3->actions())
        if (a->text().remove('&') == text)
            return a;
    return nullptr;
}

QStringList number_entries()
{
    QStringList list;
    for (QAction* a : form_thumb->N3->actions())
        list << a->text().remove('&');
    return list;
}

} // namespace

class TestRenumber : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void flip_data();
    void flip();
    void flip_keeps_current_page_data();
    void flip_keeps_current_page();
    void flip_ignores_bad_captions();
    void menu_entries_follow_board();
    void single_thumbnail_menu();
    void go_to_keeps_selection();
    void double_click_frames_anew();
    void delete_from_menu_renumbers();
    void delete_only_photo_leaves_board_open();
};

void TestRenumber::init()
{
    // Modal windows are only shown, never run in their own loop, and messages are swallowed, so no
    // step blocks waiting for input. Both hooks are set before the forms are created.
    dialogs().show_modal = [](QWidget* w) { w->show(); };
    dialogs().message = [](const QString&) {};
    create_forms();
}

void TestRenumber::cleanup()
{
    // Destroying the forms after every test means each test starts with no pages and no
    // thumbnails.
    destroy_forms();
}

void TestRenumber::flip_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("menu_on");   // the label of the thumbnail the menu opens on
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("order");     // photos in page order afterwards
    // Photo e moves to position 2 and the photos from b onwards shift one place right, giving a e
    // b c d.
    QTest::newRow("05 to 2") << 5 << "05" << "2" << "aebcd";
    // Photo b moves to the end and c, d, e shift left, giving a c d e b.
    QTest::newRow("02 to 5") << 5 << "02" << "5" << "acdeb";
    QTest::newRow("03 to 3, own place") << 5 << "03" << "3" << "abcde";
    QTest::newRow("01 to 5") << 5 << "01" << "5" << "bcdea";
    QTest::newRow("04 to 1") << 5 << "04" << "1" << "dabce";
    QTest::newRow("two, 02 to 1") << 2 << "02" << "1" << "ba";
    // This is the same move as the first row, but the entry text carries an accelerator marker.
    QTest::newRow("accelerator marker") << 5 << "05" << "&2" << "aebcd";
}

void TestRenumber::flip()
{
    QFETCH(int, count);
    QFETCH(QString, menu_on);
    QFETCH(QString, entry);
    QFETCH(QString, order);
    add_photos(count);
    form_thumb->show();
    // Spread the thumbnails out so that their board positions are distinct and known.
    QMap<Thumbnail*, QPoint> places;
    for (Thumbnail* t : form_thumb->thumbs()) {
        // Thumbnails are placed by tag, so tag 3 sits at x = 510. Their positions are recorded to
        // check later that renumbering does not move them.
        t->move(t->tag * 170, 40);
        places[t] = t->pos();
    }
    // Labels count from 1 and thumb_for counts from 0, so "05" opens the menu on index 4.
    Thumbnail* on = form_thumb->thumb_for(menu_on.toInt() - 1);
    QVERIFY(on);
    form_thumb->pmenuPopup(on);
    QCOMPARE(form_thumb->menu_index, menu_on.toInt() - 1);
    // The entry is found by its plain number and then given the marked text, so flip_number has to
    // cope with the marker itself.
    QAction* item = number_entry(QString(entry).remove('&'));
    QVERIFY(item);
    item->setText(entry); // as a menu system that adds accelerator markers leaves it
    // Renumbering must not emit currentChanged at all. The count is checked right after the
    // trigger.
    QSignalSpy page_changes(form_main->SPages, &QTabWidget::currentChanged);
    item->trigger();

    QCOMPARE(page_order(), order);
    QCOMPARE(page_changes.count(), 0);
    for (int i = 0; i < count; ++i) {
        // letter is the photo now at position i. Its place in "abcdefgh" is where add_photos put
        // it, and that is the value the hint must hold. In row "05 to 2", position 1 holds e, so
        // its hint is "4".
        const QChar letter = order.at(i);
        PhotoPage* page = form_main->page(i);
        // The widget stack follows the tab bar.
        QCOMPARE(form_main->SPages->widget(i), page);
        QCOMPARE(page->index(), i);
        // The image itself must have moved with its caption, checked through its colour.
        QCOMPARE(QColor(page->view()->image().pixel(0, 0)), photo_colour(letter.unicode() - 'a'));
        // Its thumbnail now carries position i and reads i + 1, and has not moved.
        Thumbnail* t = thumb_of(letter);
        QVERIFY(t);
        QCOMPARE(t->tag, i);
        // The thumbnail must sit exactly where it was placed before the renumber.
        QCOMPARE(t->pos(), places[t]);
        // The label is padded to two digits, so i = 0 reads "01".
        const QString label = QString::number(i + 1).rightJustified(2, '0');
        QCOMPARE(t->picture.copy(label_band(t)),
                 label_of(t->picture.size(), photo_colour(letter.unicode() - 'a'), label).copy(label_band(t)));
        // The previous position of each page is left in its hint.
        QCOMPARE(page->hint(), QString::number(QStringLiteral("abcdefgh").indexOf(letter)));
    }
    // Renumbering neither adds nor drops thumbnails.
    QCOMPARE(form_thumb->thumbs().size(), count);
}

void TestRenumber::flip_keeps_current_page_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // In each row the current page is the one that moves.
    QTest::newRow("current moves down") << 4 << 4 << 1;
    QTest::newRow("current moves up") << 1 << 1 << 4;
    // When the page at 4 moves to the front, the current page at 2 becomes position 3, yet it must
    // stay current without any currentChanged signal.
    QTest::newRow("current shifted right") << 2 << 4 << 0;
    QTest::newRow("current shifted left") << 2 << 0 << 4;
    // When the page moves from 2 to 4, the current page at 0 keeps its index.
    QTest::newRow("current outside") << 0 << 2 << 4;
}

void TestRenumber::flip_keeps_current_page()
{
    QFETCH(int, current);
    QFETCH(int, from);
    QFETCH(int, to);
    add_photos(5);
    form_main->set_current_page(current);
    PhotoPage* shown = form_main->current_page();
    QSignalSpy page_changes(form_main->SPages, &QTabWidget::currentChanged);
    form_thumb->pmenuPopup(form_thumb->thumb_for(from));
    // Entry texts count from 1, so to + 1 picks the entry for index to.
    number_entry(QString::number(to + 1))->trigger();
    QCOMPARE(page_changes.count(), 0);
    // The same photo stays current, and the tab bar and the page stack agree on it.
    QCOMPARE(form_main->current_page(), shown);
    // current_index() and the stack's widget must name the same page as current_page().
    QCOMPARE(form_main->SPages->widget(form_main->current_index()), shown);
    QCOMPARE(form_main->SPages->tabBar()->currentIndex(), shown->index());
}

void TestRenumber::flip_ignores_bad_captions()
{
    add_photos(3);
    form_thumb->pmenuPopup(form_thumb->thumb_for(2));
    // With three pages, "0" and "4" are out of range, "x" is not a number and the empty text is
    // not one either. None of them may change the order.
    for (const QString& text : {QStringLiteral("0"), QStringLiteral("4"), QStringLiteral("x"), QString()}) {
        QAction stray(text);
        form_thumb->flip_number(&stray);
        QCOMPARE(page_order(), QStringLiteral("abc"));
    }
    // A null action must be ignored as well.
    form_thumb->flip_number(nullptr);
    QCOMPARE(page_order(), QStringLiteral("abc"));
}

void TestRenumber::menu_entries_follow_board()
{
    add_photos(6);
    form_thumb->show();
    form_thumb->pmenuPopup(form_thumb->thumb_for(5));
    // There is one entry per thumbnail, labelled 1 to 6.
    QCOMPARE(number_entries(), QStringList({"1", "2", "3", "4", "5", "6"}));
    form_thumb->pmenuPopup(form_thumb->thumb_for(3));
    QCOMPARE(form_thumb->menu_index, 3);
    form_thumb->N2->trigger();
    // Opened on index 3 (photo d), the board must come out with five pages and five thumbnails.
    QCOMPARE(form_main->page_count(), 5);
    QCOMPARE(form_thumb->thumbs().size(), 5);
    form_thumb->pmenuPopup(form_thumb->thumb_for(0));
    QCOMPARE(number_entries(), QStringList({"1", "2", "3", "4", "5"}));
    // Entries rebuilt, not appended: every entry renumbers.
    number_entry("5")->trigger();
    // With d gone the order is abcef. Moving a from 1 to 5 gives bcefa, which only works if entry
    // 5 belongs to the rebuilt menu.
    QCOMPARE(page_order(), QStringLiteral("bcefa"));
}

void TestRenumber::single_thumbnail_menu()
{
    add_photos(1);
    form_thumb->pmenuPopup(form_thumb->thumb_for(0));
    // A single thumbnail still gets its one entry. Choosing it moves the photo onto its own place,
    // so the order and tag 0 stay.
    QCOMPARE(number_entries(), QStringList({"1"}));
    number_entry("1")->trigger();
    QCOMPARE(page_order(), QStringLiteral("a"));
    QCOMPARE(form_thumb->thumb_for(0)->tag, 0);
}

void TestRenumber::go_to_keeps_selection()
{
    add_photos(4);
    form_main->set_current_page(0);
    PhotoPage* target = form_main->page(2);
    target->view()->setSelectionAspectRatio(0);
    target->view()->select(QRect(50, 40, 120, 90));
    const QRect selection = target->view()->selection();
    QVERIFY(!selection.isEmpty());
    // After this click the board must be visible, so the menu can be opened on its thumbnails.
    form_main->SpeedButton1Click();
    QVERIFY(form_thumb->isVisible());
    form_thumb->pmenuPopup(form_thumb->thumb_for(2));
    form_thumb->N1->trigger();
    // The board must close with the third page current and its earlier selection unchanged.
    QVERIFY(!form_thumb->isVisible());
    QCOMPARE(form_main->current_index(), 2);
    QCOMPARE(form_main->current_page(), target);
    QVERIFY(target->view()->Selected());
    QCOMPARE(target->view()->selection(), selection);
}

void TestRenumber::double_click_frames_anew()
{
    add_photos(4);
    form_main->set_current_page(0);
    PhotoPage* target = form_main->page(3);
    target->view()->setSelectionAspectRatio(0);
    target->view()->select(QRect(50, 40, 120, 90));
    QVERIFY(target->view()->Selected());
    form_main->SpeedButton1Click();
    Thumbnail* t = form_thumb->thumb_for(3);
    const QPoint at(20, 20);
    // As the system delivers a double click: press, release, double click, release.
    const QPointF global = t->mapToGlobal(QPointF(at));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        // Buttons report the left button held for the press and the double click, and none for
        // either release.
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent e(type, QPointF(at), global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(t, &e);
    }
    QVERIFY(!form_thumb->isVisible());
    // The release that follows the double click must not leave a drag pending.
    QVERIFY(!form_thumb->drag_flag);
    QCOMPARE(form_main->current_page(), target);
    QCOMPARE(form_thumb->selected_index, 3);
    // The old selection is gone and the current format's ratio is held.
    QVERIFY(!target->view()->Selected());
    QVERIFY(form_main->current_ratio > 0);
    QCOMPARE(target->view()->SelectionAspectRatio(), form_main->current_ratio);
}

void TestRenumber::delete_from_menu_renumbers()
{
    add_photos(5);
    form_thumb->show();
    form_thumb->pmenuPopup(form_thumb->thumb_for(2));
    form_thumb->N2->trigger();
    QVERIFY(form_thumb->isVisible());
    // Photo c is removed and the remaining pages close up.
    QCOMPARE(page_order(), QStringLiteral("abde"));
    QCOMPARE(form_thumb->thumbs().size(), 4);
    // No thumbnail may still show c's colour.
    QVERIFY(!thumb_of('c'));
    const QString letters = QStringLiteral("abde");
    for (int i = 0; i < 4; ++i) {
        Thumbnail* t = thumb_of(letters.at(i));
        QVERIFY(t);
        QCOMPARE(t->tag, i);
        // The survivors are renumbered from 01 to 04 in page order, so d, now at index 2, reads
        // "03".
        const QString label = QString::number(i + 1).rightJustified(2, '0');
        QCOMPARE(t->picture.copy(label_band(t)),
                 label_of(t->picture.size(), photo_colour(letters.at(i).unicode() - 'a'), label).copy(label_band(t)));
    }
}

void TestRenumber::delete_only_photo_leaves_board_open()
{
    add_photos(1);
    form_thumb->show();
    form_thumb->pmenuPopup(form_thumb->thumb_for(0));
    form_thumb->N2->trigger();
    // Deleting the last photo keeps the board open with no pages and no thumbnails.
    QVERIFY(form_thumb->isVisible());
    QCOMPARE(form_main->page_count(), 0);
    QVERIFY(form_thumb->thumbs().isEmpty());
    // Nothing left to go to: the menu items do nothing harmful.
    form_thumb->N1->trigger();
    form_thumb->N2->trigger();
    // Both items, run again on an empty board, must leave the page count at zero.
    QCOMPARE(form_main->page_count(), 0);
}

QTEST_MAIN(TestRenumber)
#include "test_renumber.moc"
