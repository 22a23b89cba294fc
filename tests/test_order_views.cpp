// The windows as views of the order: after every command the tabs and the thumbnails say what
// the order says; photos come in while the operator works; deletions come back with Ctrl+Z;
// closing asks while work is unprinted; folders, the file dialog and a second start add photos.
#include "format_pictures.h"
#include "forms.h"
#include "image_file.h"
#include "instance_link.h"
#include "order_journal.h"
#include "run_folder.h"
#include "unit_layout.h"
#include "test_support.h"
#include "unit_thumb.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocalSocket>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {
// One mebibyte, 1024 * 1024 = 1048576 bytes; init multiplies it by 100 for the memory figure the
// main window sees.
constexpr quint64 mb = 1024 * 1024;

// Writes a noisy test photo, creating its folder first, and returns the path so calls can be
// collected straight into lists. Any failure stops the whole run with qFatal, because no test can
// go on without its fixtures.
QString write_photo(const QString& path, QSize size, int seed)
{
    QString error;
    // The seed picks the noise, so photos of the same size still differ in their pixels.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) ||
        !image_file::save(path, noisy_image(size.width(), size.height(), seed), ImageMeta(), &error))
        qFatal("cannot write fixture %s: %s", qPrintable(path), qPrintable(error));
    return path;
}

// Everything the windows show of the order, compared with the order itself.
void check_views()
{
    // QCOMPARE and QVERIFY only return from this helper, so the caller must check
    // QTest::currentTestFailed() afterwards.
    const Order& order = form_main->order();
    QCOMPARE(form_main->page_count(), order.size());
    for (int i = 0; i < order.size(); ++i) {
        const OrderEntry& e = order.at(i);
        PhotoPage* p = form_main->page(i);
        QCOMPARE(p->id(), e.id);
        QCOMPARE(p->caption(), e.caption);
        QCOMPARE(p->tag(), e.code);
        QCOMPARE(p->resolution_warning(), e.poor_resolution);
        // Only the tooltip's first line is checked against the caption; any lines after it are
        // free.
        QCOMPARE(form_main->SPages->tabToolTip(i).section(QLatin1Char('\n'), 0, 0), e.caption);
        QVERIFY(!form_main->SPages->tabIcon(i).isNull());
    }
    // The shown page is compared only when the order has a current photo, since an empty order has
    // no index to match.
    if (order.current() != 0)
        QCOMPARE(form_main->current_index(), order.current_index());
    QList<Thumbnail*> thumbs = form_thumb->thumbs();
    QCOMPARE(thumbs.size(), order.size());
    for (Thumbnail* t : thumbs) {
        QVERIFY(order.find(t->photo_id));
        // A thumbnail's tag must equal its photo's index in the order, and thumb_index must place
        // it at that same position on the board.
        QCOMPARE(t->tag, order.index_of(t->photo_id));
        QCOMPARE(thumb_index(t), t->tag);
    }
    QCOMPARE(form_main->page_codes(), order.codes());
}

// format_button is one-based, 1 to 4, matching maket_1_check to maket_4_check. The selection
// covers the top-left quarter of the image: half its width and half its height, starting at (0,
// 0).
void crop_current(int format_button)
{
    QAbstractButton* buttons[] = {form_main->maket_1_check, form_main->maket_2_check, form_main->maket_3_check,
                                  form_main->maket_4_check};
    buttons[format_button - 1]->click();
    ImageView* v = form_main->current_view();
    QVERIFY(v);
    v->select(QRect(QPoint(0, 0), v->image_size() / 2));
    QVERIFY(v->Selected());
    form_main->do_crop();
}
} // namespace

// Every slot between initTestCase and the test functions runs between init and cleanup, so each
// test gets fresh forms. dir_ and photos_ are made once and shared by all tests.
class TestOrderViews : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QStringList photos_; // six small photos p1..p6

private slots:
    void initTestCase()
    {
        // The expected captions, messages and summaries are Russian text and need this locale.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QVERIFY(dir_.isValid());
        // The photos are 320, 340, ... 420 pixels wide and 200 high, and seed i gives each one
        // different noise.
        for (int i = 1; i <= 6; ++i)
            photos_ << write_photo(dir_.filePath(QStringLiteral("p%1.jpg").arg(i)), {300 + 20 * i, 200}, i);
    }
    void init()
    {
        create_forms();
        // A fixed 100 * mb = 104857600 bytes, so every test sees the same figure instead of the
        // machine's own free memory.
        form_main->memory_probe = [] { return quint64(100) * mb; };
    }
    void cleanup() { destroy_forms(); }

    void views_follow_the_order_data();
    void views_follow_the_order();
    void first_photo_is_croppable_while_the_rest_come_in();
    void deletions_come_back_with_ctrl_z();
    void closing_asks_while_work_is_unprinted_data();
    void closing_asks_while_work_is_unprinted();
    void folder_gives_its_photos_in_name_order();
    void file_dialog_adds_photos();
    void second_start_hands_its_files_over();
    void copies_by_keys_reach_sheets_journal_and_files();
};

void TestOrderViews::views_follow_the_order_data()
{
    QTest::addColumn<QString>("script");
    // d: drop the six photos; c<n>: crop the shown one to format n; n: next page; x: delete the
    // shown one; X: delete all; R: delete the cropped ones; m<a>><b>: renumber position a to b
    // through the board's menu; z: Ctrl+Z
    QTest::newRow("drop") << "d";
    QTest::newRow("crop, next, crop") << "d c2 n c4";
    QTest::newRow("delete, undo") << "d n x z";
    QTest::newRow("delete all, undo") << "d c1 X z";
    QTest::newRow("delete cropped, undo") << "d c1 n n c3 R z";
    QTest::newRow("renumber") << "d m5>0 m0>3";
    QTest::newRow("crop, renumber, delete, undo twice") << "d c2 m0>4 x z z";
    QTest::newRow("two drops") << "d n c3 d";
}

void TestOrderViews::views_follow_the_order()
{
    QFETCH(QString, script);
    ScriptedDialogs dialogs_;
    form_main->show();
    // SkipEmptyParts keeps a doubled space from making an empty step, which would break step[0].
    // An unknown letter does nothing, but the views are still checked after it.
    for (const QString& step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        switch (step[0].toLatin1()) {
        case 'd':
            form_main->WMDropFiles(photos_);
            break;
        case 'c':
            crop_current(step.mid(1).toInt());
            break;
        case 'n':
            QTest::keyClick(form_main, Qt::Key_PageDown);
            break;
        case 'x':
            form_main->bbb_deleteClick();
            break;
        case 'X':
            form_main->DEL_ALLClick();
            break;
        case 'R':
            form_main->DEL_READYClick();
            break;
        case 'm': {
            // For "m5>0", mid(1) gives "5>0", so from = 5; the section after '>' gives "0", so to
            // = 0. menu_index is zero-based.
            const int from = step.mid(1).section(QLatin1Char('>'), 0, 0).toInt();
            const int to = step.section(QLatin1Char('>'), 1).toInt();
            form_thumb->menu_index = from;
            // The menu item's text is the one-based target, to + 1, so "m5>0" triggers the item
            // "1".
            QAction item(QString::number(to + 1));
            form_thumb->flip_number(&item);
            break;
        }
        case 'z':
            QTest::keyClick(form_main, Qt::Key_Z, Qt::ControlModifier);
            break;
        }
        check_views();
        // check_views fails only inside itself; this line turns that failure into one message
        // naming the step after which the views went wrong.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("views differ from the order after ") + step));
    }
    // No script may raise a message box.
    QVERIFY(dialogs_.messages.isEmpty());
}

void TestOrderViews::first_photo_is_croppable_while_the_rest_come_in()
{
    // A hundred camera-size photos (12 MP); the first is framed and cropped while they load.
    const QString big = write_photo(dir_.filePath("big/camera.jpg"), {4000, 3000}, 7);
    // The same 12 MP file is listed a hundred times, so the drop has a hundred large decodes to
    // get through.
    QStringList files;
    for (int i = 0; i < 100; ++i)
        files << big;
    ScriptedDialogs dialogs_;
    form_main->show();
    QElapsedTimer clock;
    clock.start();
    // start_drop returns before the intake is done, unlike WMDropFiles, so the test can act while
    // photos are still arriving.
    form_main->start_drop(files);
    QTRY_VERIFY_WITH_TIMEOUT(form_main->page_count() >= 1, 20000);
    qInfo("first photo shown %lld ms after the drop", clock.elapsed());
    QVERIFY2(form_main->loading(), "the rest of the drop is still coming in");
    QCOMPARE(form_main->current_index(), 0);
    crop_current(2);
    QCOMPARE(form_main->page(0)->tag(), 2);
    const int pages_at_crop = form_main->page_count();
    // Fewer than 100 pages at crop time proves the crop was made while the intake was still
    // running.
    QVERIFY(pages_at_crop < 100);
    form_main->wait_for_intake();
    QCOMPARE(form_main->page_count(), 100);
    // The crop stays, the first photo is still the one shown, and the later ones came in order.
    QCOMPARE(form_main->page(0)->tag(), 2);
    QCOMPARE(form_main->current_index(), 0);
    // Only the one cropped photo counts as processed; the 99 that came in later are untouched.
    QCOMPARE(form_main->processed_count(), 1);
    check_views();
    QVERIFY(dialogs_.messages.isEmpty());
}

void TestOrderViews::deletions_come_back_with_ctrl_z()
{
    ScriptedDialogs dialogs_;
    form_main->show();
    form_main->WMDropFiles(photos_);
    crop_current(1); // photo 1 cropped
    // The order is snapshotted after the crop, so the undo must restore the crop code as well as
    // the entries.
    const QList<OrderEntry> before = form_main->order().photos();
    const QImage first = form_main->page(0)->view()->image();

    form_main->N1->trigger(); // "Удалить все фотографии"
    QCOMPARE(form_main->page_count(), 0);
    // An empty order hides all pages and shows the info panel; the undo at the next key must hide
    // it again.
    QVERIFY(form_main->info_panel->isVisible());
    QTest::keyClick(form_main, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form_main->order().photos(), before);
    QCOMPARE(form_main->page(0)->view()->image(), first); // pixels and crop came back too
    QVERIFY(form_main->info_panel->isHidden());
    check_views();

    // A crop made after a deletion is undone before the deletion.
    QTest::keyClick(form_main, Qt::Key_Delete); // photo 1 goes, photo 2 is shown
    QCOMPARE(form_main->page_count(), 5);
    crop_current(3);
    // Undo goes back one step at a time: the first Ctrl+Z removes only the crop (still 5 pages,
    // tag back to 0), and the second brings the deleted photo back.
    QTest::keyClick(form_main, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form_main->page_count(), 5);
    QCOMPARE(form_main->current_page()->tag(), 0);
    QTest::keyClick(form_main, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form_main->page_count(), 6);
    QCOMPARE(form_main->order().photos(), before);
    check_views();
}

void TestOrderViews::closing_asks_while_work_is_unprinted_data()
{
    QTest::addColumn<bool>("drop");
    QTest::addColumn<bool>("export_all");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");

    // Columns: drop photos, export them all, answer to the question, whether it was asked, whether
    // the window closed. The question comes only when cropped photos are unexported.
    QTest::newRow("no photos") << false << false << false << false << true;
    QTest::newRow("unprinted, stay") << true << false << false << true << false;
    QTest::newRow("unprinted, close") << true << false << true << true << true;
    QTest::newRow("all saved") << true << true << false << false << true;
}

void TestOrderViews::closing_asks_while_work_is_unprinted()
{
    QFETCH(bool, drop);
    QFETCH(bool, export_all);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);

    ScriptedDialogs script;
    form_main->show();
    if (drop) {
        form_main->WMDropFiles(photos_.mid(0, 2));
        crop_current(1);
        QTest::keyClick(form_main, Qt::Key_PageDown);
        crop_current(2);
    }
    if (export_all) {
        // The save dialog takes answers from this queue. Exporting both cropped photos writes two
        // files into out.
        script.save_answers << dir_.filePath("out/print.jpg");
        QVERIFY(QDir().mkpath(dir_.filePath("out")));
        form_main->SpeedButton7Click();
        QCOMPARE(QDir(dir_.filePath("out")).entryList(QDir::Files).size(), 2);
    }
    // The answer is queued before close(). Rows where no question comes leave it unused.
    script.confirm_answers << answer;
    QCOMPARE(form_main->close(), closed);
    QCOMPARE(script.questions.size(), asked ? 1 : 0);
    QCOMPARE(form_main->isVisible(), !closed);
    // Whatever the answer, the pages are still there, both when staying and after the window has
    // closed.
    QCOMPARE(form_main->page_count(), drop ? 2 : 0); // nothing is lost by the question
}

void TestOrderViews::folder_gives_its_photos_in_name_order()
{
    QTemporaryDir card;
    const QString dcim = card.filePath("DCIM");
    write_photo(dcim + "/IMG_10.jpg", {320, 200}, 1);
    write_photo(dcim + "/IMG_2.jpg", {320, 200}, 2);
    write_photo(dcim + "/b/IMG_1.JPG", {320, 200}, 3);
    write_photo(dcim + "/a/x.png", {320, 200}, 4);
    QFile notes(dcim + "/notes.txt");
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not a photo");
    notes.close();
    // A folder with no files in it, which must produce exactly one message.
    QVERIFY(QDir().mkpath(card.filePath("empty")));

    ScriptedDialogs script;
    // A plain file, a folder with subfolders and an empty folder in one drop. The file comes
    // first, then the folder's photos; notes.txt gives no page and no message.
    form_main->WMDropFiles({photos_[0], dcim, card.filePath("empty")});
    QStringList names;
    for (int i = 0; i < form_main->page_count(); ++i)
        names << form_main->order().at(i).name();
    // Sorted by their path inside the folder, numbers by value.
    QCOMPARE(names, (QStringList{"p1.jpg", "x.png", "IMG_1.JPG", "IMG_2.jpg", "IMG_10.jpg"}));
    // Only the empty folder is reported; the text file inside a folder is simply not a photo.
    QCOMPARE(script.messages, QStringList{QStringLiteral("В перетащенной папке нет фотографий: empty")});
    QCOMPARE(form_main->current_index(), 0);
}

void TestOrderViews::file_dialog_adds_photos()
{
    ScriptedDialogs script;
    QStringList offered_folders;
    // Replaces the open-images dialog: it records the folder offered, answers with the first two
    // photos and reports acceptance.
    dialogs().open_images = [&](const QString&, const QString& folder, QStringList& paths) {
        offered_folders << folder;
        paths = photos_.mid(0, 2);
        return true;
    };
    form_main->show();
    form_main->add_photos->click();
    form_main->wait_for_intake();
    QCOMPARE(form_main->page_count(), 2);
    // Ctrl+O opens it again in the folder last used.
    QTest::keyClick(form_main, Qt::Key_O, Qt::ControlModifier);
    form_main->wait_for_intake();
    QCOMPARE(form_main->page_count(), 4);
    QCOMPARE(offered_folders.size(), 2);
    // The second opening starts in the folder of the photos added by the first, which is dir_.
    QCOMPARE(offered_folders[1], QFileInfo(photos_[0]).absolutePath());
    // Cancelled: nothing changes.
    dialogs().open_images = [](const QString&, const QString&, QStringList&) { return false; };
    form_main->add_photos->click();
    // After a cancel no intake starts, so there is nothing to wait for.
    QVERIFY(!form_main->loading());
    QCOMPARE(form_main->page_count(), 4);
    check_views();
}

void TestOrderViews::second_start_hands_its_files_over()
{
    // The process id in the name keeps parallel test runs from meeting each other's server.
    const QString name = QStringLiteral("vesmark-test-handover-%1").arg(QCoreApplication::applicationPid());
    InstanceServer server;
    QVERIFY(server.listen(name));
    // Files received by the server go straight to the main window, as a hand-over from a second
    // start would.
    connect(&server, &InstanceServer::files_received, form_main, &Tform_main::files_handed_over);
    ScriptedDialogs script;
    form_main->show();

    // The program started again with two files (one named relative to its folder) hands them
    // over and ends at once instead of opening a second order.
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child runs offscreen, so it needs no display; it gets the server name through
    // VESMARK_INSTANCE.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VESMARK_INSTANCE", name);
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(dir_.path());
    // "p4.jpg" is relative and is resolved against the working directory dir_. The expected order,
    // p3 then p4, follows the argument order.
    second.start(QCoreApplication::applicationDirPath() + "/vesmark", {photos_[2], QStringLiteral("p4.jpg")});
    QVERIFY(second.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    // The second start must end cleanly with exit code 0 and open no window of its own.
    QCOMPARE(second.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(form_main->page_count(), 2, 20000);
    form_main->wait_for_intake();
    QCOMPARE(form_main->order().at(0).name(), QStringLiteral("p3.jpg"));
    QCOMPARE(form_main->order().at(1).name(), QStringLiteral("p4.jpg"));

    // Anything but a hand-over is dropped on the floor.
    QLocalSocket stranger;
    stranger.connectToServer(name);
    QVERIFY(stranger.waitForConnected(2000));
    // Bytes that are not a hand-over. The server is expected to drop the connection and add
    // nothing.
    stranger.write("rm -rf /\n\n");
    stranger.flush();
    QTRY_VERIFY_WITH_TIMEOUT(stranger.state() == QLocalSocket::UnconnectedState, 5000);
    QCOMPARE(form_main->page_count(), 2);
    QVERIFY(script.messages.isEmpty());
}

void TestOrderViews::copies_by_keys_reach_sheets_journal_and_files()
{
    ScriptedDialogs script;
    form_main->show();
    form_main->WMDropFiles(photos_.mid(0, 2));
    // Both photos are cropped to format 1, so all their prints land in one format's counts.
    crop_current(1);
    QTest::keyClick(form_main, Qt::Key_PageDown);
    crop_current(1);
    QTest::keyClick(form_main, Qt::Key_Home);
    // Key_Plus and Key_Equal each add one copy, taking the first photo from 1 to 3.
    QTest::keyClick(form_main, Qt::Key_Plus);
    QTest::keyClick(form_main, Qt::Key_Equal); // "+" without Shift
    QVERIFY2(form_main->status_text().contains(QLatin1Char('3')), qPrintable(form_main->status_text()));
    QTest::keyClick(form_main, Qt::Key_PageDown);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(form_main, Qt::Key_Minus); // never below one
    QTest::keyClick(form_main, Qt::Key_Plus);
    QCOMPARE(form_main->order().at(0).copies, 3);
    QCOMPARE(form_main->order().at(1).copies, 2);
    check_views();
    // The tab shows the mark; the counters and the summary count every print.
    QVERIFY(form_main->SPages->tabIcon(0).pixmap(15, 21).toImage() !=
            QIcon(image_list()[1]).pixmap(15, 21).toImage());
    // 3 + 2 = 5 prints; at four to a sheet they need two sheets, as the composed layout below
    // shows.
    QCOMPARE(form_main->paper_total->text(), QStringLiteral("2"));
    QCOMPARE(form_main->order_summary_label->text(), QStringLiteral("143x100: 5 отпечатков, 2 листа"));
    QCOMPARE(form_main->maket_1_check->text(), QStringLiteral("143x100 (5)"));
    // Kept in the journal.
    form_main->flush_journal();
    const auto journal = order_journal::read(run_folder::path());
    QVERIFY(journal);
    QCOMPARE(journal->photos[0].copies, 3);
    QCOMPARE(journal->photos[1].copies, 2);
    // Composed: five prints, the copies of a photo one after the other.
    QList<QList<quint64>> on_sheets;
    // The sheets are read when a modal window is shown during composition; if none is shown,
    // on_sheets stays empty and the comparison fails.
    script.on_modal = [&](QWidget*) {
        for (int i = 0; i < form_layout->sheet_count(); ++i)
            on_sheets << form_layout->sheet_photos(i);
    };
    form_main->SpeedButton5Click();
    const quint64 a = form_main->order().at(0).id, b = form_main->order().at(1).id;
    // The first sheet takes a's three copies and one of b; b's second copy starts the second
    // sheet.
    QCOMPARE(on_sheets, (QList<QList<quint64>>{{a, a, a, b}, {b}}));
    // Exported: one file a photo, the count in its name.
    QVERIFY(QDir().mkpath(dir_.filePath("copies")));
    script.save_answers << dir_.filePath("copies/print.jpg");
    form_main->SpeedButton7Click();
    const QStringList files = QDir(dir_.filePath("copies")).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 2);
    // Sorted by name, _x2 comes before _x3, so the second photo's file is listed first; the
    // suffixes -0001 and -0002 follow the order positions.
    QCOMPARE(files, (QStringList{QStringLiteral("print[143x100]_x2-0002.jpg"),
                                 QStringLiteral("print[143x100]_x3-0001.jpg")}));
    QVERIFY2(script.messages.isEmpty(), qPrintable(script.messages.join('|')));
}

// Builds the application object and runs the slots in declaration order.
QTEST_MAIN(TestOrderViews)
#include "test_order_views.moc"
