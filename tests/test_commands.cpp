// Photo commands and the keyboard map of the main window: rotations, deletes with their
// position bookkeeping, the comment edit, and keys delivered as real key events.
#include "dialogs.h"
#include "forms.h"
#include "image_view.h"
#include "photo_page.h"
#include "unit_main.h"
#include "unit_thumb.h"
#include "view_geometry.h"

#include <QApplication>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// Every pixel differs from its neighbours, so any wrong turn or mirror shows.
QImage pattern(int w, int h, int seed = 0)
{
    // Each channel is masked with & 255, so it wraps into 0..255. The seed shifts all three
    // channels, so pages made with different seeds carry different pictures.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 7 + seed * 31) & 255, (y * 13 + seed * 17) & 255, (x * y + seed) & 255));
    return img;
}

// Clockwise quarter turn computed pixel by pixel, independent of the view.
QImage turned_clockwise(const QImage& src)
{
    // The result swaps width and height, and source pixel (x, y) lands at (h - 1 - y, x). In a 60
    // x 40 source, the top-left pixel (0, 0) ends at (39, 0), which is the top-right corner of the
    // 40 x 60 result.
    QImage out(src.height(), src.width(), QImage::Format_RGB32);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            out.setPixel(src.height() - 1 - y, x, src.pixel(x, y));
    return out;
}

QImage as_rgb32(const QImage& img)
{
    // QImage equality also compares formats, so both sides are brought to RGB32. Otherwise a view
    // that stores another format would fail a comparison whose pixels match.
    return img.convertToFormat(QImage::Format_RGB32);
}

QString caption_of(int i)
{
    // For i = 3 this gives "photo3.jpg <c3>". The text inside the angle brackets is the comment
    // part that the comment edit offers and replaces.
    return QStringLiteral("photo%1.jpg <c%1>").arg(i);
}

PhotoPage* add_page(const QString& caption, int code, const QImage& img)
{
    // The page is built without a thumbnail. Tests that only need a page, such as comment_edit,
    // call this directly instead of make_set.
    auto* p = new PhotoPage(form_main->SPages, caption);
    form_main->SPages->addTab(p, caption);
    // The tag holds the page's format code. Commands are expected to keep it unchanged, except for
    // a crop.
    p->set_tag(code);
    p->view()->set_image(img);
    return p;
}

// count pages with captions caption_of(i) and codes; a thumbnail per page remembering its
// original position in the property "orig".
void make_set(const QList<int>& codes)
{
    for (int i = 0; i < codes.size(); ++i) {
        // Page i gets pattern(60, 40, i), so every page differs. Page 0 equals pattern(60, 40),
        // which the rotation tests use as their expected source.
        PhotoPage* p = add_page(caption_of(i), codes[i], pattern(60, 40, i));
        // The thumbnail is half the page size, and it is registered with its position i as its
        // tag.
        Thumbnail* t = form_thumb->add_thumb(p->view()->image().scaled(30, 20), i);
        // When add_thumb returns null, that page has no thumbnail, no "orig" property and no
        // labels.
        if (t) {
            t->setProperty("orig", i);
            form_thumb->miniature_draw_labels(t);
        }
    }
    // Adding the first tab made it current through the page-change handling; start all alike.
    for (int i = 0; i < codes.size(); ++i)
        form_main->page(i)->view()->setSelectionAspectRatio(0);
    // The panel is hidden to match the state a set with photos should show. The removal tests
    // check that it comes back with the drop hint once the set is empty.
    form_main->info_panel->hide();
}

QList<int> make_codes(int count)
{
    // Every page gets code 0. delete_processed shows that DEL_READYClick keeps code-0 pages, so
    // these sets survive it.
    return QList<int>(count, 0);
}

QStringList captions()
{
    // Captions are read in tab order, so comparing the result checks both which pages remain and
    // their order.
    QStringList out;
    for (int i = 0; i < form_main->page_count(); ++i)
        out << form_main->page(i)->caption();
    return out;
}

bool fit_zoom_matches(ImageView* v)
{
    // The check passes when the view's zoom equals the zoom fit_placement computes for this image
    // in the view's current size.
    return qFuzzyCompare(v->zoom(), fit_placement(v->image().size(), v->size()).zoom);
}

} // namespace

class TestCommands : public QObject {
    Q_OBJECT

    QStringList messages_;
    // These are the widgets handed to the show_modal hook, collected instead of shown.
    QList<QWidget*> modal_shown_;
    // Each input query appends three entries: title, prompt and the text offered.
    QStringList query_log_;
    // This decides whether the scripted input query confirms or cancels.
    bool query_answer_ = true;
    // This is the text the scripted query writes back, but only when it confirms.
    QString query_text_;

private slots:
    // Qt Test runs this before every test function, so each test starts with new forms.
    void init()
    {
        create_forms();
        // The dialog hooks are replaced by lambdas capturing this test. Messages, modal windows
        // and input queries are recorded instead of blocking the run.
        dialogs().message = [this](const QString& t) { messages_ << t; };
        dialogs().show_modal = [this](QWidget* w) { modal_shown_ << w; };
        // The incoming text is logged before it is overwritten, so query_log_ holds what the
        // program offered, not what was answered.
        dialogs().input_query = [this](const QString& title, const QString& prompt, QString& text) {
            query_log_ << title << prompt << text;
            if (query_answer_)
                text = query_text_;
            return query_answer_;
        };
        // The test object lives across all test functions, so the records are cleared here.
        messages_.clear();
        modal_shown_.clear();
        query_log_.clear();
        query_answer_ = true;
        // A fixed window size makes the fit zoom the same on every run. The qualified call reaches
        // QMainWindow's resize even if the form's own class hides that name.
        form_main->QMainWindow::resize(1101, 739);
        form_main->show();
        // Real key events need a shown, exposed window with working focus.
        QVERIFY(QTest::qWaitForWindowExposed(form_main));
    }

    void cleanup()
    {
        // After the forms are destroyed, the hooks are reset so no lambda capturing this test
        // outlives it.
        destroy_forms();
        dialogs().reset_to_defaults();
    }

    // --- rotations ---

    void rotate_right_turns_clockwise_and_fits()
    {
        // This equals the image make_set gives page 0, so it is the expected source before the
        // turn.
        const QImage src = pattern(60, 40);
        make_set({2});
        ImageView* v = form_main->current_view();
        // The zoom is set away from the fit, so the check below shows that the turn refitted
        // rather than kept the old zoom.
        v->set_zoom(0.5);
        form_main->bbb_rotate_rClick();
        // The 60 x 40 page becomes 40 x 60.
        QCOMPARE(as_rgb32(v->image()), turned_clockwise(src));
        QVERIFY(fit_zoom_matches(v));
        QCOMPARE(form_main->current_page()->tag(), 2); // the format code survives
    }

    void rotation_round_trips_data()
    {
        QTest::addColumn<QString>("turns"); // r = right, l = left
        QTest::newRow("right then left") << "rl";
        QTest::newRow("left then right") << "lr";
        QTest::newRow("four times right") << "rrrr";
        QTest::newRow("four times left") << "llll";
    }

    void rotation_round_trips()
    {
        QFETCH(QString, turns);
        // The odd 61 x 37 size makes any mix-up between width and height in a turn show as a size
        // mismatch.
        const QImage src = pattern(61, 37, 3);
        make_set({0});
        ImageView* v = form_main->current_view();
        // The image is replaced, so the round trip starts from this non-square picture instead of
        // the make_set one.
        v->set_image(src);
        for (QChar c : turns) {
            v->set_zoom(0.25); // each quarter turn refits, whatever the zoom was
            if (c == 'r')
                form_main->bbb_rotate_rClick();
            else
                form_main->bbb_rotate_lClick();
            QVERIFY(fit_zoom_matches(v));
        }
        // With a net turn of zero, the page must hold the original pixel for pixel.
        QCOMPARE(as_rgb32(v->image()), src);
        QCOMPARE(form_main->current_page()->tag(), 0);
    }

    void half_turn_keeps_zoom()
    {
        const QImage src = pattern(60, 40, 5);
        make_set({3});
        ImageView* v = form_main->current_view();
        v->set_image(src);
        v->set_zoom(0.37);
        // The zoom is read back as the view holds it, so the comparison does not depend on how
        // set_zoom stores 0.37.
        const double zoom = v->zoom();
        form_main->bbb_rotate180Click();
        QCOMPARE(v->zoom(), zoom);
        // Mirroring in both directions is the same as a half turn.
        QCOMPARE(as_rgb32(v->image()), src.mirrored(true, true));
        QCOMPARE(form_main->current_page()->tag(), 3);
    }

    void commands_on_empty_set_do_nothing()
    {
        // No make_set is called here, so the forms hold no pages and every command must return
        // without effect.
        form_main->bbb_rotate_rClick();
        form_main->bbb_rotate_lClick();
        form_main->bbb_rotate180Click();
        form_main->bbb_set_commentClick();
        form_main->bbb_deleteClick();
        form_main->DEL_ALLClick();
        form_main->DEL_READYClick();
        QCOMPARE(form_main->page_count(), 0);
        // An empty log shows the comment command never asked for text.
        QVERIFY(query_log_.isEmpty());
    }

    // --- removal ---

    void removal_rule_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("expected_orig"); // original position of the new current page, -1 none
        // The rows follow one rule: the page after the removed one becomes current, whatever was
        // current before. Removing the last page makes the first current. For example, with
        // current 3, removing 1 makes orig 2 current.
        QTest::newRow("current in the middle") << 5 << 2 << 2 << 3;
        QTest::newRow("current is the first") << 5 << 0 << 0 << 1;
        QTest::newRow("current is the last") << 5 << 4 << 4 << 0;
        QTest::newRow("the only photo") << 1 << 0 << 0 << -1;
        QTest::newRow("from the board, before the current") << 5 << 3 << 1 << 2;
        QTest::newRow("from the board, after the current") << 5 << 1 << 3 << 4;
        QTest::newRow("from the board, the last, current first") << 5 << 0 << 4 << 0;
    }

    void removal_rule()
    {
        QFETCH(int, count);
        QFETCH(int, current);
        QFETCH(int, removed);
        QFETCH(int, expected_orig);
        make_set(make_codes(count));
        // The current page is set through the form, not by a key or click.
        form_main->set_current_page(current);
        // A page-change handling would refit the pages and give them the format's ratio.
        for (int i = 0; i < count; ++i)
            form_main->page(i)->view()->set_zoom(0.5);
        // The page expected to become current is looked up by its original index before the
        // removal shifts positions.
        ImageView* survivor = expected_orig >= 0 ? form_main->page(expected_orig)->view() : nullptr;
        if (survivor)
            survivor->select(QRect(5, 5, 20, 10));
        const double survivor_zoom = survivor ? survivor->zoom() : 0;

        form_main->delete_photo(removed);

        QStringList expected;
        for (int i = 0; i < count; ++i)
            if (i != removed)
                expected << caption_of(i);
        QCOMPARE(captions(), expected);
        if (expected_orig < 0) {
            QCOMPARE(form_main->current_index(), -1);
            QVERIFY(!form_main->info_panel->isHidden());
            QCOMPARE(form_main->info_panel->text(), Tform_main::drop_hint);
        } else {
            QCOMPARE(form_main->current_page()->caption(), caption_of(expected_orig));
            // Positions after the removed page move down by one. Removing 2 with expected_orig 3
            // leaves the new current at index 2.
            QCOMPARE(form_main->current_index(), expected_orig > removed ? expected_orig - 1 : expected_orig);
            QVERIFY(form_main->info_panel->isHidden());
            // The page-change handling did not run: selection, ratio and zoom are as they were.
            QVERIFY(survivor->Selected());
            QCOMPARE(survivor->SelectionAspectRatio(), 0.0);
            QCOMPARE(survivor->zoom(), survivor_zoom);
        }
        // Nor for any page the tab widget chose on its own on the way.
        for (int i = 0; i < form_main->page_count(); ++i) {
            // All remaining pages keep ratio 0 and zoom 0.5, not only the survivor.
            QCOMPARE(form_main->page(i)->view()->SelectionAspectRatio(), 0.0);
            QCOMPARE(form_main->page(i)->view()->zoom(), 0.5);
        }

        // Thumbnails: the removed one is gone, the others carry their page's new position.
        const QList<Thumbnail*> thumbs = form_thumb->thumbs();
        QCOMPARE(thumbs.size(), count - 1);
        for (Thumbnail* t : thumbs) {
            const int orig = t->property("orig").toInt();
            QVERIFY(orig != removed);
            // The tag is the new position. With removed 1, the thumbnail of orig 3 must carry tag
            // 2.
            QCOMPARE(t->tag, orig > removed ? orig - 1 : orig);
        }
    }

    void removal_relabels_thumbnails()
    {
        // Deleting position 1 of four: the thumbnails "03" and "04" become "02" and "03"; each
        // then looks exactly like a thumbnail made at its new position.
        make_set(make_codes(4));
        // This uses the same removal path as removal_rule, with make_set's pages 0..3.
        form_main->delete_photo(1);
        const QList<Thumbnail*> thumbs = form_thumb->thumbs();
        QCOMPARE(thumbs.size(), 3);
        for (Thumbnail* t : thumbs) {
            const int orig = t->property("orig").toInt();
            // Orig 0 is before the removed position, so its label does not change and it is
            // skipped.
            if (orig < 2)
                continue;
            // The reference is built from the same scaled picture, at the thumbnail's new position
            // t->tag.
            Thumbnail* reference = form_thumb->add_thumb(
                pattern(60, 40, orig).scaled(30, 20), t->tag);
            QVERIFY(reference);
            form_thumb->miniature_draw_labels(reference);
            QVERIFY(t->picture != pattern(60, 40, orig).scaled(30, 20)); // labels are drawn in
            QCOMPARE(t->picture, reference->picture);
            // The reference is removed again so the board keeps only the set's thumbnails. The
            // list iterated above was copied before and is not affected.
            form_thumb->remove_thumb(reference);
        }
    }

    void delete_current_button()
    {
        make_set(make_codes(3));
        form_main->set_current_page(1);
        // The real button is clicked, so its connection to the delete command is exercised too.
        form_main->bbb_delete->click();
        QCOMPARE(captions(), QStringList({caption_of(0), caption_of(2)}));
        // Following the removal rule, the page after the removed one (orig 2) becomes current.
        QCOMPARE(form_main->current_page()->caption(), caption_of(2));
    }

    void delete_processed_data()
    {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("remaining"); // original positions
        QTest::addColumn<int>("current_orig");
        // Codes 2 and 3 are removed. The expected current, orig 2, is consistent with removing
        // from the last position back: removing orig 3 wraps to orig 0, then removing orig 1 makes
        // orig 2 current.
        QTest::newRow("0 2 0 3") << QList<int>{0, 2, 0, 3} << 0 << QList<int>{0, 2} << 2;
        QTest::newRow("all processed") << QList<int>{1, 4, 3} << 1 << QList<int>{} << -1;
        QTest::newRow("none processed") << QList<int>{0, 0, 0} << 1 << QList<int>{0, 1, 2} << 1;
        QTest::newRow("processed at 0 2 3") << QList<int>{1, 0, 2, 4} << 3 << QList<int>{1} << 1;
    }

    void delete_processed()
    {
        QFETCH(QList<int>, codes);
        QFETCH(int, current);
        QFETCH(QList<int>, remaining);
        QFETCH(int, current_orig);
        make_set(codes);
        form_main->set_current_page(current);
        // Pages with a nonzero code are removed; code 0 pages stay.
        form_main->DEL_READYClick();

        QStringList expected;
        for (int i : remaining)
            expected << caption_of(i);
        QCOMPARE(captions(), expected);
        // Only code 0 pages are left.
        for (int i = 0; i < form_main->page_count(); ++i)
            QCOMPARE(form_main->page(i)->tag(), 0);
        if (current_orig < 0) {
            QCOMPARE(form_main->current_index(), -1);
            QCOMPARE(form_main->info_panel->text(), Tform_main::drop_hint);
            QVERIFY(!form_main->info_panel->isHidden());
        } else {
            QCOMPARE(form_main->current_page()->caption(), caption_of(current_orig));
        }
        const QList<Thumbnail*> thumbs = form_thumb->thumbs();
        QCOMPARE(thumbs.size(), remaining.size());
        for (Thumbnail* t : thumbs)
            QCOMPARE(t->tag, remaining.indexOf(t->property("orig").toInt()));
        // Statistics recounted: no photo of any format is left.
        for (QToolButton* b : {form_main->maket_1_check, form_main->maket_2_check, form_main->maket_3_check,
                               form_main->maket_4_check})
            QVERIFY2(b->text().endsWith(QStringLiteral("(0)")), qPrintable(b->text()));
        // After the recount, no paper is needed for the remaining uncropped photos.
        QCOMPARE(form_main->paper_total->text(), QStringLiteral("0"));
    }

    void delete_all_of_ten()
    {
        make_set({0, 1, 2, 3, 4, 0, 1, 2, 3, 4});
        form_main->set_current_page(4);
        // The N1 action removes every page, whatever its code, so ten mixed pages leave none.
        form_main->N1->trigger();
        QCOMPARE(form_main->page_count(), 0);
        QCOMPARE(form_main->current_index(), -1);
        QVERIFY(form_thumb->thumbs().isEmpty());
        QVERIFY(!form_main->info_panel->isHidden());
        QCOMPARE(form_main->info_panel->text(), Tform_main::drop_hint);
        QCOMPARE(form_main->paper_total->text(), QStringLiteral("0"));
    }

    // --- comment ---

    void comment_edit_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("result");
        QTest::newRow("brackets become underscores")
            << "IMG_1.jpg <15.07.2016>" << true << "Маша <и> Петя" << "15.07.2016" << "IMG_1.jpg <Маша _и_ Петя>";
        QTest::newRow("a<b>c") << "a.jpg <x>" << true << "a<b>c" << "x" << "a.jpg <a_b_c>";
        QTest::newRow("empty text") << "IMG_1.jpg <15.07.2016>" << true << "" << "15.07.2016" << "IMG_1.jpg <>";
        // An empty bracket pair offers an empty string and takes the new text.
        QTest::newRow("empty comment offered") << "IMG_2.jpg <>" << true << "Сочи" << "" << "IMG_2.jpg <Сочи>";
        QTest::newRow("placeholder kept") << "b c.png <__.__.____>" << true << "__.__.____" << "__.__.____"
                                          << "b c.png <__.__.____>";
        // When the query is cancelled, the caption stays as it was, even though text was entered.
        QTest::newRow("cancelled") << "IMG_1.jpg <15.07.2016>" << false << "other" << "15.07.2016"
                                   << "IMG_1.jpg <15.07.2016>";
    }

    void comment_edit()
    {
        QFETCH(QString, caption);
        QFETCH(bool, confirm);
        QFETCH(QString, entered);
        QFETCH(QString, offered);
        QFETCH(QString, result);
        // A single page is added, so it is tab 0 and current. It has code 2, and that code must
        // survive the edit.
        add_page(caption, 2, pattern(20, 10));
        query_answer_ = confirm;
        query_text_ = entered;
        form_main->bbb_set_comment->click();
        // The query offers only the part between the brackets, not the file name.
        QCOMPARE(query_log_, QStringList({QStringLiteral("Комментарий (например, дата, место снимка)"),
                                          QStringLiteral("Введите текст:"), offered}));
        QCOMPARE(form_main->current_page()->caption(), result);
        // Both the page caption and the tab text must change.
        QCOMPARE(form_main->SPages->tabText(0), result);
        QCOMPARE(form_main->current_page()->tag(), 2);
    }

    // --- keyboard ---

    void key_navigation_data()
    {
        QTest::addColumn<bool>("real");   // a key event through the window, or FormKeyDown directly
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("expected");
        // PageUp and PageDown rows run the page-change handling, while Home and End rows move
        // without it. Every move must still leave the reached page fitted.
        QTest::addColumn<bool>("page_change"); // the page-change handling ran for the page reached
        struct Row {
            const char* name;
            int key, mods, start, expected;
            bool change;
        };
        const Row rows[] = {
            {"PageDown", Qt::Key_PageDown, 0, 0, 1, true},
            {"PageUp", Qt::Key_PageUp, 0, 3, 2, true},
            {"Shift+PageDown", Qt::Key_PageDown, Qt::ShiftModifier, 2, 3, true},
            {"PageUp on the first", Qt::Key_PageUp, 0, 0, 0, false},
            {"PageDown on the last", Qt::Key_PageDown, 0, 4, 4, false},
            {"Home", Qt::Key_Home, 0, 3, 0, false},
            {"End", Qt::Key_End, 0, 1, 4, false},
            {"Alt+End", Qt::Key_End, Qt::AltModifier, 0, 4, false},
        };
        // Each row runs twice. The direct path passes only the key, so the Shift and Alt rows then
        // check that the key alone gives the same result.
        for (bool real : {true, false})
            for (const Row& r : rows)
                QTest::addRow("%s %s", r.name, real ? "key event" : "direct")
                    << real << r.key << r.mods << r.start << r.expected << r.change;
    }

    void key_navigation()
    {
        QFETCH(bool, real);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(int, start);
        QFETCH(int, expected);
        QFETCH(bool, page_change);
        make_set(make_codes(5));
        form_main->set_current_page(start);
        ImageView* from = form_main->current_view();
        // A selection on the starting page shows whether leaving it cleared it.
        from->select(QRect(2, 2, 30, 20));
        // Every page gets zoom 0.5, so a refit on the reached page is visible.
        for (int i = 0; i < 5; ++i)
            form_main->page(i)->view()->set_zoom(0.5);

        press(real, key, Qt::KeyboardModifiers(mods));

        QCOMPARE(form_main->current_index(), expected);
        QCOMPARE(form_main->page_count(), 5);
        ImageView* reached = form_main->current_view();
        if (expected != start) {
            // A nonzero ratio on the reached page is the sign that the page-change handling ran
            // there.
            QCOMPARE(reached->SelectionAspectRatio() != 0.0, page_change);
            QVERIFY(fit_zoom_matches(reached));
        }
        const bool home_end = key == Qt::Key_Home || key == Qt::Key_End;
        // Home and End clear the starting page's selection.
        if (home_end)
            QVERIFY(!from->Selected());
        // PageUp on the first page and PageDown on the last leave the starting page untouched.
        if (expected == start && !home_end) {
            // Nothing happened at the end of the set.
            QVERIFY(from->Selected());
            QCOMPARE(from->zoom(), 0.5);
        }
    }

    void key_delete_data()
    {
        QTest::addColumn<bool>("real");
        QTest::addColumn<int>("mods");
        for (bool real : {true, false}) {
            const char* how = real ? "key event" : "direct";
            // Delete deletes with no modifier, with Shift, and with Ctrl alike.
            QTest::addRow("Delete %s", how) << real << 0;
            QTest::addRow("Shift+Delete %s", how) << real << int(Qt::ShiftModifier);
            QTest::addRow("Ctrl+Delete %s", how) << real << int(Qt::ControlModifier);
        }
    }

    void key_delete()
    {
        QFETCH(bool, real);
        QFETCH(int, mods);
        make_set(make_codes(4));
        form_main->set_current_page(2);
        press(real, Qt::Key_Delete, Qt::KeyboardModifiers(mods));
        QCOMPARE(captions(), QStringList({caption_of(0), caption_of(1), caption_of(3)}));
        // The page after the removed one (orig 3) becomes current.
        QCOMPARE(form_main->current_page()->caption(), caption_of(3));
    }

    void key_commands_data()
    {
        QTest::addColumn<bool>("real");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("effect");
        struct Row {
            const char* name;
            int key;
            const char* effect;
        };
        // "none" rows expect no change at all: the image, caption, modal list, page count and
        // current index all stay the same.
        const Row rows[] = {
            {"F5", Qt::Key_F5, "left"},       {"F6", Qt::Key_F6, "right"},
            {"F7", Qt::Key_F7, "half"},       {"Insert", Qt::Key_Insert, "comment"},
            {"Space", Qt::Key_Space, "thumbs"}, {"Return", Qt::Key_Return, "crop"},
            {"Enter", Qt::Key_Enter, "crop"}, {"F8", Qt::Key_F8, "none"},
            {"Escape", Qt::Key_Escape, "none"},
        };
        for (bool real : {true, false})
            for (const Row& r : rows)
                QTest::addRow("%s %s", r.name, real ? "key event" : "direct") << real << r.key << QString(r.effect);
    }

    void key_commands()
    {
        QFETCH(bool, real);
        QFETCH(int, key);
        QFETCH(QString, effect);
        // There are two pages, so a command that deleted or moved pages would show in the final
        // count and index.
        make_set({0, 0});
        form_main->set_current_page(0);
        form_main->set_selection_aspect_and_res(); // format 1, horizontal
        ImageView* v = form_main->current_view();
        const QImage src = as_rgb32(v->image());
        // The selection is 30 x 21 inside the 60 x 40 page.
        const QRect sel(4, 4, 30, 21);
        v->select(sel);
        // The selection is read back as the view stores it, since it may be adjusted to the aspect
        // ratio. The crop is then compared against this held rectangle, not against sel.
        const QRect held = v->selection();
        query_answer_ = true;
        query_text_ = QStringLiteral("new");

        // Enter is the keypad key, so it is sent with KeypadModifier as a keyboard would deliver
        // it.
        press(real, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);

        const QImage now = as_rgb32(v->image());
        if (effect == "right")
            QCOMPARE(now, turned_clockwise(src));
        else if (effect == "left")
            QCOMPARE(now, turned_clockwise(turned_clockwise(turned_clockwise(src))));
        else if (effect == "half")
            QCOMPARE(now, src.mirrored(true, true));
        else if (effect == "crop") {
            QCOMPARE(now, src.copy(held));
            // The crop assigns the format set by set_selection_aspect_and_res, code 1.
            QCOMPARE(form_main->current_page()->tag(), 1);
        } else
            QCOMPARE(now, src);
        QCOMPARE(form_main->current_page()->caption(),
                 effect == "comment" ? QStringLiteral("photo0.jpg <new>") : caption_of(0));
        // Only Space opens a window, and that window is the thumbnail form, shown modally through
        // the recorded hook.
        QCOMPARE(modal_shown_, effect == "thumbs" ? QList<QWidget*>{form_thumb} : QList<QWidget*>{});
        QCOMPARE(form_main->page_count(), 2);
        QCOMPARE(form_main->current_index(), 0);
    }

    void keys_on_empty_set()
    {
        for (int key : {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End, Qt::Key_Delete, Qt::Key_F5,
                        Qt::Key_F6, Qt::Key_F7, Qt::Key_Insert, Qt::Key_Return}) {
            // Each key goes through both paths: first as a key event, then directly.
            press(true, key, Qt::NoModifier);
            form_main->FormKeyDown(key);
        }
        QCOMPARE(form_main->page_count(), 0);
        QCOMPARE(form_main->current_index(), -1);
        QVERIFY(query_log_.isEmpty());
    }

    // A picture of the window after a few commands, for looking at (VESMARK_SHOT_DIR set).
    void look()
    {
        // The test only runs when a target folder is given, so normal runs skip it.
        const QString dir = qEnvironmentVariable("VESMARK_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("VESMARK_SHOT_DIR not set");
        make_set({1, 0, 2, 0, 3});
        form_main->set_current_page(2);
        form_main->bbb_rotate_rClick();
        query_text_ = QStringLiteral("Маша <и> Петя");
        form_main->bbb_set_commentClick();
        form_main->delete_photo(0);
        // Pending events are handled so the grab shows the window after the commands, not before.
        QApplication::processEvents();
        QVERIFY(form_main->grab().save(dir + "/commands_main.png"));
        // The second picture shows the window emptied, with the drop hint.
        form_main->DEL_ALLClick();
        QApplication::processEvents();
        QVERIFY(form_main->grab().save(dir + "/commands_empty.png"));
    }

private:
    // Sends key to the focused widget of the shown window as a real key event (it passes the
    // window's key preview first), or calls the handler directly.
    void press(bool real, int key, Qt::KeyboardModifiers mods)
    {
        // The direct path passes only the key, so mods are ignored there.
        if (!real) {
            form_main->FormKeyDown(key);
            return;
        }
        // Activating the window and focusing the tab widget makes the key go to a widget inside
        // the shown window.
        form_main->activateWindow();
        form_main->SPages->setFocus();
        QWidget* target = QApplication::focusWidget();
        // When focus landed nowhere or in another window, the key is sent to the form itself.
        if (!target || target->window() != form_main)
            target = form_main;
        QTest::keyClick(target, Qt::Key(key), mods);
    }
};

QTEST_MAIN(TestCommands)
#include "test_commands.moc"
