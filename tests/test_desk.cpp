// The operator's desk: keys that never flip a setting, the board's selection after deletes,
// the restored window, the Russian locale, tab captions and the position in a long set, the
// grid on the board, the framing hints and resolution warnings, pictures from the icon theme.
#include "command_icons.h"
#include "file_dialog_texts.h"
#include "controls.h"
#include "format_pictures.h"
#include "forms.h"
#include "image_view.h"
#include "photo_page.h"
#include "photo_tabs.h"
#include "print_resolution.h"
#include "tab_caption.h"
#include "test_support.h"
#include "unit_main.h"
#include "unit_thumb.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Every setting of the main window an operator can change, as one comparable text.
QString settings()
{
    // Builds one string of name=value pairs, so a single QCOMPARE of two snapshots catches a
    // change in any listed button, box, spin edit, the orientation group or the current page.
    QStringList out;
    // Layout and font-style buttons report their checked state as 0 or 1.
    for (QToolButton* b : {form_main->maket_1_check, form_main->maket_2_check, form_main->maket_3_check,
                           form_main->maket_4_check, form_main->if_bold, form_main->if_italic, form_main->if_underline})
        out << b->objectName() + '=' + QString::number(b->isChecked());
    for (QCheckBox* c : {form_main->next_photo, form_main->if_comment, form_main->if_border, form_main->current_only})
        out << c->objectName() + '=' + QString::number(c->isChecked());
    // Spin edits report their numeric value, so a key that steps a size or margin shows up here.
    for (QSpinBox* s : {form_main->mm_x, form_main->mm_y, form_main->font_size_ed, form_main->mm_border})
        out << s->objectName() + '=' + QString::number(s->value());
    out << "h_or_v=" + QString::number(form_main->h_or_v->ItemIndex());
    // The current page is part of the snapshot, so an arrow key that switched photos would also
    // count as a changed setting.
    out << "page=" + QString::number(form_main->current_index());
    return out.join(' ');
}

// Resolves a row name from the key test data to a widget: either an object name on the main
// window, or "h_or_v:" followed by a radio index.
QWidget* control(const QString& name)
{
    // "h_or_v:1" gives mid(7) = "1", the second radio child; an index past the end gives a null
    // pointer from value(), which the caller's QVERIFY catches.
    if (name.startsWith("h_or_v:")) // a radio item of the orientation group
        return form_main->h_or_v->findChildren<QRadioButton*>().value(name.mid(7).toInt());
    return form_main->findChild<QWidget*>(name);
}

// The widget or the part of it that takes its keys (a spin edit's line edit) has the focus.
bool has_focus(QWidget* w)
{
    // Without a focused widget this is false rather than a crash.
    QWidget* f = QApplication::focusWidget();
    // isAncestorOf covers a spin box, whose inner line edit holds the focus rather than the spin
    // box itself.
    return f && (f == w || w->isAncestorOf(f));
}

// Where the key goes: the focused widget of the window, or the window itself.
QWidget* key_target()
{
    // A focused widget in another window, such as a dialog or the board, is skipped so the key
    // still reaches the main window.
    QWidget* w = QApplication::focusWidget();
    return w && w->window() == form_main ? w : form_main;
}

// Makes a test picture whose every pixel differs, so a JPEG of it is not trivially flat.
QImage gradient(int w, int h)
{
    // The channels vary as x*255/w and y*255/h, so for a 400-pixel width green runs from 0 to 254
    // and never reaches 255.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(128, x * 255 / w, y * 255 / h)); // never as red as the warning mark
    return img;
}

// The board as a grid: thumbnails in photo order row by row, none over another, all inside
// the visible width. Empty when it is one, else what is wrong.
QString grid_fault()
{
    // The order check needs thumb_for(i + 1), and the overlap check compares each pair once, which
    // is quadratic in the count.
    const int count = int(form_thumb->thumbs().size());
    // The viewport width, not the window width, is the limit, so a scroll bar's width is excluded.
    const int width = form_thumb->SBOX->viewport()->width();
    for (int i = 0; i < count; ++i) {
        Thumbnail* t = form_thumb->thumb_for(i);
        // A missing thumbnail for a photo index is reported before any geometry is read from it.
        if (!t)
            return QStringLiteral("no thumbnail %1").arg(i);
        // right() is the last pixel column, so a thumbnail touching the viewport edge at x = width
        // is already outside.
        if (t->geometry().right() >= width)
            return QStringLiteral("%1 beyond the board").arg(i);
        // Order is row-major: the next thumbnail must lie on a lower row, or on the same top edge
        // and further right.
        if (Thumbnail* next = form_thumb->thumb_for(i + 1)) {
            const QPoint a = t->pos(), b = next->pos();
            // Same-row order requires equal y values, so a grid whose rows are not aligned on
            // their top edges fails here.
            if (!(a.y() < b.y() || (a.y() == b.y() && a.x() < b.x())))
                return QStringLiteral("%1 not before %2").arg(i).arg(i + 1);
        }
        for (int j = i + 1; j < count; ++j)
            if (t->geometry().intersects(form_thumb->thumb_for(j)->geometry()))
                return QStringLiteral("%1 over %2").arg(i).arg(j);
    }
    // An empty string means the board is a valid grid; QVERIFY2 callers print the returned fault
    // text on failure.
    return {};
}

} // namespace

// Each test slot gets fresh forms from init() and drops them in cleanup(), while the temporary
// directory lives for the whole run.
class TestDesk : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Recreated for every test, so counters such as modal_shows and queued confirm_answers never
    // carry over between slots.
    std::unique_ptr<ScriptedDialogs> script_;

    // Photos written as JPEG files and dropped, as the operator brings them.
    void drop_photos(int count, QSize size = {400, 300})
    {
        // File names include the size, so photos of different sizes never reuse one another's
        // file, while equal sizes reuse the same JPEG across tests.
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            // For example, photo 2 at 400x300 becomes photo_2_400x300.jpg inside the run's
            // temporary directory.
            const QString path = dir_.filePath(QStringLiteral("photo_%1_%2x%3.jpg").arg(i).arg(size.width()).arg(size.height()));
            // An existing file from an earlier test is reused rather than written again.
            if (!QFileInfo::exists(path))
                QVERIFY(gradient(size.width(), size.height()).save(path, "JPEG", 80));
            paths << path;
        }
        // All paths go in one call, as one multi-file drop would deliver them.
        form_main->WMDropFiles(paths);
        // At least, not exactly: pages left from an earlier drop in the same test still count.
        QCOMPARE(form_main->page_count() >= count, true);
    }

    void show_main()
    {
        // The qualified call uses QMainWindow's resize even if the form class declares its own
        // resize.
        form_main->QMainWindow::resize(1101, 739);
        form_main->show();
        form_main->activateWindow();
        // Keyboard and focus checks need an active window; without it, clicks give no focus and
        // key clicks land nowhere useful.
        QVERIFY(QTest::qWaitForWindowActive(form_main));
    }

private slots:
    // Every later test writes its photos into this directory, so a failure here stops the run
    // early.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void init()
    {
        // Each test starts from newly built forms, so selections, pages and board layout from a
        // previous slot cannot leak in.
        create_forms();
        script_ = std::make_unique<ScriptedDialogs>();
    }

    void cleanup()
    {
        // The scripted dialogs go first, before the forms that may still show dialogs while being
        // destroyed.
        script_.reset();
        destroy_forms();
    }

    // --- 1, 2: keys act on the photos only ---

    void keys_change_no_setting_data()
    {
        // Each row clicks one control, then presses one key, and checks that no setting moved.
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<int>("key");
        // opens_board is true exactly for the Space rows; arrow rows expect no dialog.
        QTest::addColumn<bool>("opens_board");
        const struct { const char* control; Qt::Key key; } rows[] = {
            {"if_comment", Qt::Key_Space},      {"next_photo", Qt::Key_Space},   {"current_only", Qt::Key_Space},
            {"if_border", Qt::Key_Space},       {"if_bold", Qt::Key_Space},      {"maket_2_check", Qt::Key_Space},
            {"h_or_v:1", Qt::Key_Space},        {"maket_1_check", Qt::Key_Right}, {"maket_1_check", Qt::Key_Down},
            {"maket_3_check", Qt::Key_Left},    {"maket_3_check", Qt::Key_Up},   {"h_or_v:0", Qt::Key_Down},
            {"h_or_v:0", Qt::Key_Right},        {"h_or_v:1", Qt::Key_Up},        {"if_comment", Qt::Key_Down},
            {"next_photo", Qt::Key_Up},         {"mm_x", Qt::Key_Space},         {"mm_border", Qt::Key_Space},
            {"if_italic", Qt::Key_Space},       {"maket_4_check", Qt::Key_Right}, {"current_only", Qt::Key_Down},
        };
        // Row names join the control and the key text, for example "if_comment Space".
        for (const auto& r : rows)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(r.control, QKeySequence(r.key).toString())))
                << QString(r.control) << int(r.key) << (r.key == Qt::Key_Space);
    }

    void keys_change_no_setting()
    {
        QFETCH(QString, clicked);
        QFETCH(int, key);
        QFETCH(bool, opens_board);
        show_main();
        drop_photos(3);
        QWidget* c = control(clicked);
        QVERIFY(c);
        // The click lands 8 pixels from the left edge, at half height, which is on the box or
        // button's own indicator or text rather than past its end.
        QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(8, c->height() / 2));
        // A spin edit clicked into keeps the focus; buttons and boxes never do.
        QCOMPARE(has_focus(c), qobject_cast<QSpinBox*>(c) != nullptr);
        // A selection drawn on the current photo must survive the key, so a key that cleared or
        // moved it is caught too.
        ImageView* v = form_main->current_view();
        v->select(QRect(10, 10, 200, 140));
        const QRect selection = v->selection();
        const QString before = settings();
        const int shows = script_->modal_shows;
        // The key goes to whatever now holds the focus in the main window, or to the window itself
        // if focus went elsewhere.
        QTest::keyClick(key_target(), Qt::Key(key));
        QCOMPARE(settings(), before);
        QCOMPARE(form_main->current_view()->selection(), selection);
        // Tag 0 is the state before any crop (the crop tests expect 1 after it), so the key must
        // not have cropped the photo.
        QCOMPARE(form_main->current_page()->tag(), 0);
        // Only the Space key is expected to bring up one modal dialog through the scripted
        // dialogs; an arrow key must bring up none.
        QCOMPARE(script_->modal_shows - shows, opens_board ? 1 : 0);
    }

    // Unlike buttons, a focused spin edit must keep Up and Down for itself rather than hand them
    // to the photo map.
    void spin_edit_keeps_its_arrows()
    {
        show_main();
        drop_photos(2);
        QSpinBox* s = form_main->font_size_ed;
        QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(6, s->height() / 2));
        QVERIFY(has_focus(s));
        QTest::keyClick(key_target(), Qt::Key_Up);
        QTest::keyClick(key_target(), Qt::Key_Up);
        // Two presses reaching 44 and one Down giving 43 fix the starting font size at 42 and the
        // step at 1.
        QCOMPARE(s->value(), 44);
        QTest::keyClick(key_target(), Qt::Key_Down);
        QCOMPARE(s->value(), 43);
    }

    void clicking_the_photo_takes_the_keys()
    {
        show_main();
        drop_photos(2);
        // A spin edit is given the focus first, to show that a click on the photo takes it away
        // again.
        QTest::mouseClick(form_main->mm_y, Qt::LeftButton, {}, QPoint(6, 8));
        QVERIFY(has_focus(form_main->mm_y));
        ImageView* v = form_main->current_view();
        // A right click on the view is expected to flip the orientation to index 1 and to move the
        // focus to the view.
        QTest::mouseClick(v, Qt::RightButton, {}, v->rect().center()); // turns the frame
        QCOMPARE(QApplication::focusWidget(), v);
        QCOMPARE(form_main->h_or_v->ItemIndex(), 1);
        const int value = form_main->mm_y->value();
        // With the view focused, Up must not reach the spin edit that had the focus before.
        QTest::keyClick(key_target(), Qt::Key_Up);
        QCOMPARE(form_main->mm_y->value(), value);
        // PageUp must still be handled while the view has the focus, moving to the first photo.
        QTest::keyClick(key_target(), Qt::Key_PageUp); // the map still moves between photos
        QCOMPARE(form_main->current_index(), 0);
    }

    // --- 4: the board's selection always names a thumbnail ---

    void board_selection_after_delete_all_and_new_drop()
    {
        drop_photos(16);
        // A selection past the end of the later, shorter set: after delete-all and a three-photo
        // drop, index 13 would name no thumbnail.
        form_thumb->selected_index = 13;
        // N1 is the delete-all action here; page_count 0 confirms every page went.
        form_main->N1->trigger();
        QCOMPARE(form_main->page_count(), 0);
        drop_photos(3);
        // After a fresh drop into an empty set the selection restarts at the first thumbnail.
        QCOMPARE(form_thumb->selected_index, 0);
        form_thumb->show();
        // The pixel at the thumbnail's left edge must be pure red. The gradient photos keep red at
        // 128, so this red cannot come from the photo.
        QCOMPARE(QColor(form_thumb->thumb_for(0)->picture.pixel(0, 50)), QColor(255, 0, 0));
    }

    void board_selection_follows_deletes_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<int>("expected");
        // Deleting index 1 below the selection at 4 shifts the selected photo to index 3.
        QTest::newRow("below the selection: follows its photo") << 4 << 1 << 3;
        // Deleting the selected index 2 leaves index 2 pointing at the photo that followed it.
        QTest::newRow("the selected one: its successor") << 2 << 2 << 2;
        // With six photos, deleting the selected last one (5) moves the selection to the new last,
        // 4.
        QTest::newRow("the selected last one: the new last") << 5 << 5 << 4;
        // Deleting index 3 above the selection at 1 leaves it at 1.
        QTest::newRow("above the selection: unchanged") << 1 << 3 << 1;
    }

    void board_selection_follows_deletes()
    {
        QFETCH(int, selected);
        QFETCH(int, deleted);
        QFETCH(int, expected);
        drop_photos(6);
        form_thumb->selected_index = selected;
        form_main->delete_photo(deleted);
        QCOMPARE(form_thumb->selected_index, expected);
        // Whatever the row, the selection must name an existing thumbnail.
        QVERIFY(form_thumb->thumb_for(form_thumb->selected_index));
    }

    // --- 5: restoring gives the designed size, centred ---

    void restored_geometry_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        // An odd spare pixel goes above and to the left.
        QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << QRect(410, 171, 1101, 739);
        // The panel's 30 pixels shift the origin: 30 + (1050-739 = 311, rounded up to 156) = 186.
        QTest::newRow("panel on top") << QRect(0, 30, 1920, 1050) << QRect(410, 186, 1101, 739);
        // Offsets are relative to the screen's own origin: 1920 + (1280-1101 = 179 rounded up to
        // 90) = 2010, and 1024-739 = 285 gives 143.
        QTest::newRow("second screen") << QRect(1920, 0, 1280, 1024) << QRect(2010, 143, 1101, 739);
        // A spare of 100 in each direction splits evenly into 50 on each side.
        QTest::newRow("even spare") << QRect(0, 0, 1201, 839) << QRect(50, 50, 1101, 739);
        // A screen narrower than the design clamps the width to 1024 at x 0, while the one spare
        // row puts the top at 1.
        QTest::newRow("1024x768, smaller than designed") << QRect(0, 0, 1024, 740) << QRect(0, 1, 1024, 739);
    }

    void restored_geometry()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        // The leading :: picks the free function, not this test slot of the same name.
        QCOMPARE(::restored_geometry(available), expected);
    }

    void shown_maximised_restores_to_designed_size()
    {
        // Unlike show_main, this shows the window as the program itself does, expected maximised.
        show_main_window();
        QVERIFY(QTest::qWaitForWindowExposed(form_main));
        QVERIFY(form_main->isMaximized());
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        // The normal geometry is what un-maximising restores; it must match the computed rectangle
        // for the primary screen's available area.
        QCOMPARE(form_main->normalGeometry(), ::restored_geometry(avail));
    }

    // --- 6: Russian whatever the machine says ---

    void russian_locale_and_dialog_texts()
    {
        // Forms are rebuilt after forcing an English default locale, to prove that creating them
        // switches to Russian regardless.
        destroy_forms();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        create_forms();
        QCOMPARE(QLocale().language(), QLocale::Russian);
        // The Russian short date format gives day.month.year with two-digit day and month, as in
        // 15.07.2016.
        QCOMPARE(QLocale().toString(QDate(2016, 7, 15), QLocale::ShortFormat), QStringLiteral("15.07.2016"));
        // Qt's file dialog speaks through these catalogues.
        const auto russian = [](const QString& s) { return s.contains(QRegularExpression(QStringLiteral("[А-Яа-я]"))); };
        // A translated string containing any Cyrillic letter shows that a Russian translation
        // catalogue is loaded for that context.
        QVERIFY(russian(QCoreApplication::translate("QFileDialog", "Look in:")));
        QVERIFY(russian(QCoreApplication::translate("QPlatformTheme", "Cancel")));
    }

    // The file list of a dialog: dates in the program's locale, folders named in Russian,
    // though the machine's locale (this run's LANG) says otherwise.
    void file_dialog_list_in_russian()
    {
        // A Cyrillic folder name also tests that non-ASCII paths show up in the model.
        QDir(dir_.path()).mkpath(QStringLiteral("папка"));
        const QString file = dir_.filePath(QStringLiteral("list.jpg"));
        QVERIFY(flat_image(4, 4, Qt::red).save(file));
        QFileSystemModel files;
        // setRootPath starts the model's background scan; the rows appear later, hence the waiting
        // check below.
        const QModelIndex root = files.setRootPath(dir_.path());
        // The proxy sits over the file system model, and indices are mapped through it before
        // reading columns.
        RussianFileList list;
        list.setSourceModel(&files);
        // QTRY_VERIFY polls with event processing until both entries are loaded or the timeout
        // passes.
        QTRY_VERIFY(files.index(file).isValid() && files.index(dir_.filePath(QStringLiteral("папка"))).isValid());
        const QModelIndex f = list.mapFromSource(files.index(file));
        const QModelIndex d = list.mapFromSource(files.index(dir_.filePath(QStringLiteral("папка"))));
        const QDateTime when = QFileInfo(file).lastModified();
        // Column 3 holds the modified date, formatted in the Russian short format whatever the
        // machine's locale.
        QCOMPARE(list.index(f.row(), 3, f.parent()).data().toString(),
                 QLocale(QLocale::Russian, QLocale::Russia).toString(when, QLocale::ShortFormat));
        // Column 2, the type of the folder, must read Папка.
        QCOMPARE(list.index(d.row(), 2, d.parent()).data().toString(), QStringLiteral("Папка"));
        // Column 1, the size, must use the Russian data-size formatting.
        QCOMPARE(list.index(f.row(), 1, f.parent()).data().toString(),
                 QLocale(QLocale::Russian, QLocale::Russia).formattedDataSize(QFileInfo(file).size()));
        // Column 0, the name, passes through unchanged.
        QCOMPARE(list.index(f.row(), 0, f.parent()).data().toString(), QStringLiteral("list.jpg"));
        Q_UNUSED(root);
    }

    // --- 7: tab captions and the position in a long set ---

    void long_caption_elided_with_tooltip()
    {
        const QString caption =
            QStringLiteral("IMG_20190302_184500_HDR_portrait_mode_очень_длинное_имя_с_телефона.jpg <02.03.2019>");
        // The caption joins a long phone file name with a date in angle brackets, which the
        // elision must keep.
        add_photo_page(caption, 2, flat_image(40, 30, Qt::gray));
        const QString tab = form_main->SPages->tabText(0);
        QVERIFY(tab != caption);
        // U+2026, the ellipsis, marks where the middle was cut; the start and the bracketed date
        // stay whole.
        QVERIFY(tab.contains(QChar(0x2026)));
        QVERIFY(tab.startsWith(QStringLiteral("IMG_2019")));
        QVERIFY(tab.endsWith(QStringLiteral("<02.03.2019>")));
        // The width limit is checked in the bold face of the bar's font.
        QFont bold = form_main->SPages->tabBar()->font();
        bold.setBold(true);
        QVERIFY(QFontMetrics(bold).horizontalAdvance(tab) <= tab_text_max_width);
        // The full caption stays available: as the tab's tooltip and as the page's own caption.
        QCOMPARE(form_main->SPages->tabToolTip(0), caption);
        QCOMPARE(form_main->page(0)->caption(), caption);
        QVERIFY(!form_main->SPages->tabIcon(0).isNull());

        // A short caption is left as it is, with the same text in the tooltip.
        add_photo_page(QStringLiteral("a.jpg <15.07.2016>"), 0, flat_image(40, 30, Qt::gray));
        QCOMPARE(form_main->SPages->tabText(1), QStringLiteral("a.jpg <15.07.2016>"));
        QCOMPARE(form_main->SPages->tabToolTip(1), QStringLiteral("a.jpg <15.07.2016>"));
    }

    // The photo tab bar remembers measured sizes and skips tabs out of sight when it paints:
    // it must lay out and draw exactly as Qt's own bar does, after captions change too.
    void tab_bar_draws_as_qt_does_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("current");
        QTest::newRow("a few tabs") << 3 << 1;
        QTest::newRow("300 tabs, at the start") << 300 << 0;
        QTest::newRow("300 tabs, in the middle") << 300 << 150;
        QTest::newRow("300 tabs, at the end") << 300 << 299;
    }

    void tab_bar_draws_as_qt_does()
    {
        QFETCH(int, tabs);
        QFETCH(int, current);
        QTabBar plain;
        MeasuredTabBar measured;
        QPixmap dot(16, 16);
        dot.fill(Qt::red);
        // Both bars get identical settings and tabs, so any difference in the comparison comes
        // from the measuring bar alone.
        for (QTabBar* bar : {&plain, static_cast<QTabBar*>(&measured)}) {
            bar->setUsesScrollButtons(true);
            // No elision, so every caption takes its full width and the sizes being measured
            // differ from tab to tab.
            bar->setElideMode(Qt::ElideNone);
            for (int i = 0; i < tabs; ++i) {
                const QString caption = QStringLiteral("DSC_%1.jpg <12.05.2016>").arg(i, 4, 10, QLatin1Char('0'));
                // Every third tab carries an icon, so the measuring bar must handle tabs with and
                // without one.
                if (i % 3 == 0)
                    bar->addTab(QIcon(dot), caption);
                else
                    bar->addTab(caption);
            }
            // 700 pixels is far narrower than 300 tabs, so scroll buttons appear and most tabs are
            // out of sight.
            bar->resize(700, bar->sizeHint().height());
            bar->setCurrentIndex(current);
        }
        // Compares every tab rectangle and then the whole grabbed picture pixel for pixel.
        const auto same = [&] {
            for (int i = 0; i < tabs; ++i)
                if (plain.tabRect(i) != measured.tabRect(i))
                    return false;
            const QImage drawn = measured.grab().toImage();
            // A null grab would compare equal to another null grab, so an empty picture is
            // rejected first.
            return !drawn.isNull() && drawn == plain.grab().toImage();
        };
        QVERIFY(same());
        for (QTabBar* bar : {&plain, static_cast<QTabBar*>(&measured)}) {
            // Changing the current tab's text and icon makes its old measured size stale; the
            // second comparison shows the size is measured again.
            bar->setTabText(current, QStringLiteral("a much longer caption than before.jpg <01.01.2020>"));
            bar->setTabIcon(current, QIcon(dot));
        }
        QVERIFY(same());
    }

    void position_shown_from_thirty_photos()
    {
        // The second argument is 1 for the first three pages and 0 for the rest, which gives the
        // "обработано 3" count below.
        for (int i = 0; i < 29; ++i)
            add_photo_page(QStringLiteral("p%1.jpg <>").arg(i), i < 3 ? 1 : 0, flat_image(8, 6, Qt::gray));
        form_main->get_stat();
        // With 29 photos the position line stays hidden.
        QVERIFY(form_main->position_label->isHidden());
        add_photo_page(QStringLiteral("p29.jpg <>"), 0, flat_image(8, 6, Qt::gray));
        form_main->set_current_page(4);
        form_main->get_stat();
        // The thirtieth photo makes it visible.
        QVERIFY(!form_main->position_label->isHidden());
        // set_current_page(4) is zero-based while the label counts from one: photo 5 of 30.
        QCOMPARE(form_main->position_label->text(), QStringLiteral("Фото 5 из 30 · обработано 3"));
        form_main->FormKeyDown(Qt::Key_End);
        // End jumps to the last photo, and the processed count stays 3.
        QCOMPARE(form_main->position_label->text(), QStringLiteral("Фото 30 из 30 · обработано 3"));
        form_main->delete_photo(0);
        // Deleting one photo brings the set back to 29, so the label hides again.
        QVERIFY(form_main->position_label->isHidden());
    }

    // --- 8: the grid on the board ---

    void grid_lays_thumbnails_in_photo_order()
    {
        drop_photos(14, {400, 300});
        form_thumb->resize(728, 562);
        form_thumb->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_thumb));
        // Shuffle the board as an operator would.
        form_thumb->thumb_for(0)->move(300, 200);
        form_thumb->thumb_for(9)->move(0, 0);
        form_thumb->thumb_for(3)->raise();
        form_thumb->arrange_button->click();
        QList<Thumbnail*> all = form_thumb->thumbs();
        QCOMPARE(all.size(), 14);
        // Each consecutive pair must follow row-major order, the same rule grid_fault applies.
        for (int i = 0; i + 1 < 14; ++i) {
            const QPoint a = form_thumb->thumb_for(i)->pos(), b = form_thumb->thumb_for(i + 1)->pos();
            QVERIFY2(a.y() < b.y() || (a.y() == b.y() && a.x() < b.x()), qPrintable(QString::number(i)));
        }
        const int width = form_thumb->SBOX->viewport()->width();
        for (Thumbnail* t : all) {
            QVERIFY(t->geometry().right() < width);
            // The corner number, 16x14 pixels at 4,4 of each thumbnail, must stay uncovered by any
            // other thumbnail.
            const QRect label(t->pos() + QPoint(4, 4), QSize(16, 14)); // the number in the corner
            for (Thumbnail* other : all)
                if (other != t)
                    QVERIFY(!other->geometry().intersects(label));
        }
    }

    void board_opens_as_grid_data()
    {
        QTest::addColumn<int>("photos");
        QTest::addColumn<bool>("grid");
        // The boundary lies between 29 and 30 photos: 29 open in the free cascade and 30 as the
        // grid.
        QTest::newRow("29 stay in the cascade") << 29 << false;
        QTest::newRow("30 open as the grid") << 30 << true;
    }

    void board_opens_as_grid()
    {
        QFETCH(int, photos);
        QFETCH(bool, grid);
        // Small 200x150 photos keep the board within reach at 30 thumbnails.
        drop_photos(photos, {200, 150});
        form_thumb->resize(728, 562);
        form_thumb->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_thumb));
        QCOMPARE(form_thumb->board_layout(), grid ? BoardLayout::Grid : BoardLayout::Free);
        if (grid)
            QVERIFY2(grid_fault().isEmpty(), qPrintable(grid_fault()));
        else
            QCOMPARE(form_thumb->thumb_for(12)->pos(), QPoint(120, 120));
        // A thumbnail dragged by hand stays where it is put: the board is free from then on.
        Thumbnail* t = form_thumb->thumb_for(3);
        const QPoint was = t->pos();
        // Pressing at 10,10 and moving to 40,30 drags by 30,20, so the thumbnail must end exactly
        // that far from where it was.
        form_thumb->AllImageMouseDown(t, Qt::LeftButton, QPoint(10, 10));
        form_thumb->AllImageMouseMove(t, QPoint(40, 30));
        form_thumb->AllImageMouseUp(t);
        QCOMPARE(t->pos(), was + QPoint(30, 20));
        // One drag by hand switches a grid board back to the free layout.
        QCOMPARE(form_thumb->board_layout(), BoardLayout::Free);
    }

    void grid_follows_changes_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("crop all into portrait") << "crop all";
        QTest::newRow("delete the third") << "delete";
        QTest::newRow("first becomes seventh") << "renumber";
        QTest::newRow("large thumbnails") << "large";
        QTest::newRow("small thumbnails") << "small";
    }

    // Once a grid, the board stays one through whatever changes its thumbnails.
    void grid_follows_changes()
    {
        QFETCH(QString, change);
        drop_photos(12, {400, 300});
        form_thumb->resize(728, 562);
        form_thumb->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_thumb));
        // The spy starts before arranging, so the arrange click itself counts as one layout
        // change.
        QSignalSpy layout_changes(form_thumb, &Tform_thumb::layout_changed);
        form_thumb->arrange_button->click();
        QCOMPARE(form_thumb->board_layout(), BoardLayout::Grid);
        const QSize before = form_thumb->thumb_for(0)->size();
        if (change == "crop all") {
            // Portrait orientation is chosen first, so cropping everything makes each thumbnail
            // taller than wide.
            form_main->h_or_v->setItemIndex(1);
            // Queued before the click: crop-all asks for confirmation, and the scripted dialog
            // answers yes.
            script_->confirm_answers << true;
            form_main->crop_all->click();
            // Page 11, the last of twelve, having tag 1 shows the crop reached every page.
            QCOMPARE(form_main->page(11)->tag(), 1);
            QVERIFY(form_thumb->thumb_for(0)->height() > form_thumb->thumb_for(0)->width());
        } else if (change == "delete") {
            form_main->delete_photo(2);
            QCOMPARE(form_thumb->thumbs().size(), 11);
        } else if (change == "renumber") {
            // The id of the first photo in the order is kept to check where it lands after
            // renumbering.
            const quint64 first = form_main->order().at(0).id;
            form_thumb->pmenuPopup(form_thumb->thumb_for(0));
            // The seventh action of the number menu for thumbnail 0 moves that photo to position
            // 6.
            form_thumb->flip_number(form_thumb->N3->actions().at(6));
            QCOMPARE(form_thumb->thumb_for(6)->photo_id, first);
        } else {
            (change == "large" ? form_thumb->size_large : form_thumb->size_small)->click();
            // Each size button must set the matching scale.
            const ThumbScale scale = change == "large" ? ThumbScale::Large : ThumbScale::Small;
            QCOMPARE(form_thumb->thumb_scale(), scale);
            for (Thumbnail* t : form_thumb->thumbs()) {
                // Each thumbnail's size must come from its picture's size through the same size
                // function the scale uses.
                QCOMPARE(t->size(), thumb_shown_size(t->picture.size(), scale));
                QCOMPARE(t->pixmap().size(), t->size());
                // A smaller thumbnail keeps its number at the number's own size.
                if (scale == ThumbScale::Small) {
                    // At small scale the 10x14 number region at 4,4 must match the full picture
                    // pixel for pixel, showing the number is drawn unscaled.
                    const QRect number(4, 4, 10, 14);
                    QCOMPARE(t->pixmap().toImage().copy(number).convertToFormat(QImage::Format_RGB32),
                             t->picture.copy(number));
                }
            }
            // The size must actually change; otherwise the grid check below would prove nothing
            // about relayout.
            QVERIFY(form_thumb->thumb_for(0)->size() != before);
        }
        QVERIFY2(grid_fault().isEmpty(), qPrintable(change + ": " + grid_fault()));
        // Arranging counts once; a size change relays out the grid and counts a second time, while
        // the other changes stay at one.
        QCOMPARE(layout_changes.size(), change == "large" || change == "small" ? 2 : 1);
    }

    void size_control_names_its_sizes()
    {
        QCOMPARE(form_thumb->size_small->text(), QStringLiteral("Мелкие"));
        QCOMPARE(form_thumb->size_medium->text(), QStringLiteral("Средние"));
        QCOMPARE(form_thumb->size_large->text(), QStringLiteral("Крупные"));
        // Medium is the starting scale.
        QVERIFY(form_thumb->size_medium->isChecked());
        QCOMPARE(form_thumb->thumb_scale(), ThumbScale::Medium);
        // Setting the scale in code must move the checked state to the matching button, not only
        // change the scale.
        form_thumb->set_thumb_scale(ThumbScale::Large); // as the kept settings bring it back
        QVERIFY(form_thumb->size_large->isChecked() && !form_thumb->size_medium->isChecked());
    }

    void empty_board_says_how_to_get_photos()
    {
        form_thumb->show();
        QVERIFY(form_thumb->empty_hint->isVisible());
        // The empty board's hint must tell how to bring photos in by dragging them.
        QVERIFY(form_thumb->empty_hint->text().contains(QStringLiteral("Перетащите")));
        form_thumb->close();
        drop_photos(1);
        form_thumb->show();
        QVERIFY(!form_thumb->empty_hint->isVisible());
    }

    // --- 10, 12: guidance and the resolution warning ---

    void hint_until_first_crop()
    {
        // With no photos there is nothing to crop, so no hint is shown.
        QVERIFY(form_main->guide_label->text().isEmpty());
        // Large 2400x1680 photos keep the printed resolution high during the selection.
        drop_photos(2, {2400, 1680});
        QCOMPARE(form_main->guide_label->text(), Tform_main::crop_hint);
        ImageView* v = form_main->current_view();
        v->select(QRect(0, 0, 2400, 1680));
        // While a selection exists the label shows the print resolution instead of the hint.
        QVERIFY(form_main->guide_label->text().startsWith(QStringLiteral("Разрешение печати: ")));
        v->DeSelect();
        // Removing the selection brings the crop hint back.
        QCOMPARE(form_main->guide_label->text(), Tform_main::crop_hint);
        v->select(QRect(0, 0, 2400, 1680));
        // Return crops the selection, setting the page's tag to 1; the hint then disappears for
        // good.
        form_main->FormKeyDown(Qt::Key_Return);
        QCOMPARE(form_main->current_page()->tag(), 1);
        QVERIFY(form_main->guide_label->text().isEmpty());
    }

    void resolution_feedback_data()
    {
        QTest::addColumn<QSize>("photo");
        // A value of 1 to 4 picks one of the four layout buttons.
        QTest::addColumn<int>("format");   // button pressed before drawing
        QTest::addColumn<QRect>("drawn");
        QTest::addColumn<bool>("red");     // outline and status warn
        QTest::addColumn<bool>("marked");  // tab and thumbnail carry the mark after the crop
        // 143x100 is 1689 x 1181 at 300 dpi.
        QTest::newRow("whole 12 MP for 143x100") << QSize(4000, 2800) << 1 << QRect(0, 0, 4000, 2800) << false << false;
        // 1000 pixels over 143 mm is about 177 dpi: warned while drawing but not marked after the
        // crop.
        QTest::newRow("177 dpi for 143x100") << QSize(1000, 700) << 1 << QRect(0, 0, 1000, 700) << true << false;
        // 1334 pixels over 287 mm is about 118 dpi, low enough to be warned and marked.
        QTest::newRow("118 dpi for 287x200") << QSize(1334, 940) << 4 << QRect(0, 0, 1334, 934) << true << true;
        // 800 pixels of a 4000-pixel photo leaves too few pixels for the third format.
        QTest::newRow("small part of a big photo") << QSize(4000, 2800) << 3 << QRect(100, 100, 800, 560) << true
                                                   << true;
    }

    void resolution_feedback()
    {
        QFETCH(QSize, photo);
        QFETCH(int, format);
        QFETCH(QRect, drawn);
        QFETCH(bool, red);
        QFETCH(bool, marked);
        drop_photos(1, photo);
        QToolButton* buttons[] = {form_main->maket_1_check, form_main->maket_2_check, form_main->maket_3_check,
                                  form_main->maket_4_check};
        // Format 1 maps to maket_1_check, up to format 4 and maket_4_check.
        buttons[format - 1]->click();
        ImageView* v = form_main->current_view();
        v->select(drawn);
        const QString text = form_main->guide_label->text();
        // The dpi is taken from the view's selection, so an adjusted selection still matches the
        // shown number.
        QVERIFY2(text.contains(QString::number(int(effective_dpi(v->selection().size(), format))) + " dpi"),
                 qPrintable(text));
        // The word "низкое" appears in the label exactly when the outline is warned.
        QCOMPARE(text.contains(QStringLiteral("низкое")), red);
        QCOMPARE(v->outline_warning(), red);
        form_main->do_crop();
        PhotoPage* p = form_main->current_page();
        QCOMPARE(p->resolution_warning(), marked);
        // The low-resolution tip is added to the tab's tooltip only for a marked page.
        QCOMPARE(form_main->SPages->tabToolTip(0).contains(low_resolution_tip), marked);
        const QImage icon = form_main->SPages->tabIcon(0).pixmap(tab_icon_width, tab_icon_height).toImage()
                                .convertToFormat(QImage::Format_RGB32);
        // A marked tab's icon differs from the plain format picture; an unmarked tab shows exactly
        // that picture.
        QCOMPARE(icon != image_list()[format].toImage().convertToFormat(QImage::Format_RGB32), marked);
        const QImage& thumb = form_thumb->thumb_for(0)->picture;
        const QColor mark = thumb.pixelColor(thumb.width() - 17, 12); // in the warning disc, beside its "!"
        // A red, nearly green-free pixel there is the mark; the gradient photos never have red
        // above 128, so the photo alone cannot pass.
        QCOMPARE(mark.red() > 180 && mark.green() < 60, marked);
        // The crop consumes the selection, so the outline warning goes with it.
        QVERIFY(!v->outline_warning()); // no selection left
    }

    void recrop_clears_the_mark()
    {
        drop_photos(1, {4000, 2800});
        form_main->maket_4_check->click();
        form_main->current_view()->select(QRect(0, 0, 1400, 980)); // 124 dpi at 287x200
        form_main->do_crop();
        QVERIFY(form_main->current_page()->resolution_warning());
        // Rotating a cropped page is expected to keep its mark.
        form_main->bbb_rotate180Click(); // turning keeps it
        QVERIFY(form_main->current_page()->resolution_warning());
        form_main->maket_1_check->click();
        form_main->current_view()->select(QRect(0, 0, 1400, 980)); // 248 dpi at 143x100
        form_main->do_crop();
        QVERIFY(!form_main->current_page()->resolution_warning());
        // With the mark gone the tooltip is the bare caption, without the low-resolution tip.
        QCOMPARE(form_main->SPages->tabToolTip(0), form_main->current_page()->caption());
    }

    void commands_explain_themselves()
    {
        // Every listed layout button and command button must carry a tooltip, and a failure names
        // the widget.
        for (QWidget* w : std::initializer_list<QWidget*>{
                 form_main->maket_1_check, form_main->maket_2_check, form_main->maket_3_check, form_main->maket_4_check,
                 form_main->SpeedButton5, form_main->SpeedButton7, form_main->SpeedButton1, form_thumb->SpeedButton1,
                 form_thumb->arrange_button})
            QVERIFY2(!w->toolTip().isEmpty(), qPrintable(w->objectName()));
        // The third format's tooltip must state its size, 200x140.
        QVERIFY(form_main->maket_3_check->toolTip().contains(QStringLiteral("200x140")));
    }

    // --- 11: the chosen format looks pressed ---

    void chosen_format_drawn_pressed()
    {
        show_main();
        // Grabbing the rendered buttons checks the drawing itself, not only the checked flag.
        const QImage on = form_main->maket_1_check->grab().toImage();
        const QImage off = form_main->maket_2_check->grab().toImage();
        // 4 pixels in, at half height, lies within the border and left of the button's picture.
        const QPoint inside(4, on.height() / 2); // left of the picture, inside the border
        QCOMPARE(on.pixelColor(inside), QColor(0xa9, 0xc6, 0xee));
        QVERIFY(off.pixelColor(inside) != on.pixelColor(inside));
        // Column 0 is the border, drawn in a darker blue than the fill.
        QCOMPARE(on.pixelColor(0, on.height() / 2), QColor(0x1a, 0x4f, 0xa0)); // the border
    }

    // --- 13: pictures from the real icon theme ---

    void icons_from_the_installed_theme_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("name");
        // Each row pairs a command with the standard theme icon name it must use.
        QTest::newRow("rotate right") << int(Command::RotateRight) << "object-rotate-right";
        QTest::newRow("rotate left") << int(Command::RotateLeft) << "object-rotate-left";
        QTest::newRow("comment") << int(Command::Comment) << "insert-text";
        QTest::newRow("delete") << int(Command::Delete) << "edit-delete";
        QTest::newRow("compose") << int(Command::Compose) << "document-print-preview";
        QTest::newRow("export") << int(Command::ExportPhotos) << "document-save-as";
        QTest::newRow("delete photos") << int(Command::DeletePhotos) << "user-trash";
        QTest::newRow("delete all") << int(Command::DeleteAll) << "edit-clear-all";
        QTest::newRow("sheet open") << int(Command::SheetOpen) << "document-open";
        QTest::newRow("sheet print") << int(Command::SheetPrint) << "document-print";
        QTest::newRow("sheet save") << int(Command::SheetSave) << "document-save";
        QTest::newRow("close") << int(Command::Close) << "window-close";
    }

    void icons_from_the_installed_theme()
    {
        QFETCH(int, command);
        QFETCH(QString, name);
        const QString theme = QIcon::themeName();
        bool installed = false;
        // Looks for the theme's index.theme file in every search path, so a missing theme fails
        // with its name instead of falling back silently.
        for (const QString& dir : QIcon::themeSearchPaths())
            installed = installed || QFileInfo::exists(dir + '/' + theme + "/index.theme");
        QVERIFY2(installed, qPrintable(theme));
        // The theme must supply this name itself.
        QVERIFY(QIcon::hasThemeIcon(name));
        const QIcon icon = command_icon(Command(command));
        // The command's icon keeps the theme name, which shows it was taken from the theme rather
        // than built locally.
        QCOMPARE(icon.name(), name);
        // Rendering at 22x22 must give a real picture.
        QVERIFY(!icon.pixmap(22, 22).isNull());
    }

    void marked_pictures_differ_from_their_base()
    {
        const QImage turn = command_icon(Command::RotateRight).pixmap(22, 22).toImage();
        const QImage half = command_icon(Command::HalfTurn).pixmap(22, 22).toImage();
        // The half turn has no theme name of its own here; its picture must differ from the plain
        // right turn.
        QVERIFY(!half.isNull() && half != turn);
        const QImage save = command_icon(Command::SheetSave).pixmap(22, 22).toImage();
        // Save-all must look different from plain save.
        QVERIFY(command_icon(Command::SheetSaveAll).pixmap(22, 22).toImage() != save);
        // The main window's buttons take their icons from the same theme names.
        QCOMPARE(form_main->bbb_rotate_r->icon().name(), QStringLiteral("object-rotate-right"));
        QCOMPARE(form_main->bbb_delete->icon().name(), QStringLiteral("edit-delete"));
    }

    // Screens for looking at: set VESMARK_SHOT_DIR.
    void screens()
    {
        const QString dir = qEnvironmentVariable("VESMARK_SHOT_DIR");
        // QSKIP ends the slot as skipped, so ordinary runs write no files.
        if (dir.isEmpty())
            QSKIP("VESMARK_SHOT_DIR not set");
        show_main();
        drop_photos(40, {1000, 700});
        form_main->maket_4_check->click();
        // Selecting a whole 1000x700 photo in the fourth format leaves a low resolution, so the
        // first shot shows the warning.
        form_main->current_view()->select(QRect(0, 0, 1000, 700));
        // Events are processed so the window is painted before it is grabbed.
        QApplication::processEvents();
        QVERIFY(form_main->grab().save(dir + "/desk_low_dpi.png"));
        form_main->do_crop();
        form_thumb->resize(1000, 700);
        form_thumb->show();
        // arrange_in_grid is called directly, since forty photos might already open as a grid.
        form_thumb->arrange_in_grid();
        QApplication::processEvents();
        QVERIFY(form_thumb->grab().save(dir + "/desk_board_grid.png"));
    }
    // The board of a big order at its three sizes, for looking at: set VESMARK_SHOT_DIR, run under
    // Xvfb with QT_QPA_PLATFORM=xcb to see the real screen.
    void board_screens()
    {
        const QString dir = qEnvironmentVariable("VESMARK_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("VESMARK_SHOT_DIR not set");
        QStringList paths;
        // 235 synthetic photos with hues stepping by 37 degrees and a moving ellipse, so
        // neighbouring tiles look different.
        for (int i = 0; i < 235; ++i) {
            const QString path = dir_.filePath(QStringLiteral("order_%1.jpg").arg(i));
            QImage img(600, 400, QImage::Format_RGB32);
            QPainter p(&img);
            QLinearGradient g(0, 0, 600, 400);
            // Hue (i*37) % 360 stays in range for any i; the second stop is offset by 120 degrees.
            g.setColorAt(0, QColor::fromHsv((i * 37) % 360, 140, 230));
            g.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 200, 90));
            p.fillRect(img.rect(), g);
            p.setBrush(QColor::fromHsv((i * 53) % 360, 90, 250));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPoint(150 + (i * 41) % 300, 200), 80, 110);
            p.end();
            QVERIFY(img.save(path, "JPEG", 85));
            paths << path;
        }
        show_main();
        form_main->WMDropFiles(paths);
        // Exactly 235: the test starts with no photos, so every file must become a page.
        QCOMPARE(form_main->page_count(), 235);
        // A few cropped upright, as after some framing: marks and taller tiles in the grid.
        form_main->h_or_v->findChildren<QRadioButton*>().at(1)->click();
        for (int i : {1, 4, 5, 12, 30}) {
            form_main->set_current_page(i);
            // Called before each selection so the selection follows the current format and
            // orientation.
            form_main->set_selection_aspect_and_res();
            // A 280x400 region of the 600x400 photo is upright, matching portrait.
            form_main->current_view()->select(QRect(100, 0, 280, 400));
            form_main->do_crop();
        }
        form_thumb->showMaximized();
        // Without a window manager nothing maximises: the window takes the screen itself.
        form_thumb->setGeometry(form_thumb->screen()->availableGeometry());
        QVERIFY(QTest::qWaitForWindowExposed(form_thumb));
        QCOMPARE(form_thumb->board_layout(), BoardLayout::Grid);
        for (auto [button, name] : {std::pair{form_thumb->size_small, "board_small"},
                                    std::pair{form_thumb->size_medium, "board_medium"},
                                    std::pair{form_thumb->size_large, "board_large"}}) {
            button->click();
            // The wait lets the size change settle on the screen before the grid is checked and
            // the screen captured.
            QTest::qWait(300);
            QVERIFY2(grid_fault().isEmpty(), qPrintable(grid_fault()));
            // grabWindow(0) captures the whole screen, window manager decorations included, rather
            // than only the widget.
            QVERIFY(form_thumb->screen()->grabWindow(0).save(dir + "/" + name + ".png"));
        }
    }
};

QTEST_MAIN(TestDesk)
#include "test_desk.moc"
