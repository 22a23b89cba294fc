// Composition runs: sheet order and filling, turning, stamp placement, current_only, memory
// guard, and photo pages left as they were.
#include "controls.h"
#include "forms.h"
#include "formats.h"
#include "image_view.h"
#include "test_support.h"
#include "unit_layout.h"
#include "unit_main.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// These are binary megabytes, matching bytes / MB in the expected memory message.
constexpr quint64 MB = 1024 * 1024;

// There are six colours, indexed by photo number. small_photo and the pixel checks use the same
// index.
const QColor photo_colours[] = {QColor(200, 30, 30),  QColor(30, 160, 40), QColor(40, 60, 200),
                                QColor(220, 140, 20), QColor(120, 20, 140), QColor(20, 150, 150)};

// The template is converted to RGB32, so its pixels compare directly with sheet pixels.
QImage template_image(int code)
{
    return QImage(QCoreApplication::applicationDirPath() + format_row(code)->template_file)
        .convertToFormat(QImage::Format_RGB32);
}

// A per-channel tolerance absorbs the colour drift caused by scaling the small photos up.
bool near(QRgb a, QColor b, int tolerance = 3)
{
    return qAbs(qRed(a) - b.red()) <= tolerance && qAbs(qGreen(a) - b.green()) <= tolerance &&
           qAbs(qBlue(a) - b.blue()) <= tolerance;
}

// What a run left in the sheets window when it was shown.
struct Shown {
    QStringList captions;
    QList<QImage> sheets;
    QList<double> dpi;
    // -2 differs from the -1 QTabWidget reports with no tabs, so it shows that look never ran.
    int current = -2;
    bool current_fitted = false;
    bool info_shown = false;
};

// The parameter is unused. The state is read from form_layout at the moment the sheets window is
// shown, while the run is still inside SpeedButton5Click.
Shown look(QWidget*)
{
    Shown s;
    for (int i = 0; i < form_layout->sheet_count(); ++i) {
        s.captions << form_layout->LPages->tabText(i);
        s.sheets << form_layout->sheet_view(i)->image();
        s.dpi << form_layout->sheet_view(i)->meta().dpi_x;
    }
    s.current = form_layout->LPages->currentIndex();
    s.info_shown = !form_layout->info_panel->isHidden();
    // current_fitted stays false when there is no current sheet view.
    if (ImageView* v = form_layout->current_sheet_view()) {
        // Fitted: the whole sheet visible, touching the view on one side.
        const QSizeF shown = QSizeF(v->image().size()) * v->zoom();
        s.current_fitted = shown.width() <= v->width() + 0.5 && shown.height() <= v->height() + 0.5 &&
                           (qAbs(shown.width() - v->width()) < 1 || qAbs(shown.height() - v->height()) < 1);
    }
    return s;
}

// Landscape photos of one colour each, at a tenth of the print size (scaled up by the run).
QImage small_photo(int i, bool landscape = true)
{
    // At 300 dpi, 143 x 100 mm is about 1689 x 1181 pixels, ten times this 169 x 118.
    return landscape ? flat_image(169, 118, photo_colours[i]) : flat_image(118, 169, photo_colours[i]);
}
} // namespace

class TestCompose : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void five_format_1_photos();
    void four_format_2_photos();
    void mixed_formats_come_out_in_format_order();
    void landscape_photo_is_turned_counter_clockwise();
    void stamp_turns_with_the_photo();
    void portrait_and_square_are_not_turned();
    void current_only_composes_one_format();
    void current_only_unticked_for_uncropped_photo();
    void empty_set_with_current_only();
    void memory_guard_data();
    void memory_guard();
    void memory_abort_mid_run_shows_last_sheet();
    void photo_pages_are_never_changed();
    void missing_template_gives_a_blank_page();

private:
    Shown run();
};

// The forms are created once for the whole class, so init must clear pages and options between
// tests.
void TestCompose::initTestCase()
{
    create_forms();
    // Without the template file, the pixel checks against it would mean nothing.
    QVERIFY(!template_image(1).isNull());
}

void TestCompose::cleanupTestCase()
{
    destroy_forms();
}

void TestCompose::init()
{
    remove_all_photo_pages();
    form_main->current_only->setChecked(false);
    form_main->if_comment->setChecked(false);
    // A fixed 300 MB answer stays well below the guard, so ordinary tests never stop on memory.
    form_main->memory_probe = [] { return quint64(300) * MB; };
}

Shown TestCompose::run()
{
    // The scripted dialogs live for this run only. on_modal captures the sheets window before the
    // run returns.
    ScriptedDialogs script;
    Shown shown;
    script.on_modal = [&](QWidget* w) { shown = look(w); };
    form_main->SpeedButton5Click();
    return shown;
}

void TestCompose::five_format_1_photos()
{
    for (int i = 0; i < 5; ++i)
        add_photo_page(QStringLiteral("p%1.jpg <__.__.____>").arg(i), 1, small_photo(i));
    const Shown s = run();
    // Five photos on a four-slot sheet fill one sheet and start a second.
    QCOMPARE(s.captions, (QStringList{"4x143x100", "4x143x100"}));
    QCOMPARE(s.current, 0);
    QVERIFY(s.current_fitted);
    QVERIFY(!s.info_shown);
    for (double dpi : s.dpi)
        QVERIFY(qAbs(dpi - 300) < 0.01);
    const QImage tpl = template_image(1);
    const QPoint origins[] = {{59, 65}, {1240, 65}, {59, 1754}, {1240, 1754}};
    // This offset lands near the centre of a 1181 x 1689 slot.
    const QPoint middle(590, 844);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(s.sheets[0].size(), QSize(sheet_width, sheet_height));
        QVERIFY2(near(s.sheets[0].pixel(origins[i] + middle), photo_colours[i]), qPrintable(QString::number(i)));
    }
    // Sheet 2: photo 5 exactly at 59,65 .. 1239,1753; the template in the other three slots.
    const QImage& two = s.sheets[1];
    QVERIFY(near(two.pixel(59, 65), photo_colours[4]));
    // The last pixel of the 1181 x 1689 area still belongs to the photo, and the next one below it
    // is template.
    QVERIFY(near(two.pixel(59 + 1180, 65 + 1688), photo_colours[4]));
    QCOMPARE(two.pixel(58, 64), tpl.pixel(58, 64));
    QCOMPARE(two.pixel(59 + 1181, 65 + 1689), tpl.pixel(59 + 1181, 65 + 1689));
    for (int i = 1; i < 4; ++i)
        for (const QPoint& p : {origins[i], origins[i] + middle, origins[i] + QPoint(1180, 1688)})
            QCOMPARE(two.pixel(p), tpl.pixel(p));
    // A finished run reports "OK" and leaves the main window's panel hidden and empty.
    QCOMPARE(form_main->status_text(), QStringLiteral("OK"));
    QVERIFY(form_main->info_panel->isHidden());
    QVERIFY(form_main->info_panel->text().isEmpty());
}

void TestCompose::four_format_2_photos()
{
    for (int i = 0; i < 4; ++i)
        add_photo_page(QStringLiteral("q%1.jpg <01.02.2016>").arg(i), 2, small_photo(i));
    const Shown s = run();
    // Three slots per sheet: four photos fill one sheet and one slot of the next.
    QCOMPARE(s.captions, (QStringList{"3x150x100", "3x150x100"}));
    const QImage& one = s.sheets[0];
    // Two portrait prints side by side, the third landscape right below them.
    QVERIFY(near(one.pixel(59 + 590, 65 + 886), photo_colours[0]));
    QVERIFY(near(one.pixel(1240 + 590, 65 + 886), photo_colours[1]));
    // The landscape slot starts at y 1837, which is 65 + 1772, right after the 1772-high portrait
    // slots.
    QVERIFY(near(one.pixel(59, 1837), photo_colours[2]));
    QVERIFY(near(one.pixel(59 + 1771, 1837 + 1180), photo_colours[2]));
    QVERIFY(near(one.pixel(1240, 1836), photo_colours[1])); // the portrait ends where it starts
    const QImage tpl = template_image(2);
    // One pixel right of the 1772-wide landscape slot the template shows.
    QCOMPARE(one.pixel(59 + 1772, 1837 + 600), tpl.pixel(59 + 1772, 1837 + 600)); // beside it
    QCOMPARE(one.pixel(600, 1837 + 1181), tpl.pixel(600, 1837 + 1181));              // below it
    QVERIFY(near(s.sheets[1].pixel(59, 65), photo_colours[3]));
    QCOMPARE(s.sheets[1].pixel(1240 + 590, 65 + 886), tpl.pixel(1240 + 590, 65 + 886));
}

void TestCompose::mixed_formats_come_out_in_format_order()
{
    const int codes[] = {3, 1, 3, 2};
    for (int i = 0; i < 4; ++i)
        add_photo_page(QStringLiteral("m%1.jpg <__.__.____>").arg(i), codes[i], small_photo(i));
    const Shown s = run();
    // The pages are in code order 3, 1, 3, 2, but the sheets come out as format 1, then 2, then 3.
    QCOMPARE(s.captions, (QStringList{"4x143x100", "3x150x100", "2x200x140"}));
    QVERIFY(near(s.sheets[0].pixel(59 + 590, 65 + 844), photo_colours[1]));
    QVERIFY(near(s.sheets[1].pixel(59 + 590, 65 + 886), photo_colours[3]));
    // Photos 0 and 2 are the two format-3 pages; they fill the two slots of the single format-3
    // sheet in page order.
    QVERIFY(near(s.sheets[2].pixel(59 + 1181, 65 + 827), photo_colours[0]));
    QVERIFY(near(s.sheets[2].pixel(59 + 1181, 1789 + 827), photo_colours[2]));
}

// A quarter counter-clockwise turn takes the photo's top-right corner to the top-left and its
// top-left corner to the bottom-left.
void TestCompose::landscape_photo_is_turned_counter_clockwise()
{
    QImage photo = flat_image(1689, 1181, Qt::blue); // already at print size: no scaling blur
    photo.fill(Qt::blue);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            photo.setPixel(x, y, qRgb(255, 0, 0));        // top-left
            photo.setPixel(1688 - x, y, qRgb(0, 255, 0)); // top-right
        }
    add_photo_page(QStringLiteral("turn.jpg <__.__.____>"), 1, photo);
    const Shown s = run();
    QCOMPARE(s.sheets.size(), 1);
    const QImage& sheet = s.sheets[0];
    // Green, from the top-right corner, now sits at the slot's top-left.
    QCOMPARE(sheet.pixel(59 + 10, 65 + 10), qRgb(0, 255, 0));
    QCOMPARE(sheet.pixel(59 + 10, 65 + 1688 - 10), qRgb(255, 0, 0));
    // After the turn, the slot's top-right corner holds plain blue.
    QCOMPARE(sheet.pixel(59 + 1180 - 10, 65 + 10), qRgb(0, 0, 255));
    QCOMPARE(sheet.pixel(59 + 1180, 65 + 1688), qRgb(0, 0, 255));
}

// Stamped at the lower left before the turn, the date ends at the lower right, reading upwards.
void TestCompose::stamp_turns_with_the_photo()
{
    // The stamp is switched on, with a 3 mm offset, 42-point yellow text and no border, so the box
    // search finds only the stamp.
    form_main->if_comment->setChecked(true);
    form_main->mm_x->setValue(3);
    form_main->mm_y->setValue(3);
    form_main->font_size_ed->setValue(42);
    form_main->color_font->set_color(Qt::yellow);
    form_main->if_border->setChecked(false);
    add_photo_page(QStringLiteral("s.jpg <12.05.2016>"), 1, flat_image(1689, 1181, Qt::blue));
    add_photo_page(QStringLiteral("t.jpg <12.05.2016>"), 2, flat_image(1181, 1772, Qt::blue));
    add_photo_page(QStringLiteral("u.jpg <12.05.2016>"), 2, flat_image(1181, 1772, Qt::blue));
    add_photo_page(QStringLiteral("v.jpg <12.05.2016>"), 2, flat_image(1181, 1772, Qt::blue)); // slot 3: turned
    const Shown s = run();
    QCOMPARE(s.sheets.size(), 2);

    // The box is the bounding rectangle of near-yellow pixels. The wide tolerance of 60 counts
    // antialiased edge pixels as text.
    auto yellow_box = [](const QImage& img, const QRect& area) {
        QRect box;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (near(img.pixel(x, y), Qt::yellow, 60))
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    // Format 1 slot 1: cell rows 1104..1145 become columns, x from the left edge 35 becomes
    // the distance from the bottom.
    const QRect f1 = yellow_box(s.sheets[0], QRect(59, 65, 1181, 1689));
    QVERIFY(!f1.isEmpty());
    QVERIFY2(f1.left() >= 59 + 1104 && f1.right() < 59 + 1146, qPrintable(QString::number(f1.left())));
    QVERIFY(f1.bottom() <= 65 + 1688 - 35);
    QVERIFY(f1.bottom() >= 65 + 1688 - 35 - 12);
    // The text is taller than it is wide, which shows it runs along the height after the turn.
    QVERIFY(f1.height() > 3 * 42); // ten characters along the height
    // Format 2 slot 3 (landscape, from a 1181 x 1772 portrait): cell rows 1695..1736 become
    // columns, 35 px from the placed print's bottom edge.
    const QRect f2 = yellow_box(s.sheets[1], QRect(59, 1837, 1772, 1181));
    QVERIFY(!f2.isEmpty());
    QVERIFY2(f2.left() >= 59 + 1695 && f2.right() < 59 + 1737, qPrintable(QString::number(f2.left())));
    QVERIFY(f2.bottom() <= 1837 + 1180 - 35);
    QVERIFY(f2.bottom() >= 1837 + 1180 - 35 - 12);
    QVERIFY(f2.height() > 3 * 42);
    // Slots 1 and 2 hold their portrait photos unturned: the stamp reads across their lower left.
    const QRect p1 = yellow_box(s.sheets[1], QRect(59, 65, 1181, 1772));
    QVERIFY(!p1.isEmpty());
    // In an unturned portrait slot the stamp lies in cell rows 1695..1736 and reads left to right.
    QVERIFY(p1.top() >= 65 + 1695 && p1.bottom() < 65 + 1737);
    QVERIFY(p1.left() >= 59 + 35 && p1.left() <= 59 + 35 + 10);
    QVERIFY(p1.width() > 3 * 42);
}

void TestCompose::portrait_and_square_are_not_turned()
{
    QImage portrait = flat_image(1181, 1689, Qt::blue);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            portrait.setPixel(x, y, qRgb(255, 0, 0));
    add_photo_page(QStringLiteral("p.jpg <__.__.____>"), 1, portrait);
    add_photo_page(QStringLiteral("sq.jpg <__.__.____>"), 1, flat_image(500, 500, Qt::green));
    // 2362 x 1654 is 200 x 140 mm at 300 dpi, already the format-3 print size.
    add_photo_page(QStringLiteral("l.jpg <__.__.____>"), 3, flat_image(2362, 1654, Qt::cyan));
    const Shown s = run();
    QCOMPARE(s.captions, (QStringList{"4x143x100", "2x200x140"}));
    QCOMPARE(s.sheets[0].pixel(59 + 5, 65 + 5), qRgb(255, 0, 0));
    // The square keeps its size from its slot's origin; the template shows right after it.
    const QImage tpl = template_image(1);
    // The 500 x 500 square sits unscaled at the second slot's origin (1240, 65).
    QCOMPARE(s.sheets[0].pixel(1240 + 499, 65 + 499), qRgb(0, 255, 0));
    QCOMPARE(s.sheets[0].pixel(1240 + 500, 65 + 250), tpl.pixel(1240 + 500, 65 + 250));
    QCOMPARE(s.sheets[0].pixel(1240 + 250, 65 + 500), tpl.pixel(1240 + 250, 65 + 500));
    QCOMPARE(s.sheets[1].pixel(59 + 2361, 65 + 1653), qRgb(0, 255, 255));
}

void TestCompose::current_only_composes_one_format()
{
    add_photo_page(QStringLiteral("a.jpg <__.__.____>"), 1, small_photo(0));
    add_photo_page(QStringLiteral("b.jpg <__.__.____>"), 3, small_photo(1));
    add_photo_page(QStringLiteral("c.jpg <__.__.____>"), 1, small_photo(2));
    // The current page is the format-3 photo, so only format 3 is composed.
    form_main->set_current_page(1);
    form_main->current_only->setChecked(true);
    int probes = 0;
    form_main->memory_probe = [&] { ++probes; return quint64(300) * MB; };
    const Shown s = run();
    QCOMPARE(s.captions, QStringList{"2x200x140"});
    QCOMPARE(probes, 3); // the format-3 pass checks at every page; the others visit none
    // With a current page of a real format, the option stays ticked.
    QVERIFY(form_main->current_only->isChecked());
}

void TestCompose::current_only_unticked_for_uncropped_photo()
{
    add_photo_page(QStringLiteral("a.jpg <__.__.____>"), 1, small_photo(0));
    add_photo_page(QStringLiteral("b.jpg <__.__.____>"), 0, small_photo(1));
    add_photo_page(QStringLiteral("c.jpg <__.__.____>"), 4, small_photo(2));
    // The current page has code 0, an uncropped photo, so current_only cannot pick a format.
    form_main->set_current_page(1);
    form_main->current_only->setChecked(true);
    const Shown s = run();
    QVERIFY(!form_main->current_only->isChecked());
    // The option is unticked and every format present is composed. The code-0 page gives no sheet.
    QCOMPARE(s.captions, (QStringList{"4x143x100", "1x200x287"}));
}

void TestCompose::empty_set_with_current_only()
{
    form_main->current_only->setChecked(true);
    int probes = 0;
    form_main->memory_probe = [&] { ++probes; return quint64(300) * MB; };
    ScriptedDialogs script;
    Shown s;
    script.on_modal = [&](QWidget* w) { s = look(w); };
    form_main->SpeedButton5Click();
    // The sheets window is still shown once, empty, with its info panel.
    QCOMPARE(script.modal_shows, 1);
    QVERIFY(!form_main->current_only->isChecked());
    // With no pages, the memory probe is never called.
    QCOMPARE(probes, 0);
    QVERIFY(s.captions.isEmpty());
    QVERIFY(s.info_shown);
    QCOMPARE(form_main->status_text(), QStringLiteral("OK"));
    // No photos: closing the window brings back the drop hint.
    QVERIFY(!form_main->info_panel->isHidden());
    QCOMPARE(form_main->info_panel->text(), Tform_main::drop_hint);
}

void TestCompose::memory_guard_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<bool>("stops");
    QTest::newRow("1600 MB") << quint64(1600) * MB << false;
    // One byte short of 1601 MB still passes, so the run stops only from 1601 MB up.
    QTest::newRow("1600 MB and a little") << quint64(1601) * MB - 1 << false;
    QTest::newRow("1601 MB") << quint64(1601) * MB << true;
    QTest::newRow("3000 MB") << quint64(3000) * MB << true;
}

void TestCompose::memory_guard()
{
    QFETCH(quint64, bytes);
    QFETCH(bool, stops);
    add_photo_page(QStringLiteral("a.jpg <__.__.____>"), 1, small_photo(0));
    form_main->memory_probe = [&] { return bytes; };
    ScriptedDialogs script;
    Shown s;
    script.on_modal = [&](QWidget* w) { s = look(w); };
    form_main->SpeedButton5Click();
    QCOMPARE(script.modal_shows, 1);
    if (!stops) {
        QVERIFY(script.messages.isEmpty());
        QCOMPARE(s.captions, QStringList{"4x143x100"});
        QCOMPARE(form_main->status_text(), QStringLiteral("OK"));
        return;
    }
    // The megabytes in the message are bytes / MB, an integer division; 3000 MB reports 3000.
    QCOMPARE(script.messages,
             QStringList{QStringLiteral("Программа занимает критический объем оперативной памяти (%1 mb). "
                                        "Компоновка остановлена. Завершите работу с уже добавленными файлами, "
                                        "затем приступайте к работе над новыми.")
                             .arg(bytes / MB)});
    QVERIFY(s.captions.isEmpty());
    QVERIFY(s.info_shown);
    QCOMPARE(form_main->status_text(), QStringLiteral("Компоновка прервана."));
    // Photos are still loaded, so the main window shows no drop hint.
    QVERIFY(form_main->info_panel->isHidden()); // photos remain: no drop hint
    QVERIFY(form_main->info_panel->text().isEmpty());
}

// Stopping in the second pass: the sheets made so far are shown, the last one current, and the
// message names the megabytes of the second probe.
void TestCompose::memory_abort_mid_run_shows_last_sheet()
{
    for (int i = 0; i < 5; ++i)
        add_photo_page(QStringLiteral("a%1.jpg <__.__.____>").arg(i), 1, small_photo(i));
    add_photo_page(QStringLiteral("b.jpg <__.__.____>"), 2, small_photo(5));
    QList<quint64> answers;
    for (int i = 0; i < 6; ++i)
        answers << quint64(900) * MB; // the format-1 pass visits six pages
    answers << quint64(1700) * MB << quint64(1702) * MB;
    // The last answer is repeated for any further probe instead of emptying the list.
    form_main->memory_probe = [&] { return answers.size() > 1 ? answers.takeFirst() : answers.first(); };
    // The widget children are counted before the run, so the check at the end shows no extra
    // widget was left behind.
    const QList<QWidget*> before = form_main->findChildren<QWidget*>();
    ScriptedDialogs script;
    Shown s;
    script.on_modal = [&](QWidget* w) { s = look(w); };
    form_main->SpeedButton5Click();
    QCOMPARE(script.modal_shows, 1);
    QCOMPARE(s.captions, (QStringList{"4x143x100", "4x143x100"}));
    // Index 1 is the second and last sheet made before the stop.
    QCOMPARE(s.current, 1);
    QCOMPARE(script.messages.size(), 1);
    QVERIFY(script.messages[0].contains(QStringLiteral("(1702 mb)")));
    QCOMPARE(form_main->status_text(), QStringLiteral("Компоновка прервана."));
    QCOMPARE(form_main->findChildren<QWidget*>().size(), before.size()); // working image released
}

void TestCompose::photo_pages_are_never_changed()
{
    form_main->if_comment->setChecked(true);
    QList<QImage> before;
    // The buffer addresses are kept to show the run did not even detach the page images.
    QList<const uchar*> bits;
    const int codes[] = {1, 2, 3, 4, 0, 1};
    for (int i = 0; i < 6; ++i) {
        // Orientation alternates: even indices are landscape, odd ones portrait.
        PhotoPage* p = add_photo_page(QStringLiteral("k%1.jpg <12.05.2016>").arg(i), codes[i],
                                      small_photo(i, i % 2 == 0));
        before << p->view()->image().copy();
        bits << p->view()->image().constBits();
    }
    form_main->set_current_page(2);
    const Shown s = run();
    // Codes 1 to 4 each give one sheet; the two format-1 pages share one, and code 0 gives none.
    QCOMPARE(s.captions.size(), 4);
    QCOMPARE(form_main->page_count(), 6);
    for (int i = 0; i < 6; ++i) {
        PhotoPage* p = form_main->page(i);
        QCOMPARE(p->tag(), codes[i]);
        QCOMPARE(p->caption(), QStringLiteral("k%1.jpg <12.05.2016>").arg(i));
        QCOMPARE(p->view()->image(), before[i]);
        QCOMPARE(p->view()->image().constBits(), bits[i]); // not even detached
    }
    QCOMPARE(form_main->current_index(), 2);
}

void TestCompose::missing_template_gives_a_blank_page()
{
    QTemporaryDir empty;
    const QString folder = form_main->program_folder;
    // The program folder points at an empty directory, so no template can be found.
    form_main->program_folder = empty.path();
    add_photo_page(QStringLiteral("a.jpg <>"), 3, small_photo(0));
    add_photo_page(QStringLiteral("b.jpg <>"), 4, small_photo(1, false));
    QStringList statuses;
    ScriptedDialogs script;
    Shown shown;
    script.on_modal = [&](QWidget* w) {
        shown = look(w);
        // The sheets window's status is read while it is shown, before the run clears it.
        statuses << form_layout->StatusBar1->text();
    };
    form_main->SpeedButton5Click();
    // The folder is restored before any check, so a failing comparison cannot leave later tests
    // without templates.
    form_main->program_folder = folder;

    QCOMPARE(shown.captions, (QStringList{"2x200x140", "1x200x287"}));
    for (int i = 0; i < 2; ++i) {
        // 2480 x 3508 is A4 (210 x 297 mm) at 300 dpi.
        QCOMPARE(shown.sheets[i].size(), QSize(2480, 3508));
        QCOMPARE(shown.dpi[i], 300.0);
        QCOMPARE(shown.sheets[i].pixelColor(2470, 3500), QColor(Qt::white)); // outside every slot
    }
    QVERIFY(near(shown.sheets[0].pixel(59 + 100, 65 + 100), photo_colours[0]));
    // The status names the missing template, ending with the file name for format 4.
    QVERIFY(statuses.value(0).startsWith(QStringLiteral("Не найден шаблон: ")));
    QVERIFY(statuses.value(0).endsWith(QStringLiteral("template_a4_v4.png")));
    QCOMPARE(form_main->status_text(), QStringLiteral("OK"));
}

QTEST_MAIN(TestCompose)
#include "test_compose.moc"
