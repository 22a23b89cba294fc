// The main window at start: controls, defaults, ranges, the colour dialog and the outline box.
#include "controls.h"
#include "dialogs.h"
#include "forms.h"
#include "image_view.h"
#include "photo_page.h"
#include "unit_layout.h"
#include "unit_main.h"
#include "unit_thumb.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

// Qt Test runs every private slot as a test; init and cleanup bracket each one, so every test
// starts with freshly built windows and default dialog hooks.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Hooks are put back to their defaults before the forms exist, so new windows never start
        // with a replacement installed by an earlier test.
        dialogs().reset_to_defaults();
        create_forms();
    }
    void cleanup()
    {
        destroy_forms();
        // Tests install hooks as lambdas that capture their own locals by reference. Resetting
        // after each test means those lambdas, whose captures no longer exist, are never called
        // again.
        dialogs().reset_to_defaults();
    }

    // create_forms builds all three top-level windows at once. Of these, the layout and thumbnail
    // windows must stay hidden until they are asked for.
    void three_windows_in_order()
    {
        QVERIFY(form_main && form_layout && form_thumb);
        QCOMPARE(form_main->windowTitle(), QString::fromUtf8("Vesmark 2.7 - исходные фото"));
        QCOMPARE(form_layout->windowTitle(), QString::fromUtf8("Vesmark - макеты"));
        QCOMPARE(form_thumb->windowTitle(), QString::fromUtf8("Окно миниатюр"));
        QVERIFY(!form_layout->isVisible());
        QVERIFY(!form_thumb->isVisible());
    }

    // Each row pairs a tool button's object name with its expected caption. The four format
    // buttons show their photo count in parentheses, which is 0 at start.
    void captions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("maket_1_check") << "maket_1_check" << "143x100 (0)";
        QTest::newRow("maket_2_check") << "maket_2_check" << "150x100 (0)";
        QTest::newRow("maket_3_check") << "maket_3_check" << "200x140 (0)";
        QTest::newRow("maket_4_check") << "maket_4_check" << "287x200 (0)";
        QTest::newRow("SpeedButton1") << "SpeedButton1" << QString::fromUtf8("Окно миниатюр");
        QTest::newRow("SpeedButton5") << "SpeedButton5" << QString::fromUtf8("Выполнить компоновку");
        QTest::newRow("SpeedButton7") << "SpeedButton7" << QString::fromUtf8("Сохранить фотографии");
        QTest::newRow("SpeedButton3") << "SpeedButton3" << QString::fromUtf8("Удалить фотографии...");
        QTest::newRow("if_bold") << "if_bold" << QString::fromUtf8("Ж");
        QTest::newRow("if_italic") << "if_italic" << QString::fromUtf8("К");
        QTest::newRow("if_underline") << "if_underline" << QString::fromUtf8("Ч");
    }
    // Buttons are found by object name, so renaming an objectName fails this test even when the
    // caption is right. QVERIFY2 prints the name that was not found.
    void captions()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        auto* b = form_main->findChild<QToolButton*>(name);
        QVERIFY2(b, qPrintable(name));
        QCOMPARE(b->text(), text);
    }

    // These label rows cover fixed captions, the counters that read 0 with no photos, and a status
    // bar text that is empty at start.
    void texts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("info_panel") << "info_panel" << QString::fromUtf8("Перетащите фотографии на это окно");
        QTest::newRow("StaticText1") << "StaticText1" << QString::fromUtf8("Требуется листов: ");
        QTest::newRow("StaticText3") << "StaticText3" << QString::fromUtf8("Свободных мест 143х100:");
        QTest::newRow("StaticText5") << "StaticText5" << QString::fromUtf8("Свободных мест 150х100:");
        QTest::newRow("StaticText6") << "StaticText6" << QString::fromUtf8("Свободных мест 140х200:");
        QTest::newRow("paper_total") << "paper_total" << "0";
        QTest::newRow("free_maket_1") << "free_maket_1" << "0";
        QTest::newRow("free_maket_2") << "free_maket_2" << "0";
        QTest::newRow("free_maket_3") << "free_maket_3" << "0";
        QTest::newRow("Label1") << "Label1" << QString::fromUtf8("Слева, мм:");
        QTest::newRow("Label2") << "Label2" << QString::fromUtf8("Снизу, мм:");
        QTest::newRow("Label3") << "Label3" << QString::fromUtf8("Отступы от края до комментария:");
        QTest::newRow("Label4") << "Label4" << QString::fromUtf8("Размер шрифта:");
        QTest::newRow("Label5") << "Label5" << QString::fromUtf8("Шрифт:");
        QTest::newRow("Label6") << "Label6" << QString::fromUtf8("Окантовка:");
        QTest::newRow("Label7") << "Label7" << QString::fromUtf8("Размер окантовки, в 1/10 мм:");
        QTest::newRow("StatusBar1") << "StatusBar1" << "";
    }
    void texts()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        // Each name, StatusBar1 included, must be a QLabel child of the main window, not just any
        // widget with that name.
        auto* l = form_main->findChild<QLabel*>(name);
        QVERIFY2(l, qPrintable(name));
        QCOMPARE(l->text(), text);
    }

    void defaults()
    {
        // Format 1 is the pressed format button at start, and the other three are up.
        QVERIFY(form_main->maket_1_check->isChecked());
        for (auto* b : {form_main->maket_2_check, form_main->maket_3_check, form_main->maket_4_check})
            QVERIFY(!b->isChecked());
        // The first item of h_or_v, index 0, is the chosen orientation at start.
        QCOMPARE(form_main->h_or_v->ItemIndex(), 0);
        // All four option boxes start unticked.
        for (const char* name : {"next_photo", "if_comment", "if_border", "current_only"}) {
            auto* c = form_main->findChild<QCheckBox*>(name);
            QVERIFY2(c, name);
            QVERIFY2(!c->isChecked(), name);
        }
        QCOMPARE(form_main->next_photo->text(),
                 QString::fromUtf8("Переходить к следующей необработанной фотографии после обработки текущей"));
        QCOMPARE(form_main->current_only->text(),
                 QString::fromUtf8("Выполнить компоновку только фотографий, подготовленных для текущего макета"));
        QCOMPARE(form_main->if_comment->text(), QString::fromUtf8("Поставить даты / комментарии"));
        QCOMPARE(form_main->if_border->text(), QString::fromUtf8("Текст с окантовкой"));
        // Text starts yellow with a black outline. swatch_reacts_to_mouse_release later checks
        // that the outline stays black after a cancel.
        QCOMPARE(form_main->color_font->color(), QColor(Qt::yellow));
        QCOMPARE(form_main->color_border->color(), QColor(Qt::black));
        // Bold, italic and underline are toggle buttons, and all start released.
        for (auto* b : {form_main->if_bold, form_main->if_italic, form_main->if_underline})
            QVERIFY(b->isCheckable() && !b->isChecked());
        // frame1 to frame4 start hidden.
        for (auto* f : {form_main->frame1, form_main->frame2, form_main->frame3, form_main->frame4})
            QVERIFY(f->isHidden());
        QCOMPARE(form_main->stop_flag, false);
        // memory_limit is compared through double, so the check holds whatever numeric type the
        // member has.
        QCOMPARE(double(form_main->memory_limit), 1400.0);
        // current_format is 0 at start, even though the format 1 button is already down.
        QCOMPARE(form_main->current_format, 0);
        QCOMPARE(form_main->SPages->tabPosition(), QTabWidget::South);
        QCOMPARE(form_main->left_panel->width(), 231);
        QCOMPARE(form_main->tool_panel->width(), 231);
        QCOMPARE(form_main->SpeedButton1->toolTip(), QString::fromUtf8("Открыть окно миниатюр (Клавиша \"Пробел\")"));
        QCOMPARE(form_main->bbb_rotate_r->toolTip(), QString::fromUtf8("Повернуть вправо (F6)"));
        QCOMPARE(form_main->bbb_rotate_l->toolTip(), QString::fromUtf8("Повернуть влево (F5)"));
        QCOMPARE(form_main->bbb_rotate180->toolTip(), QString::fromUtf8("Перевернуть (F7)"));
        QCOMPARE(form_main->bbb_delete->toolTip(), QString::fromUtf8("Удалить (DEL)"));
        // Only the key name is checked in this tooltip, not its full text.
        QVERIFY(form_main->bbb_set_comment->toolTip().contains("Insert"));
    }

    // Each row gives a spin edit's minimum, maximum and starting value.
    void spin_ranges_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("value");
        QTest::newRow("mm_x") << "mm_x" << 0 << 50 << 3;
        QTest::newRow("mm_y") << "mm_y" << 0 << 50 << 3;
        QTest::newRow("font_size_ed") << "font_size_ed" << 22 << 99 << 42;
        QTest::newRow("mm_border") << "mm_border" << 1 << 4 << 2;
    }
    // Out-of-range values are clamped to the ends, and one step moves the value by exactly one.
    // For mm_border, 5 becomes 4, 0 becomes 1, and a step from 1 gives 2.
    void spin_ranges()
    {
        QFETCH(QString, name);
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, value);
        auto* s = form_main->findChild<QSpinBox*>(name);
        QVERIFY(s);
        QCOMPARE(s->value(), value);
        // The spin box's inner line edit is read-only, so values change only by steps, not by
        // typing.
        QVERIFY(s->findChild<QLineEdit*>()->isReadOnly());
        s->setValue(max + 1);
        QCOMPARE(s->value(), max);
        s->setValue(min - 1);
        QCOMPARE(s->value(), min);
        s->stepBy(1);
        QCOMPARE(s->value(), min + 1);
    }

    // Page Up and Page Down belong to the photos, never to a focused spin edit.
    void spin_edits_ignore_page_keys()
    {
        // The window is shown and exposed first, because setFocus and key clicks need a visible
        // widget to reach.
        form_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_main));
        for (QSpinBox* s : {form_main->mm_x, form_main->font_size_ed}) {
            s->setFocus();
            const int before = s->value();
            // Neither page key may move the value.
            QTest::keyClick(s, Qt::Key_PageUp);
            QTest::keyClick(s, Qt::Key_PageDown);
            QCOMPARE(s->value(), before);
            // Up still steps by one, so only the page keys are kept from the edit; font_size_ed
            // goes from 42 to 43.
            QTest::keyClick(s, Qt::Key_Up);
            QCOMPARE(s->value(), before + 1);
        }
    }

    // on_click fires when the user changes the orientation and when setItemIndex is called. It
    // does not fire on a click on the button that is already chosen.
    void clicking_the_chosen_orientation_runs_nothing()
    {
        int runs = 0;
        auto* group = form_main->h_or_v;
        // The group's own handler is saved so it can be put back; the replacement captures runs by
        // reference.
        const auto previous = group->on_click;
        group->on_click = [&] { ++runs; };
        form_main->show();
        // h_or_v must hold exactly two radio buttons.
        const auto buttons = group->findChildren<QRadioButton*>();
        QCOMPARE(buttons.size(), 2);
        QTest::mouseClick(buttons[0], Qt::LeftButton); // already chosen
        QCOMPARE(runs, 0);
        QTest::mouseClick(buttons[1], Qt::LeftButton);
        QCOMPARE(runs, 1);
        group->setItemIndex(0); // the program choosing counts as a click
        QCOMPARE(runs, 2);
        group->on_click = previous;
    }

    // Checking format 3 releases format 1, so the four format buttons act as one exclusive set. A
    // second click on the pressed button leaves it pressed.
    void format_buttons_are_one_group()
    {
        form_main->maket_3_check->click();
        QVERIFY(form_main->maket_3_check->isChecked());
        QVERIFY(!form_main->maket_1_check->isChecked());
        form_main->maket_3_check->click(); // pressing the down button keeps it down
        QVERIFY(form_main->maket_3_check->isChecked());
    }

    // Each swatch opens the colour dialog on the last colour confirmed in any swatch, starting
    // from black, not on the swatch's own colour. A cancel changes neither the swatch nor that
    // remembered colour.
    void colour_dialog_remembers_last_confirmed()
    {
        QList<QColor> opened_on;
        // These are scripted answers in call order: a colour means confirmed, and nullopt means
        // cancelled.
        QList<std::optional<QColor>> answers{QColor(Qt::red), std::nullopt, QColor(Qt::blue)};
        // choose_color receives the starting colour, writes the chosen one into its second
        // argument, and returns whether the user confirmed.
        dialogs().choose_color = [&](const QColor& initial, QColor& chosen) {
            opened_on << initial;
            const auto a = answers.takeFirst();
            if (!a)
                return false;
            chosen = *a;
            return true;
        };
        form_main->color_fontMouseUp();   // red confirmed for the text
        form_main->color_borderMouseUp(); // opens on red, cancelled
        form_main->color_borderMouseUp(); // opens on red, blue confirmed
        // Traced through: the text swatch is yellow, yet the first dialog opens on black. Red then
        // carries over to both outline openings, because the cancel in between did not replace it.
        QCOMPARE(opened_on, (QList<QColor>{Qt::black, Qt::red, Qt::red}));
        QCOMPARE(form_main->color_font->color(), QColor(Qt::red));
        QCOMPARE(form_main->color_border->color(), QColor(Qt::blue));
    }

    // A right-button click on the swatch, delivered as real mouse events, opens the dialog once.
    void swatch_reacts_to_mouse_release()
    {
        int asked = 0;
        dialogs().choose_color = [&](const QColor&, QColor&) {
            ++asked;
            return false;
        };
        form_main->show();
        QTest::mouseClick(form_main->color_border, Qt::RightButton);
        QCOMPARE(asked, 1);
        QCOMPARE(form_main->color_border->color(), QColor(Qt::black)); // cancelled: unchanged
    }

    // Ticking the outline box also ticks the comment box. Unticking the outline leaves the comment
    // box as it was.
    void outline_box_ticks_comment_box()
    {
        form_main->show();
        QTest::mouseClick(form_main->if_border, Qt::LeftButton);
        QVERIFY(form_main->if_border->isChecked());
        QVERIFY(form_main->if_comment->isChecked());
        QTest::mouseClick(form_main->if_border, Qt::LeftButton);
        QVERIFY(!form_main->if_border->isChecked());
        QVERIFY(form_main->if_comment->isChecked());
    }

    void resize_without_photos_changes_nothing()
    {
        form_main->show();
        form_main->resize(900, 700);
        // processEvents lets any work posted by the resize run before the checks.
        QCoreApplication::processEvents();
        // With no photos, a resize must add no pages and must keep info_panel showing.
        QCOMPARE(form_main->page_count(), 0);
        QVERIFY(form_main->info_panel->isVisible());
    }

    void delete_menu_opens_with_two_items()
    {
        form_main->show();
        // The handler must return while the menu is still on screen, so the menu is not shown
        // through a blocking loop.
        form_main->SpeedButton3Click();
        QVERIFY(form_main->ClearPopupMenu->isVisible());
        const auto actions = form_main->ClearPopupMenu->actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions[0]->text(), QString::fromUtf8("Удалить все фотографии"));
        QCOMPARE(actions[1]->text(), QString::fromUtf8("Удалить все обработанные фотографии"));
        // The popup is hidden again so it is not left open when cleanup destroys the forms.
        form_main->ClearPopupMenu->hide();
    }

    void thumbnail_button_opens_board_modally()
    {
        QWidget* shown = nullptr;
        // Here show_modal only records the widget it was asked to show.
        dialogs().show_modal = [&](QWidget* w) { shown = w; };
        form_main->SpeedButton1->click();
        // The button must pass exactly form_thumb to the hook.
        QCOMPARE(shown, static_cast<QWidget*>(form_thumb));
    }
};

// QTEST_MAIN builds a full QApplication, which these widget tests need. The moc include is
// required because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
