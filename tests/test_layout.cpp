// The sheets window: empty text, delete rule, save, save all, ready sheets, close.
#include "forms.h"
#include "format_pictures.h"
#include "image_view.h"
#include "test_support.h"
#include "unit_layout.h"
#include "unit_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {
// Filled by the handler connected in initTestCase and emptied in init, so each test sees only its
// own status texts.
QStringList status_log; // every text the sheets window's status line takes, in turn

// Tab captions of the sheets window, left to right.
QStringList captions()
{
    QStringList out;
    for (int i = 0; i < form_layout->LPages->count(); ++i)
        out << form_layout->LPages->tabText(i);
    return out;
}

// A small sheet of one colour, so tests can tell the sheets apart in written files.
void add_small_sheet(const QString& caption, QColor color)
{
    ImageView* v = form_layout->add_sheet(caption, 1);
    v->set_image(flat_image(64, 48, color));
}

// removeTab does not delete the page widget, so each page is deleted by hand. Index 0 is removed
// until the tab widget is empty.
void discard_all_sheets()
{
    while (form_layout->LPages->count() > 0) {
        QWidget* w = form_layout->LPages->widget(0);
        form_layout->LPages->removeTab(0);
        delete w;
    }
}

// The quantisation tables of a JPEG file: 1 everywhere means quality 100. The segments are
// walked from the start up to the scan, so bytes inside a profile or EXIF block never count.
QList<int> jpeg_quant_values(const QByteArray& data)
{
    QList<int> values;
    // Starts after the two-byte start-of-image marker.
    int i = 2;
    // Stops at the start-of-scan marker (0xda), at a byte that is not a marker, or when fewer than
    // 4 bytes remain.
    while (i + 4 <= data.size() && uchar(data[i]) == 0xff && uchar(data[i + 1]) != 0xda) {
        // The big-endian segment length counts its own two bytes but not the marker. One 8-bit
        // table at i = 2 has length 67 (2 + 1 + 64), so end = 2 + 2 + 67 = 71, the next marker.
        const int length = (uchar(data[i + 2]) << 8) | uchar(data[i + 3]);
        const int end = i + 2 + length;
        // 0xdb segments hold quantisation tables; other segments are skipped whole.
        if (uchar(data[i + 1]) == 0xdb) {
            int p = i + 4;
            while (p < end && p < data.size()) {
                // A nonzero upper nibble of the table's first byte means 16-bit entries.
                const bool wide = (uchar(data[p]) >> 4) != 0;
                ++p;
                // Each table has 64 entries, and one segment may hold several tables, hence the
                // outer loop.
                for (int k = 0; k < 64 && p < end; ++k) {
                    values << (wide ? (uchar(data[p]) << 8) | uchar(data[p + 1]) : uchar(data[p]));
                    p += wide ? 2 : 1;
                }
            }
        }
        i = end;
    }
    return values;
}
} // namespace

class TestLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void window_setup();
    void empty_text_follows_the_list();
    void delete_rule_data();
    void delete_rule();
    void empty_list_asks_nothing();
    void save_writes_jpeg_quality_100();
    void save_remembers_the_name();
    void save_to_unwritable_folder_tells_the_operator();
    void save_all_names_and_status();
    void save_all_counts_failures();
    void ready_sheet_after_empty_run();
    void undecodable_ready_sheet_leaves_named_empty_page();
    void close_discards_and_brings_back_drop_hint_data();
    void close_discards_and_brings_back_drop_hint();
    void escape_keeps_the_sheets();
    void shown_and_selected_sheets_are_fitted();

private:
    // One folder for the whole test case, so files written by earlier tests remain in it.
    QTemporaryDir dir_;
};

void TestLayout::initTestCase()
{
    // Set before the forms are created, so they are built under the Russian locale.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QVERIFY(dir_.isValid());
    // form_layout exists only after create_forms, so the status connection must come after it.
    create_forms();
    connect(form_layout, &Tform_layout::status_changed, this, [](const QString& text) { status_log << text; });
}

void TestLayout::cleanupTestCase()
{
    destroy_forms();
}

// Each test starts with default dialogs, no sheets, no photo pages, an empty status line and an
// empty log.
void TestLayout::init()
{
    dialogs().reset_to_defaults();
    discard_all_sheets();
    remove_all_photo_pages();
    form_layout->StatusBar1->clear();
    form_layout->set_icons(image_list());
    status_log.clear();
}

void TestLayout::window_setup()
{
    QCOMPARE(form_layout->windowTitle(), QStringLiteral("Vesmark - макеты"));
    QCOMPARE(form_layout->Label1->text(),
             QStringLiteral("Ни одного макета не сформировано. Вы можете загрузить сформированный ранее макет, "
                            "нажав кнопку \"Загрузить готовую компоновку\""));
    QVERIFY(form_layout->Label1->wordWrap());
    QCOMPARE(form_layout->Label1->font().pixelSize(), 16);
    QCOMPARE(form_layout->SpeedButton1->text(), QStringLiteral("Удалить "));
    QCOMPARE(form_layout->SpeedButton2->text(), QStringLiteral("Сохранить..."));
    QCOMPARE(form_layout->SpeedButton3->text(), QStringLiteral("Сохранить все..."));
    QCOMPARE(form_layout->SpeedButton4->text(), QStringLiteral("Печать..."));
    QCOMPARE(form_layout->SpeedButton5->text(), QStringLiteral("Загрузить готовую компоновку..."));
    // The window opens maximised.
    QVERIFY(form_layout->windowState() & Qt::WindowMaximized);

    // Bar order: Delete, Load at the left; Print, Save, Save all at the right, in that order.
    add_small_sheet(QStringLiteral("4x143x100"), Qt::red);
    form_layout->show();
    // Positions are mapped into form_layout's coordinates, so buttons sitting in different panels
    // can be compared.
    auto x = [](QWidget* w) { return w->mapTo(form_layout, QPoint(0, 0)).x(); };
    QVERIFY(x(form_layout->SpeedButton1) < x(form_layout->SpeedButton5));
    QVERIFY(x(form_layout->SpeedButton5) < x(form_layout->SpeedButton4));
    QVERIFY(x(form_layout->SpeedButton4) < x(form_layout->SpeedButton2));
    QVERIFY(x(form_layout->SpeedButton2) < x(form_layout->SpeedButton3));
    // The right-hand group sits in the right half of the window.
    QVERIFY(x(form_layout->SpeedButton3) > form_layout->width() / 2);
    QCOMPARE(form_layout->LPages->tabBar()->tabRect(0).height(), 32);
    // Closing the window discards its sheets.
    form_layout->close();
    QCOMPARE(form_layout->sheet_count(), 0);
}

// FormActivate shows the empty-list text only while there are no sheets.
void TestLayout::empty_text_follows_the_list()
{
    form_layout->FormActivate();
    QVERIFY(!form_layout->info_panel->isHidden());
    add_small_sheet(QStringLiteral("a"), Qt::red);
    form_layout->FormActivate();
    QVERIFY(form_layout->info_panel->isHidden());
}

// The current index is kept after a delete and wraps to the first sheet when the last was deleted.
// From A,B,C: deleting index 1 leaves C current, and deleting index 2 leaves A current.
void TestLayout::delete_rule_data()
{
    QTest::addColumn<int>("sheets");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("now_current"); // empty: no sheet left
    QTest::addColumn<bool>("info_shown");

    // With no sheets there is no current tab (-1), and Delete changes nothing.
    QTest::newRow("empty list") << 0 << -1 << QStringList() << QString() << true;
    QTest::newRow("only sheet") << 1 << 0 << QStringList() << QString() << true;
    QTest::newRow("first of three") << 3 << 0 << QStringList{"B", "C"} << "B" << false;
    QTest::newRow("middle of three") << 3 << 1 << QStringList{"A", "C"} << "C" << false;
    QTest::newRow("last of three") << 3 << 2 << QStringList{"A", "B"} << "A" << false;
}

void TestLayout::delete_rule()
{
    QFETCH(int, sheets);
    QFETCH(int, current);
    QFETCH(QStringList, left);
    QFETCH(QString, now_current);
    QFETCH(bool, info_shown);
    const QStringList names{"A", "B", "C"};
    for (int i = 0; i < sheets; ++i)
        add_small_sheet(names[i], Qt::red);
    form_layout->LPages->setCurrentIndex(current);
    form_layout->SpeedButton1Click();
    QCOMPARE(captions(), left);
    const int c = form_layout->LPages->currentIndex();
    // A negative index means no tab is left, which matches an empty now_current.
    QCOMPARE(c < 0 ? QString() : form_layout->LPages->tabText(c), now_current);
    QCOMPARE(!form_layout->info_panel->isHidden(), info_shown);
}

// With no sheets, Save, Save all and Print open no dialog, although answers stand ready that would
// write files.
void TestLayout::empty_list_asks_nothing()
{
    ScriptedDialogs script;
    script.save_answers = {dir_.filePath("never.jpg"), dir_.filePath("never2.jpg")};
    bool printer_asked = false;
    script.on_printer = [&](QPrinter&) { return printer_asked = true; };
    form_layout->SpeedButton2Click();
    form_layout->SpeedButton3Click();
    form_layout->SpeedButton4Click();
    QVERIFY(script.save_offered.isEmpty());
    QVERIFY(!printer_asked);
    QVERIFY(!QFile::exists(dir_.filePath("never.jpg")));
    QVERIFY(form_layout->StatusBar1->text().isEmpty());
}

void TestLayout::save_writes_jpeg_quality_100()
{
    ScriptedDialogs script;
    const QString path = dir_.filePath("sheet.jpg");
    script.save_answers = {path};
    ImageView* v = form_layout->add_sheet(QStringLiteral("4x143x100"), 1);
    // A noise pattern, so the saved file is a real compressed picture with tables to inspect.
    QImage noise(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7) & 255, (y * 13) & 255, (x * y) & 255));
    v->set_image(noise);
    form_layout->SpeedButton2Click();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<int> q = jpeg_quant_values(f.readAll());
    // At least one full table of 64 entries must be found, and every entry must be 1.
    QVERIFY(q.size() >= 64);
    for (int value : q)
        QCOMPARE(value, 1);
    QCOMPARE(QImage(path).size(), noise.size());
    QVERIFY(script.messages.isEmpty());
    QVERIFY(form_layout->StatusBar1->text().isEmpty()); // Save shows no status text
}

void TestLayout::save_remembers_the_name()
{
    ScriptedDialogs script;
    add_small_sheet(QStringLiteral("a"), Qt::red);
    const QString first = dir_.filePath("remember.png");
    // Clears the remembered name, so the first dialog is offered an empty name.
    form_layout->SaveImageEnDialog1.FileName.clear();
    script.save_answers = {first};
    // Only one answer is scripted, so later dialogs count as cancelled.
    form_layout->SpeedButton2Click();
    form_layout->SpeedButton2Click(); // cancelled: nothing changes
    form_layout->SpeedButton3Click(); // cancelled as well
    // save_offered records the name each dialog opened with: empty first, then the remembered
    // name, which Save all shares.
    QCOMPARE(script.save_offered, (QStringList{QString(), first, first}));
    QCOMPARE(form_layout->SaveImageEnDialog1.FileName, first);
    QVERIFY(QFile::exists(first));
}

void TestLayout::save_to_unwritable_folder_tells_the_operator()
{
    ScriptedDialogs script;
    add_small_sheet(QStringLiteral("a"), Qt::red);
    // The folders in this path do not exist, so the save fails.
    const QString path = dir_.filePath("no/such/folder/sheet.jpg");
    script.save_answers = {path};
    form_layout->SpeedButton2Click();
    QCOMPARE(script.messages.size(), 1);
    QVERIFY(script.messages[0].contains(path));
    QVERIFY(!QFile::exists(path));
}

void TestLayout::save_all_names_and_status()
{
    ScriptedDialogs script;
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < 3; ++i)
        add_small_sheet(QString::number(i), colours[i]);
    QDir out(dir_.filePath("all"));
    QVERIFY(out.mkpath("."));
    script.save_answers = {out.filePath("list.png")};
    form_layout->SpeedButton3Click();

    // One progress text per sheet, then "OK".
    QCOMPARE(status_log, (QStringList{"Сохраняю... 1 из 3", "Сохраняю... 2 из 3", "Сохраняю... 3 из 3", "OK"}));
    // Files are named from the chosen name plus "-", a four-digit number counted from 1, and the
    // extension.
    QCOMPARE(out.entryList(QDir::Files), (QStringList{"list-0001.png", "list-0002.png", "list-0003.png"}));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(QImage(out.filePath(QString::asprintf("list-%04d.png", i + 1))).pixel(10, 10), colours[i].rgb());
    QVERIFY(!QFile::exists(out.filePath("list.png"))); // the chosen name itself is never written
    // Panel2 is enabled again once saving ends.
    QVERIFY(form_layout->Panel2->isEnabled());
}

void TestLayout::save_all_counts_failures()
{
    ScriptedDialogs script;
    add_small_sheet(QStringLiteral("a"), Qt::red);
    add_small_sheet(QStringLiteral("b"), Qt::green);
    // The folder does not exist, so both sheets fail.
    script.save_answers = {dir_.filePath("missing/order.jpg")};
    form_layout->SpeedButton3Click();
    QCOMPARE(form_layout->StatusBar1->text(), QStringLiteral("Не сохранено файлов: 2 из 2"));
    QVERIFY(!QFileInfo::exists(dir_.filePath("missing")));
    // told once, naming the first file and the reason in Russian
    QCOMPARE(script.messages,
             QStringList{QStringLiteral("Не удалось сохранить файл %1:\nпапка не найдена")
                             .arg(QDir::toNativeSeparators(dir_.filePath("missing/order-0001.jpg")))});
}

// A run that made no sheets opens the window empty; loading a ready sheet shows one tab named
// after the file, icon of code 0, and the picture with the resolution its file records.
void TestLayout::ready_sheet_after_empty_run()
{
    QImage ready = flat_image(300, 200, Qt::cyan);
    // 5906 dots per metre is 150 dpi (150 / 0.0254 ≈ 5906).
    ready.setDotsPerMeterX(5906); // 150 dpi
    ready.setDotsPerMeterY(5906);
    const QString path = dir_.filePath("ready.png");
    QVERIFY(ready.save(path));

    ScriptedDialogs script;
    script.open_answers = {path};
    bool was_empty = false;
    QString caption;
    QImage icon, picture;
    double dpi = 0;
    bool info_hidden = false;
    // Runs while form_main shows the sheets window modally. Checks are made inside because the
    // window discards its sheets when it closes.
    script.on_modal = [&](QWidget*) {
        was_empty = form_layout->sheet_count() == 0 && !form_layout->info_panel->isHidden();
        form_layout->SpeedButton5->click();
        if (form_layout->sheet_count() != 1)
            return;
        caption = form_layout->LPages->tabText(0);
        // The tab icon must match the format picture for code 0.
        icon = form_layout->LPages->tabIcon(0).pixmap(tab_icon_width, tab_icon_height).toImage();
        picture = form_layout->current_sheet_view()->image();
        dpi = form_layout->current_sheet_view()->meta().dpi_x;
        info_hidden = form_layout->info_panel->isHidden();
    };
    // Opening the sheets window from the main window after a run that made no sheets.
    form_main->SpeedButton5Click();
    QVERIFY(was_empty);
    QCOMPARE(caption, QStringLiteral("ready.png"));
    QCOMPARE(icon.convertToFormat(QImage::Format_ARGB32),
             format_tab_image(0).convertToFormat(QImage::Format_ARGB32));
    QCOMPARE(picture.size(), QSize(300, 200));
    QCOMPARE(picture.pixel(5, 5), QColor(Qt::cyan).rgb());
    QVERIFY(qAbs(dpi - 150) < 0.1);
    QVERIFY(info_hidden);
    QCOMPARE(form_main->status_text(), QStringLiteral("OK"));
    QCOMPARE(form_layout->sheet_count(), 0); // closing discarded it
}

void TestLayout::undecodable_ready_sheet_leaves_named_empty_page()
{
    const QString path = dir_.filePath("broken.jpg");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Bytes that no image decoder can turn into a picture.
    f.write("\xff\xd8\xff\xe0 this is no picture");
    f.close();
    ScriptedDialogs script;
    script.open_answers = {path};
    form_layout->SpeedButton5Click();
    // The page is still added, named after the file, with a null image and no message.
    QCOMPARE(captions(), QStringList{"broken.jpg"});
    QVERIFY(form_layout->current_sheet_view()->image().isNull());
    QVERIFY(form_layout->info_panel->isHidden());
    QVERIFY(script.messages.isEmpty());
    // Cancelling the open dialog adds nothing.
    form_layout->SpeedButton5Click();
    QCOMPARE(form_layout->sheet_count(), 1);
}

void TestLayout::close_discards_and_brings_back_drop_hint_data()
{
    QTest::addColumn<bool>("photos");
    QTest::newRow("no photos") << false;
    QTest::newRow("photos present") << true;
}

void TestLayout::close_discards_and_brings_back_drop_hint()
{
    QFETCH(bool, photos);
    if (photos)
        add_photo_page(QStringLiteral("p.jpg <__.__.____>"), 1, flat_image(30, 20, Qt::red));
    // Hides the main window's hint, so the test sees whether FormClose brings it back.
    form_main->info_panel->setText(QString());
    form_main->info_panel->hide();
    for (int i = 0; i < 3; ++i)
        add_small_sheet(QString::number(i), Qt::red);
    // QPointer becomes null when the view is deleted.
    QPointer<ImageView> first = form_layout->sheet_view(0);
    form_layout->FormClose();
    QCOMPARE(form_layout->sheet_count(), 0);
    QVERIFY(first.isNull()); // the views went with their pages
    // With photo pages the hint stays hidden; without them it shows drop_hint.
    QCOMPARE(form_main->info_panel->isHidden(), photos);
    QCOMPARE(form_main->info_panel->text(), photos ? QString() : Tform_main::drop_hint);
}

// A stray Escape keeps the run; only closing the window discards it.
void TestLayout::escape_keeps_the_sheets()
{
    add_small_sheet(QStringLiteral("a"), Qt::red);
    form_layout->show();
    // Waits until the window is exposed so the key event reaches it.
    QVERIFY(QTest::qWaitForWindowExposed(form_layout));
    QTest::keyClick(form_layout, Qt::Key_Escape);
    QVERIFY(form_layout->isVisible());
    QCOMPARE(form_layout->sheet_count(), 1);
    form_layout->close();
    QVERIFY(form_layout->isHidden());
    QCOMPARE(form_layout->sheet_count(), 0);
}

// Activation fits the current sheet; selecting a tab fits the sheet that becomes current.
void TestLayout::shown_and_selected_sheets_are_fitted()
{
    for (int i = 0; i < 2; ++i)
        form_layout->add_sheet(QString::number(i), 1)->set_image(flat_image(2480, 3508, Qt::white));
    ImageView* first = form_layout->sheet_view(0);
    ImageView* second = form_layout->sheet_view(1);
    form_layout->LPages->setCurrentIndex(0);
    // Both views start at zoom 1, so any fitting that happens shows as a change.
    first->set_zoom(1.0);
    second->set_zoom(1.0);
    form_layout->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_layout));
    // Fitted means the shown size lies within the view (half-pixel slack) and meets one of its
    // sides within 1 px.
    auto fitted = [](ImageView* v) {
        const QSizeF shown = QSizeF(v->image().size()) * v->zoom();
        return shown.width() <= v->width() + 0.5 && shown.height() <= v->height() + 0.5 &&
               (qAbs(shown.width() - v->width()) < 1 || qAbs(shown.height() - v->height()) < 1);
    };
    QVERIFY(fitted(first));
    // The second sheet is not current yet, so its zoom stays untouched until its tab is selected.
    QCOMPARE(second->zoom(), 1.0);
    form_layout->LPages->setCurrentIndex(1);
    QVERIFY(fitted(second));
    form_layout->close();
}

// Creates the application object and runs every slot of TestLayout.
QTEST_MAIN(TestLayout)
#include "test_layout.moc"
