// Framing and cropping: the current format, the held ratio, the crop and moving on.
#include "controls.h"
#include "forms.h"
#include "format_pictures.h"
#include "test_support.h"
#include "unit_thumb.h"
#include "view_geometry.h"

#include <QCheckBox>
#include <QToolButton>
#include <QtTest>

namespace {
// Four uncropped photos, each with its thumbnail, the last one current.
void add_photos(int n, QSize size = {800, 600})
{
    // Each photo gets its own flat hue, i * 60 degrees, so the pages differ from one another.
    for (int i = 0; i < n; ++i) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(QColor::fromHsv(i * 60, 200, 200));
        const QString caption = QStringLiteral("p%1.jpg <__.__.____>").arg(i + 1);
        PhotoPage* p = add_photo_page(caption, 0, img);
        // The thumbnail index matches the page index, which is what later lookups such as
        // thumb_for(1) rely on.
        form_main->create_new_thumb(p->view(), i, caption);
    }
    form_main->set_current_page(n - 1);
}

double held_ratio(const QRect& r)
{
    return double(r.height()) / r.width();
}
} // namespace

class TestFraming : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Every test builds fresh forms, and cleanup destroys them, so no state carries over
        // between tests.
        create_forms();
        form_main->show();
    }
    void cleanup() { destroy_forms(); }

    void evaluation_table_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<double>("ratio");
        // the print sizes' own proportions, short / long and long / short
        const double ratios[4][2] = {{1181.0 / 1689, 1689.0 / 1181}, {1181.0 / 1772, 1772.0 / 1181},
                                     {1654.0 / 2362, 2362.0 / 1654}, {2360.0 / 3388, 3388.0 / 2360}};
        // This makes eight rows: each code from 1 to 4 with orientation 0 (short over long) and
        // orientation 1 (long over short).
        for (int code = 1; code <= 4; ++code)
            for (int o = 0; o < 2; ++o)
                QTest::addRow("format %d %s", code, o ? "vertical" : "horizontal") << code << o << ratios[code - 1][o];
    }
    void evaluation_table()
    {
        QFETCH(int, button);
        QFETCH(int, orientation);
        QFETCH(double, ratio);
        add_photos(1);
        // The orientation is set while a photo is present, so the change takes effect before the
        // format button is clicked.
        form_main->h_or_v->setItemIndex(orientation);
        QToolButton* buttons[] = {form_main->maket_1_check, form_main->maket_2_check, form_main->maket_3_check,
                                  form_main->maket_4_check};
        buttons[button - 1]->click();
        QCOMPARE(form_main->current_format, button);
        QCOMPARE(form_main->current_ratio, ratio);
        // The chosen ratio must reach both the form's current_ratio and the view's selection
        // aspect.
        QCOMPARE(form_main->current_view()->SelectionAspectRatio(), ratio);
    }

    void format_button_without_photo_still_evaluates()
    {
        // No photo has been added, yet the format button still sets the format and its horizontal
        // ratio.
        form_main->maket_4_check->click();
        QCOMPARE(form_main->current_format, 4);
        form_main->h_or_v->setItemIndex(1); // no photo: h_or_vClick does nothing
        // The ratio stays horizontal because the orientation change had no photo to act on.
        QCOMPARE(form_main->current_ratio, 2360.0 / 3388);
    }

    void right_click_toggles_orientation()
    {
        add_photos(1, {4000, 3000});
        form_main->maket_2_check->click();
        ImageView* v = form_main->current_view();
        v->select(QRect(100, 100, 1000, 1000));
        QVERIFY(v->Selected());
        // The held ratio derives the height from the width: 1000 x 1181 / 1772 = 666.5, truncated
        // to 666.
        QCOMPARE(v->selection().height(), 666); // 1000 x 1181 / 1772
        // A left release does nothing here; a right release flips the frame.
        form_main->PageMouseUp(v, Qt::LeftButton, Qt::NoModifier, {});
        QVERIFY(v->Selected());
        const QRect drawn = v->selection();
        form_main->PageMouseUp(v, Qt::RightButton, Qt::ShiftModifier, {});
        QCOMPARE(form_main->h_or_v->ItemIndex(), 1);
        QCOMPARE(v->SelectionAspectRatio(), 1772.0 / 1181);
        // The drawn frame turned about its centre: its width is what its height was; pushed
        // down from the top edge it would have crossed.
        QVERIFY(v->Selected());
        // The turned frame keeps its old height as its new width, 666.
        QCOMPARE(v->selection().width(), drawn.height());
        // The new height follows the vertical ratio from that width: about 666 x 1772 / 1181,
        // roughly 999.
        QCOMPARE(v->selection().height(), ratio_height(drawn.height(), 1772.0 / 1181));
        QCOMPARE(v->selection().center().x(), drawn.center().x());
        // The drawn frame's centre was near y = 432, so a frame about 999 high centred there would
        // start above the photo; it is pushed down so its top is 0.
        QCOMPARE(v->selection().top(), 0);
        v->select(QRect(0, 0, 1000, 100));
        // In vertical orientation, a 1000-wide selection gets a height of 1000 x 1772 / 1181 =
        // 1500.4, truncated to 1500.
        QCOMPARE(v->selection().height(), 1500);
        form_main->PageMouseUp(v, Qt::RightButton, Qt::NoModifier, {});
        QCOMPARE(form_main->h_or_v->ItemIndex(), 0);
        // A second right release turns the frame back to horizontal.
        QCOMPARE(v->SelectionAspectRatio(), 1181.0 / 1772);
    }

    // With the automatic frame, Home and End frame the photo they reach, and Enter crops it; a
    // photo already cropped shows no frame again until the operator asks for one.
    void automatic_frame_on_home_end_and_cropped_photos()
    {
        add_photos(3, {900, 600});
        form_main->set_current_page(1);
        // The automatic frame is switched on while page 1 is current, and that page is framed at
        // once.
        form_main->auto_frame->click();
        QVERIFY(form_main->current_view()->Selected());
        QTest::keyClick(form_main, Qt::Key_Home);
        QCOMPARE(form_main->current_index(), 0);
        QVERIFY(form_main->current_view()->Selected());
        QTest::keyClick(form_main, Qt::Key_Return);
        // No format button has been clicked, so the crop records code 1.
        QCOMPARE(form_main->page(0)->tag(), 1);
        QTest::keyClick(form_main, Qt::Key_End);
        QCOMPARE(form_main->current_index(), 2);
        QVERIFY(form_main->current_view()->Selected());
        // Back on the cropped photo: no frame inviting a second crop; Enter does nothing.
        QTest::keyClick(form_main, Qt::Key_Home);
        QVERIFY(!form_main->current_view()->Selected());
        const QSize cropped = form_main->current_view()->image_size();
        QTest::keyClick(form_main, Qt::Key_Return);
        // The image size is unchanged, showing that Enter did not crop a second time.
        QCOMPARE(form_main->current_view()->image_size(), cropped);
        // Asked for by a format button, it comes.
        form_main->maket_2_check->click();
        QVERIFY(form_main->current_view()->Selected());
    }

    void format_button_removes_selection()
    {
        add_photos(1);
        ImageView* v = form_main->current_view();
        v->select(QRect(10, 10, 200, 140));
        form_main->maket_3_check->click();
        // Clicking a format button drops any existing selection.
        QVERIFY(!v->Selected());
    }

    void crop_without_selection_changes_nothing()
    {
        add_photos(2);
        // The status is set beforehand, so any write to it by do_crop would show up.
        form_main->set_status(QStringLiteral("before"));
        const QImage before = form_main->current_view()->image();
        form_main->do_crop();
        QCOMPARE(form_main->current_page()->tag(), 0);
        QCOMPARE(form_main->current_view()->image(), before);
        QCOMPARE(form_main->status_text(), QStringLiteral("before"));
    }

    void crop_takes_selection_and_code()
    {
        add_photos(2, {4000, 3000});
        form_main->maket_3_check->click();
        ImageView* v = form_main->current_view();
        const QImage source = v->image();
        // The view adjusts the requested rectangle to format 3's ratio, so the test reads the
        // actual selection back instead of assuming 2000 x 1400.
        v->select(QRect(1000, 500, 2000, 1400));
        const QRect sel = v->selection();
        form_main->do_crop();
        QCOMPARE(v->image().size(), sel.size());
        // The crop must be exactly the selected region of the original picture.
        QCOMPARE(v->image(), source.copy(sel));
        QVERIFY(!v->Selected());
        QCOMPARE(form_main->current_page()->tag(), 3);
        // The page's tab icon becomes entry 3 of image_list, the tab image for the code it was
        // cropped to.
        QCOMPARE(form_main->SPages->tabIcon(1).pixmap(15, 21).toImage().convertToFormat(QImage::Format_RGB32),
                 image_list()[3].toImage().convertToFormat(QImage::Format_RGB32));
        QCOMPARE(form_main->current_index(), 1); // next_photo unticked: stays
        // Each button's text shows its print size and, in brackets, how many pages hold that code.
        QCOMPARE(form_main->maket_3_check->text(), QStringLiteral("200x140 (1)"));
        QCOMPARE(form_main->paper_total->text(), QStringLiteral("1"));
        QVERIFY(form_main->frame3->isVisibleTo(form_main));
        // Its thumbnail now shows the cropped picture (its proportions) at the same place.
        Thumbnail* t = form_thumb->thumb_for(1);
        QVERIFY(t);
        // The thumbnail height is fixed at 150 and its width follows the crop: 150 x 2000 / 1400 =
        // 214.
        QCOMPARE(t->picture.size(), QSize(150 * sel.width() / sel.height(), 150));
        QCOMPARE(t->pos(), QPoint(10, 10));
        // Cropped again with another format: the code follows.
        form_main->maket_1_check->click();
        v->select(QRect(0, 0, 500, 350));
        form_main->do_crop();
        QCOMPARE(form_main->current_page()->tag(), 1);
        // Recropping to format 1 moves the count from format 3 to format 1.
        QCOMPARE(form_main->maket_3_check->text(), QStringLiteral("200x140 (0)"));
        QCOMPARE(form_main->maket_1_check->text(), QStringLiteral("143x100 (1)"));
    }

    void crop_moves_on_to_the_next_unprocessed()
    {
        add_photos(4);
        // With next_photo ticked, each crop moves on to the next uncropped page.
        form_main->next_photo->setChecked(true);
        auto crop_current = [] {
            form_main->current_view()->select(QRect(0, 0, 300, 210));
            form_main->do_crop();
        };
        form_main->set_current_page(2);
        crop_current();
        QCOMPARE(form_main->current_index(), 3);
        // The page moved to was framed: ratio given, no selection.
        QCOMPARE(form_main->current_view()->SelectionAspectRatio(), 1181.0 / 1689);
        crop_current();
        // Page 3 is the last, so the search wraps around to the uncropped page 0.
        QCOMPARE(form_main->current_index(), 0); // wraps around
        crop_current();
        QCOMPARE(form_main->current_index(), 1);
        QCOMPARE(form_main->status_text(), QString());
        crop_current();
        // No uncropped page remains, so the current page stays at 1.
        QCOMPARE(form_main->current_index(), 1); // nothing left: stays, refitted
        QCOMPARE(form_main->page_codes(), (QList<int>{1, 1, 1, 1}));
        QCOMPARE(form_main->status_text(), QStringLiteral("Все фотографии обработаны"));
    }

    void tab_change_frames_the_photo()
    {
        add_photos(3);
        form_main->maket_2_check->click();
        ImageView* first = form_main->page(0)->view();
        first->select(QRect(0, 0, 100, 100));
        // Changing the tab clears the old selection and applies format 2's ratio to the page
        // reached.
        form_main->SPages->setCurrentIndex(0); // as the operator picking the tab
        QVERIFY(!first->Selected());
        QCOMPARE(first->SelectionAspectRatio(), 1181.0 / 1772);
    }

    void statistics_follow_the_codes()
    {
        // Five format-1 crops, four format-2, one format-3, two format-4 and three uncropped.
        const QList<int> codes{1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 4, 4, 0, 0, 0};
        for (int i = 0; i < codes.size(); ++i)
            add_photo_page(QStringLiteral("f%1.jpg <>").arg(i), codes[i], flat_image(8, 6, Qt::gray));
        // get_stat recounts everything from the page codes; pages with code 0 are counted under no
        // button.
        form_main->get_stat();
        QCOMPARE(form_main->maket_1_check->text(), QStringLiteral("143x100 (5)"));
        QCOMPARE(form_main->maket_2_check->text(), QStringLiteral("150x100 (4)"));
        QCOMPARE(form_main->maket_3_check->text(), QStringLiteral("200x140 (1)"));
        QCOMPARE(form_main->maket_4_check->text(), QStringLiteral("287x200 (2)"));
        QCOMPARE(form_main->paper_total->text(), QStringLiteral("7"));
        QCOMPARE(form_main->free_maket_1->text(), QStringLiteral("3"));
        QCOMPARE(form_main->free_maket_2->text(), QStringLiteral("2"));
        QCOMPARE(form_main->free_maket_3->text(), QStringLiteral("1"));
        QVERIFY(form_main->frame1->isVisibleTo(form_main));
        QVERIFY(form_main->frame2->isVisibleTo(form_main));
        QVERIFY(form_main->frame3->isVisibleTo(form_main));
        // With these counts, frames 1 to 3 are shown and frame 4 is hidden.
        QVERIFY(form_main->frame4->isHidden());
        // The status stays empty while uncropped pages remain.
        QCOMPARE(form_main->status_text(), QString());
        remove_all_photo_pages();
        form_main->get_stat();
        QCOMPARE(form_main->paper_total->text(), QStringLiteral("0"));
        QVERIFY(form_main->frame1->isHidden());
        // With no pages left at all, the status shows the all-processed text.
        QCOMPARE(form_main->status_text(), QStringLiteral("Все фотографии обработаны"));
    }
};

QTEST_MAIN(TestFraming)
#include "test_framing.moc"
