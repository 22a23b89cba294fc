// One keystroke per photo: the automatic frame on every evaluation, the orientation that follows
// the photo, and "crop all" with its question, progress, stop and per-photo undo.
#include "test_support.h"

#include "auto_frame.h"
#include "controls.h"
#include "forms.h"
#include "formats.h"
#include "run_folder.h"
#include "run_progress.h"
#include "view_geometry.h"
#include "unit_thumb.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// Qt Test fixture whose init and cleanup rebuild the forms around every test function, so each one
// starts from a fresh form_main, while the photo files are written once in initTestCase and shared
// by all of them.
class TestAutoCrop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void crop_all_mixed_set_data();
    void crop_all_mixed_set();
    void declined_question_changes_nothing();
    void escape_keeps_what_was_cropped();
    void automatic_frame_needs_one_key();
    void unticked_leaves_no_frame();

private:
    // dir_ holds the generated PNG photos and runs_ is handed to run_folder::set_base; both
    // directories are removed when the fixture is destroyed.
    QTemporaryDir dir_, runs_;
    QStringList files_;
    // Parallel to files_: entry i is the size of the photo at files_[i], drawn with noise seed i +
    // 1, so the tests can redraw identical pixels later.
    QList<QSize> sizes_;
};

void TestAutoCrop::initTestCase()
{
    // Set before any form exists, so everything run_folder writes lands in the temporary
    // directory.
    run_folder::set_base(runs_.path());
    // Landscape, portrait, square and a tall phone picture.
    sizes_ = {{600, 400}, {400, 600}, {500, 500}, {360, 640}, {640, 480}};
    for (int i = 0; i < sizes_.size(); ++i) {
        const QString path = dir_.filePath(QStringLiteral("p%1.png").arg(i));
        QVERIFY(noisy_image(sizes_[i].width(), sizes_[i].height(), i + 1).save(path));
        files_ << path;
    }
}

void TestAutoCrop::init()
{
    // Called before every test function so dropped files, ticks and undo history never carry over
    // between tests.
    create_forms();
    // A constant 100 << 20 = 104,857,600 bytes, so every run reports the same memory figure
    // whatever the machine.
    form_main->memory_probe = [] { return quint64(100) << 20; };
}

void TestAutoCrop::cleanup()
{
    destroy_forms();
}

void TestAutoCrop::crop_all_mixed_set_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("follow"); // auto_orientation ticked
    // Two rows per format code, one with the orientation following the photo and one keeping the
    // horizontal frame.
    for (int code = 1; code <= format_count; ++code) {
        QTest::addRow("format %d, orientation follows", code) << code << true;
        QTest::addRow("format %d, horizontal frame", code) << code << false;
    }
}

void TestAutoCrop::crop_all_mixed_set()
{
    QFETCH(int, format);
    QFETCH(bool, follow);
    ScriptedDialogs scripted;
    scripted.confirm_answers = {true};
    // Five photos dropped give five pages, in the order of files_.
    form_main->WMDropFiles(files_);
    QCOMPARE(form_main->page_count(), sizes_.size());
    // One photo cropped by hand first: crop all leaves it alone.
    form_main->set_current_page(2);
    form_main->maket_4_check->click();
    // A 300x300 selection on the 500x500 square photo, made after picking format 4, so this page
    // ends up tagged 4.
    form_main->current_view()->select(QRect(0, 0, 300, 300));
    form_main->do_crop();
    // Kept to prove that crop all does not crop this page a second time.
    const QSize by_hand = form_main->page(2)->view()->image_size();

    QToolButton* formats[] = {form_main->maket_1_check, form_main->maket_2_check, form_main->maket_3_check,
                              form_main->maket_4_check};
    // Format codes start at 1 and the button array at 0.
    formats[format - 1]->click();
    form_main->auto_orientation->setChecked(follow);
    form_main->crop_all->click();

    QCOMPARE(scripted.questions.size(), 1);
    // The question counts four photos, not five, because the square one is already cropped.
    QVERIFY(scripted.questions[0].contains(QStringLiteral("фотографий: 4")));
    QVERIFY(scripted.questions[0].contains(format_row(format)->button_stem));
    // The count includes the page cropped by hand: 4 automatic crops + 1 = 5.
    QCOMPARE(form_main->processed_count(), sizes_.size());
    for (int i = 0; i < sizes_.size(); ++i) {
        PhotoPage* p = form_main->page(i);
        if (i == 2) {
            QCOMPARE(p->tag(), 4);
            QCOMPARE(p->view()->image_size(), by_hand);
            continue;
        }
        QCOMPARE(p->tag(), format);
        // The largest frame of the format's ratio, centred (no faces on noise), upright for an
        // upright photo when the orientation follows.
        const QSize photo = sizes_[i];
        // Only the 400x600 and 360x640 photos are upright, and only in the rows where the
        // orientation follows; the square photo is skipped above.
        const bool upright = follow && photo.height() > photo.width();
        const double ratio = selection_ratio(format, upright ? Orientation::Vertical : Orientation::Horizontal);
        const QSize got = p->view()->image_size();
        QCOMPARE(got.height(), ratio_height(got.width(), ratio));
        // The largest frame of a ratio spans the photo fully along at least one side.
        QVERIFY(got.width() == photo.width() || got.height() == photo.height());
        QCOMPARE(got.height() > got.width(), upright);
        const QImage image = p->view()->image();
        // Centred to the nearest pixel: one of the two halves of an odd margin.
        bool centred = false;
        // (margin + 1) / 2 rounds an odd margin up and the -1 offsets round it down; a 5-pixel
        // margin gives 3 or 2, so either split is accepted on each axis.
        for (int dx : {0, -1})
            for (int dy : {0, -1})
                centred = centred || image == noisy_image(photo.width(), photo.height(), i + 1)
                                                  .copy(QRect(QPoint((photo.width() - got.width() + 1) / 2 + dx,
                                                                     (photo.height() - got.height() + 1) / 2 + dy),
                                                              got));
        QVERIFY2(centred, qPrintable(QStringLiteral("photo %1 not cut from the centre").arg(i)));
        // Its thumbnail follows the crop's proportions.
        const QImage thumb = form_thumb->thumb_for(i)->picture;
        // Thumbnail and crop proportions may differ by up to 0.05 in width over height.
        QVERIFY(qAbs(double(thumb.width()) / thumb.height() - double(got.width()) / got.height()) < 0.05);
    }
    QVERIFY(form_main->status_text().contains(QStringLiteral("Обрезано фотографий: 4")));

    // Each crop is undone per photo like a crop by hand.
    form_main->set_current_page(3);
    // Page 3 is the 360x640 photo, cropped automatically above.
    form_main->undo_last_edit();
    // Tag 0 with the original size back means the automatic crop is undone like a crop by hand,
    // and the processed count drops from 5 to 4.
    QCOMPARE(form_main->page(3)->tag(), 0);
    QCOMPARE(form_main->page(3)->view()->image_size(), sizes_[3]);
    QCOMPARE(form_main->processed_count(), sizes_.size() - 1);
}

void TestAutoCrop::declined_question_changes_nothing()
{
    ScriptedDialogs scripted;
    // The only question is answered no, so crop all must stop before touching any page.
    scripted.confirm_answers = {false};
    form_main->WMDropFiles(files_);
    form_main->crop_all->click();
    QCOMPARE(scripted.questions.size(), 1);
    QCOMPARE(form_main->processed_count(), 0);
    for (int i = 0; i < sizes_.size(); ++i)
        QCOMPARE(form_main->page(i)->view()->image_size(), sizes_[i]);
}

void TestAutoCrop::escape_keeps_what_was_cropped()
{
    ScriptedDialogs scripted;
    scripted.confirm_answers = {true};
    // The form is shown so the key press posted below is delivered to a visible window.
    form_main->show();
    form_main->WMDropFiles(files_);
    // The operator presses Escape once the first photo is cropped.
    connect(form_main->run_progress->bar(), &QProgressBar::valueChanged, this, [](int done) {
        if (done == 1)
            QCoreApplication::postEvent(form_main, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    form_main->crop_all->click();
    QCOMPARE(form_main->processed_count(), 1);
    // No format button is clicked in this test, so tag 1 is the form's starting format.
    QCOMPARE(form_main->page(0)->tag(), 1);
    for (int i = 1; i < sizes_.size(); ++i) {
        QCOMPARE(form_main->page(i)->tag(), 0);
        QCOMPARE(form_main->page(i)->view()->image_size(), sizes_[i]);
    }
    QVERIFY(form_main->status_text().contains(QStringLiteral("прервана")));
    QVERIFY(!form_main->run_progress->running());
}

// With the automatic frame ticked, arriving on a photo shows its frame; Enter alone crops it.
void TestAutoCrop::automatic_frame_needs_one_key()
{
    ScriptedDialogs scripted;
    form_main->show();
    // Both ticks start unticked, as unticked_leaves_no_frame shows, so each click turns one on.
    form_main->auto_frame->click();
    form_main->auto_orientation->click();
    form_main->maket_2_check->click();
    form_main->WMDropFiles(files_);
    // Page 1 is the 400x600 portrait photo.
    form_main->SPages->setCurrentIndex(1); // the operator picks the portrait photo's tab
    ImageView* view = form_main->current_view();
    QVERIFY(view->Selected());
    QCOMPARE(form_main->h_or_v->ItemIndex(), int(Orientation::Vertical));
    // With no faces given, the shown frame must equal the pure geometric frame of format 2's
    // vertical ratio.
    QCOMPARE(view->selection(), auto_frame_rect(sizes_[1], selection_ratio(2, Orientation::Vertical), {}));
    QTest::keyClick(form_main, Qt::Key_Return);
    QCOMPARE(form_main->page(1)->tag(), 2);
    // The crop must have exactly the frame's size, here worked out directly with a height-to-width
    // ratio of 1.5, the vertical proportion.
    QCOMPARE(form_main->page(1)->view()->image_size(), auto_frame_rect(sizes_[1], 1.5, {}).size());
    // The operator's own orientation click wins over the automatic one.
    form_main->SPages->setCurrentIndex(0);
    // Page 0 is the 600x400 landscape photo, so arriving there switches the orientation back to
    // horizontal by itself.
    QCOMPARE(form_main->h_or_v->ItemIndex(), int(Orientation::Horizontal));
    form_main->h_or_v->setItemIndex(1);
    QCOMPARE(form_main->h_or_v->ItemIndex(), 1);
    QVERIFY(form_main->current_view()->Selected());
    // After the operator picks vertical, the frame on this landscape photo is taller than wide.
    QCOMPARE(form_main->current_view()->selection().height() > form_main->current_view()->selection().width(), true);
}

void TestAutoCrop::unticked_leaves_no_frame()
{
    ScriptedDialogs scripted;
    form_main->WMDropFiles(files_);
    form_main->SPages->setCurrentIndex(1);
    // Without the automatic frame ticked, arriving on a page selects nothing and leaves the
    // orientation at its first item.
    QVERIFY(!form_main->current_view()->Selected());
    QCOMPARE(form_main->h_or_v->ItemIndex(), 0);
}

QTEST_MAIN(TestAutoCrop)
#include "test_auto_crop.moc"
