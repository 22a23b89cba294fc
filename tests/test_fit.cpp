// The whole photo with white borders: F and the panel's button fit the current photo, "Все
// целиком" fits every photo not yet processed; a fitted photo is processed for its format, its
// print is the photo scaled by one factor on exact white, undo and the journal treat it as a crop.
#include "test_support.h"

#include "controls.h"
#include "formats.h"
#include "forms.h"
#include "order_journal.h"
#include "photo_page.h"
#include "run_folder.h"
#include "unit_layout.h"
#include "unit_thumb.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {
// Rows [top, bottom) and columns [left, right) of picture all exactly white.
bool all_white(const QImage& picture, const QRect& area)
{
    const QImage p = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((p.pixel(x, y) & 0xffffff) != 0xffffff)
                return false;
    return true;
}

bool any_white(const QImage& picture, const QRect& area)
{
    const QImage p = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((p.pixel(x, y) & 0xffffff) == 0xffffff)
                return true;
    return false;
}

QImage rgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

// Width of the white paper that holds a photo of size photo whole in the horizontal frame of
// code, its height kept: by hand from the print size, to the nearest pixel.
int paper_width(QSize photo, int code)
{
    const QSize print = format_row(code)->print_size;
    return int(std::lround(double(photo.height()) * print.width() / print.height()));
}
} // namespace

class TestFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fitted_photo_is_processed_printed_undone_and_kept();
    void fit_all_data();
    void fit_all();

private:
    QTemporaryDir dir_, runs_;
    QStringList files_;
    QList<QSize> sizes_;
};

void TestFit::initTestCase()
{
    run_folder::set_base(runs_.path());
    // A 4:3 landscape (narrower than every print), a portrait and a square.
    sizes_ = {{640, 480}, {480, 640}, {500, 500}};
    for (int i = 0; i < sizes_.size(); ++i) {
        const QString path = dir_.filePath(QStringLiteral("p%1.png").arg(i));
        QVERIFY(noisy_image(sizes_[i].width(), sizes_[i].height(), i + 1).save(path));
        files_ << path;
    }
}

void TestFit::init()
{
    create_forms();
    form_main->memory_probe = [] { return quint64(100) << 20; };
}

void TestFit::cleanup()
{
    destroy_forms();
}

void TestFit::fitted_photo_is_processed_printed_undone_and_kept()
{
    ScriptedDialogs scripted;
    scripted.confirm_answers = {true};
    form_main->WMDropFiles({files_[0]});
    QCOMPARE(form_main->page_count(), 1);
    const QImage original = rgb(noisy_image(640, 480, 1));

    // 200x140, horizontal: the photo keeps its height, white left and right.
    form_main->maket_3_check->click();
    QTest::keyClick(form_main->current_view(), Qt::Key_F);
    PhotoPage* p = form_main->page(0);
    QCOMPARE(p->tag(), 3);
    QCOMPARE(form_main->processed_count(), 1);
    QCOMPARE(form_main->maket_3_check->text(), format_button_caption(3, 1));
    const int wide3 = paper_width({640, 480}, 3); // 480 x 2362 / 1654 = 685.4
    QCOMPARE(p->view()->image_size(), QSize(wide3, 480));
    const int left3 = (wide3 - 640) / 2;
    QCOMPARE(rgb(p->view()->image()).copy(left3, 0, 640, 480), original);
    QVERIFY(all_white(p->view()->image(), QRect(0, 0, left3, 480)));
    QVERIFY(all_white(p->view()->image(), QRect(left3 + 640, 0, wide3 - left3 - 640, 480)));
    // Asked again, the same fit: nothing changes, nothing more to undo (see below).
    form_main->FormKeyDown(Qt::Key_F);
    QCOMPARE(p->view()->image_size(), QSize(wide3, 480));
    // The thumbnail shows the paper too.
    const QImage thumb = form_thumb->thumb_for(0)->picture;
    QVERIFY(qAbs(double(thumb.width()) / thumb.height() - double(wide3) / 480) < 0.05);

    // Composed: slot 1 of 200x140 at 59, 65, landscape, unturned. The photo is 1654 high and
    // 1654 x 4 / 3 = 2205 wide, the 157 px left over are the white bands: 78 left, 79 right.
    form_main->if_comment->setChecked(true);
    p->set_caption(QStringLiteral("p0.png <Сочи>"));
    QImage sheet;
    scripted.on_modal = [&](QWidget*) { sheet = form_layout->sheet_view(0)->image(); };
    form_main->SpeedButton5Click();
    QVERIFY(!sheet.isNull());
    const QRect slot(59, 65, 2362, 1654);
    const QRect left_band(slot.x(), slot.y(), 78, slot.height());
    const QRect right_band(slot.x() + 78 + 2205, slot.y(), 79, slot.height());
    const QRect photo(slot.x() + 78, slot.y(), 2205, slot.height());
    QVERIFY(all_white(sheet, right_band));
    // The stamp stays in the print's lower left corner, over the band there: the band above it
    // is white.
    QVERIFY(all_white(sheet, left_band.adjusted(0, 0, 0, -400)));
    QVERIFY(!all_white(sheet, left_band.adjusted(0, slot.height() - 200, 0, 0)));
    // The photo reaches the bands exactly: its first and last columns and its rows hold no white.
    QVERIFY(!any_white(sheet, QRect(photo.left(), photo.top(), 1, 1000)));
    QVERIFY(!any_white(sheet, QRect(photo.right(), photo.top(), 1, photo.height())));
    QVERIFY(!any_white(sheet, QRect(photo.left() + 500, photo.top(), 1000, 1)));
    QVERIFY(!any_white(sheet, QRect(photo.left() + 500, photo.bottom(), 1000, 1)));

    // Fitted again for 143x100: the old paper goes, the new one holds the photo alone.
    form_main->maket_1_check->click();
    form_main->bbb_fit->click();
    QCOMPARE(p->tag(), 1);
    const int wide1 = paper_width({640, 480}, 1); // 686.4
    QCOMPARE(p->view()->image_size(), QSize(wide1, 480));
    QCOMPARE(rgb(p->view()->image()).copy((wide1 - 640) / 2, 0, 640, 480), original);

    // The journal keeps the fit, and a restored order has the fitted photo with its code.
    form_main->flush_journal();
    const auto journal = order_journal::read(run_folder::path());
    QVERIFY(journal.has_value());
    QCOMPARE(journal->photos.size(), 1);
    QCOMPARE(journal->photos[0].tag, 1);
    QCOMPARE(journal->photos[0].edits.size(), 2);
    QCOMPARE(journal->photos[0].edits[1].kind, PhotoEdit::Kind::Pad);
    const QString left = runs_.filePath(QStringLiteral("20260101-000000-000-9"));
    QVERIFY(QDir().mkpath(left));
    for (const QString& name : QDir(run_folder::path()).entryList(QDir::Files))
        if (!name.startsWith(QStringLiteral("run.lock")))
            QVERIFY(QFile::copy(run_folder::path() + '/' + name, left + '/' + name));

    // Undo: back to the 200x140 fit, then to the photo as it came.
    form_main->undo_last_edit();
    QCOMPARE(p->tag(), 3);
    QCOMPARE(p->view()->image_size(), QSize(wide3, 480));
    form_main->undo_last_edit();
    QCOMPARE(p->tag(), 0);
    QCOMPARE(form_main->processed_count(), 0);
    QCOMPARE(p->view()->image_size(), QSize(640, 480));
    QCOMPARE(rgb(p->view()->image()), original);

    destroy_forms();
    create_forms();
    form_main->offer_unfinished_order();
    QCOMPARE(form_main->page_count(), 1);
    PhotoPage* back = form_main->page(0);
    QCOMPARE(back->tag(), 1);
    QCOMPARE(back->view()->image_size(), QSize(wide1, 480));
    QCOMPARE(rgb(back->view()->image()).copy((wide1 - 640) / 2, 0, 640, 480), original);
    form_main->set_current_page(0);
    form_main->undo_last_edit();
    QCOMPARE(back->tag(), 1); // the first fit, its code as the journal had it
    form_main->undo_last_edit();
    QCOMPARE(back->tag(), 0);
    QCOMPARE(back->view()->image_size(), QSize(640, 480));
}

void TestFit::fit_all_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("follow"); // auto_orientation ticked
    QTest::newRow("150x100, orientation follows") << 2 << true;
    QTest::newRow("150x100, horizontal frame") << 2 << false;
    QTest::newRow("287x200, orientation follows") << 4 << true;
}

void TestFit::fit_all()
{
    QFETCH(int, format);
    QFETCH(bool, follow);
    ScriptedDialogs scripted;
    scripted.confirm_answers = {true};
    form_main->WMDropFiles(files_);
    // The square one is cropped by hand first: fitting all leaves it alone.
    form_main->set_current_page(2);
    form_main->maket_3_check->click();
    form_main->current_view()->select(QRect(0, 0, 300, 200));
    form_main->do_crop();
    const QSize by_hand = form_main->page(2)->view()->image_size();

    QToolButton* formats[] = {form_main->maket_1_check, form_main->maket_2_check, form_main->maket_3_check,
                              form_main->maket_4_check};
    formats[format - 1]->click();
    form_main->auto_orientation->setChecked(follow);
    form_main->h_or_v->setItemIndex(0);
    form_main->fit_all->click();

    QCOMPARE(scripted.questions.size(), 1);
    QVERIFY(scripted.questions[0].contains(QStringLiteral("фотографий: 2")));
    QVERIFY(scripted.questions[0].contains(format_row(format)->button_stem));
    QCOMPARE(form_main->processed_count(), 3);
    QCOMPARE(form_main->page(2)->tag(), 3);
    QCOMPARE(form_main->page(2)->view()->image_size(), by_hand);
    const QSize print = format_row(format)->print_size;
    for (int i = 0; i < 2; ++i) {
        PhotoPage* p = form_main->page(i);
        QCOMPARE(p->tag(), format);
        const QSize photo = sizes_[i];
        const bool upright = follow && photo.height() > photo.width();
        // The paper has the print's proportions in the frame's orientation and holds the
        // photo whole, touching it on two sides.
        const QSize paper = p->view()->image_size();
        QCOMPARE(paper.height() > paper.width(), upright);
        const QSize shaped = upright ? print.transposed() : print;
        QVERIFY(qAbs(double(paper.width()) / paper.height() - double(shaped.width()) / shaped.height()) < 0.005);
        QVERIFY(paper.width() >= photo.width() && paper.height() >= photo.height());
        QVERIFY(paper.width() == photo.width() || paper.height() == photo.height());
        const QPoint at((paper.width() - photo.width()) / 2, (paper.height() - photo.height()) / 2);
        QCOMPARE(rgb(p->view()->image()).copy(QRect(at, photo)), rgb(noisy_image(photo.width(), photo.height(), i + 1)));
    }
    QVERIFY(form_main->status_text().contains(QStringLiteral("фотографий: 2")));
    // Each fit is undone per photo like a crop.
    form_main->set_current_page(1);
    form_main->undo_last_edit();
    QCOMPARE(form_main->page(1)->tag(), 0);
    QCOMPARE(form_main->page(1)->view()->image_size(), sizes_[1]);
    QCOMPARE(form_main->processed_count(), 2);
}

QTEST_MAIN(TestFit)
#include "test_fit.moc"
