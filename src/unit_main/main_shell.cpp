// The main window's shell: controls, layout, start values and the handlers of its own.
#include "background.h"
#include "command_icons.h"
#include "controls.h"
#include "formats.h"
#include "dialogs.h"
#include "format_pictures.h"
#include "image_view.h"
#include "memory_probe.h"
#include "photo_order.h"
#include "photo.h"
#include "photo_page.h"
#include "photo_tabs.h"
#include "prefetch_plan.h"
#include "run_progress.h"
#include "unit_main.h"
#include "order.h"
#include "program_files.h"
#include "unit_thumb.h"
#include "wrap_check_box.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QSignalBlocker>
#include <QPainter>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// Global pointer to the main window; the destructor clears it only when it still points to this
// window, and OpenImageDialogState::Execute checks it for null before use.
Tform_main* form_main = nullptr;
// Text shown by info_panel while it covers the photo pages.
const QString Tform_main::drop_hint = QStringLiteral("Перетащите фотографии на это окно");

namespace {
// Opened by Label8Click; the label itself shows maker_text.
const QString maker_url = QStringLiteral("https://www.vesmark.ru");
const QString maker_text = QStringLiteral("www.vesmark.ru");

// Sets the object name and returns the same pointer, so a widget can be created, named and
// assigned in one expression.
template <class T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Works on a copy of the widget's font, so the widget stays unchanged until the caller applies the
// result.
QFont bold_font(QWidget* w)
{
    QFont f = w->font();
    f.setBold(true);
    return f;
}

// The side panels are 231 px wide, their groups stacked top to bottom.
QVBoxLayout* side_panel_layout(QWidget* panel)
{
    // With the 4 px side margins below, 231 − 8 = 223 px are left for content; the 203 px command
    // buttons fit inside that.
    panel->setFixedWidth(231);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(4, 0, 4, 0);
    return v;
}

QGroupBox* bold_group(const QString& title, const char* name)
{
    // The group is created with its default font; bold_titles later makes the title bold.
    return named(new QGroupBox(title), name);
}

// Group titles are bold, their contents keep the regular face unless they set their own.
void bold_titles(QWidget* panel)
{
    // The regular face comes from the panel, so every group on one panel gets the same base font.
    QFont regular = panel->font();
    regular.setBold(false); // resolved, so the bold group font does not reach the contents
    // Children are handled before the group's own font is set. Once a child holds an explicit
    // font, the group's bold font no longer propagates to it.
    for (auto* g : panel->findChildren<QGroupBox*>()) {
        // Widgets that already set their own font keep it. The counter labels and the bold, italic
        // and underline style buttons keep their bold faces this way.
        for (auto* w : g->findChildren<QWidget*>())
            if (!w->testAttribute(Qt::WA_SetFont))
                w->setFont(regular);
        // The bold face is built from the regular one, so titles differ from their contents only
        // in weight.
        QFont bold = regular;
        bold.setBold(true);
        g->setFont(bold);
    }
}

QSpinBox* spin_edit(const char* name, int min, int max, int value)
{
    // Each spin edit takes its range and start value from the caller, for example 0–50 starting at
    // 3 for the margins.
    auto* s = named(new StepSpinBox(min, max, value), name);
    s->setFixedWidth(40);
    return s;
}

QToolButton* command_button(const char* name, const QString& text, const QIcon& icon)
{
    // The large panel command: icon beside bold text, fixed at 203×42 px.
    auto* b = named(new QToolButton, name);
    b->setText(text);
    b->setIcon(icon);
    b->setIconSize({22, 22});
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setFixedSize(203, 42);
    b->setFont(bold_font(b));
    return b;
}

QToolButton* action_button(const char* name, const QString& hint, const QIcon& icon)
{
    // The small icon-only action: the hint goes to the tooltip because the button shows no text.
    auto* b = named(new QToolButton, name);
    b->setIcon(icon);
    b->setIconSize({22, 22});
    b->setToolTip(hint);
    b->setFixedSize(36, 32);
    b->setAutoRaise(true);
    return b;
}

// The keys FormKeyDown acts on.
bool in_keyboard_map(int key)
{
    // Keys listed here are swallowed by eventFilter after FormKeyDown has seen them. Any other key
    // still reaches the focused control.
    switch (key) {
    case Qt::Key_Space: case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_End: case Qt::Key_Home: case Qt::Key_Delete: case Qt::Key_F5: case Qt::Key_F6: case Qt::Key_F7:
    case Qt::Key_Insert: case Qt::Key_Plus: case Qt::Key_Equal: case Qt::Key_Minus: case Qt::Key_F:
        return true;
    default:
        return false;
    }
}

QLabel* counter_label(const char* name)
{
    // Counters start at "0" and are centred in at least 24 px, so a change of digit count does not
    // shift the layout.
    auto* l = named(new QLabel(QStringLiteral("0")), name);
    l->setAlignment(Qt::AlignCenter);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setMinimumWidth(24);
    return l;
}
} // namespace

bool OpenImageDialogState::Execute()
{
    // The dialog works on a copy, so a cancelled dialog leaves FileName as it was.
    QString path = FileName;
    if (!dialogs().open_image(title, path))
        return false;
    FileName = path;
    // form_main can be null before the window is assigned or after it is destroyed; the kept
    // settings then are not saved here.
    if (form_main)
        form_main->save_kept_settings();
    return true;
}

Tform_main::Tform_main(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("form_main"));
    setWindowTitle(QStringLiteral("Vesmark 2.7 - исходные фото"));
    // check_memory goes through this probe and returns 0 when no probe is set.
    memory_probe = [] { return process_memory_bytes(); };
    program_folder = find_program_folder(QCoreApplication::applicationDirPath());
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/vesmark.svg"))); // every window and the taskbar
    // The order exists before build_ui, because the widget handlers connected there call order_.
    order_ = new Order(this);
    build_ui();
    // Runs only after build_ui, when both the order and every widget it may touch exist.
    wire_order();
    QMainWindow::resize(1101, 739); // restored size; shown maximised
    // FormCreate installs the application-wide key filter only after the whole interface is built.
    FormCreate();
    watch_window_settings();
}

Tform_main::~Tform_main()
{
    delete run_; // an export under way stops; its callbacks never run
    save_kept_settings(); // the dialogs' last folders change without a signal
    if (kept_file_)
        kept_file_->sync();
    // Undoes the install made in FormCreate, so no more key events reach eventFilter while the
    // window is being torn down.
    qApp->removeEventFilter(this);
    // Another window may have taken the global pointer; only this window's own entry is cleared.
    if (form_main == this)
        form_main = nullptr;
}

void Tform_main::build_ui()
{
    auto* central = new QWidget;
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 6, 0, 6); // empty strips along the top and the bottom
    outer->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    outer->addLayout(row);

    left_panel = named(build_left_panel(), "left_panel");
    tool_panel = named(build_right_panel(), "tool_panel");

    // Photo area: the pages, with the information panel in front of them.
    auto* area = new QWidget;
    // SPages and info_panel share grid cell (0,0). raise() below keeps the panel on top until
    // something hides it.
    auto* stack = new QGridLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new PhotoTabs;
    SPages = named(tabs, "SPages");
    // Changes to the photo set feed the same journal_changed slot as image and page changes in
    // wire_page_view.
    connect(tabs, &PhotoTabs::set_changed, this, &Tform_main::journal_changed);
    SPages->setTabPosition(QTabWidget::South);
    SPages->setDocumentMode(true);
    SPages->setUsesScrollButtons(true);
    SPages->setStyleSheet(QStringLiteral("QTabBar::tab { height: 24px; font-weight: bold; }"));
    // The icon size is taller than wide, suiting portrait tab icons.
    SPages->setIconSize({15, 21});
    info_panel = named(new QLabel(drop_hint), "info_panel");
    info_panel->setAlignment(Qt::AlignCenter);
    info_panel->setWordWrap(true);
    info_panel->setAutoFillBackground(true);
    QFont f = info_panel->font();
    f.setPixelSize(16);
    info_panel->setFont(f);
    stack->addWidget(SPages, 0, 0);
    // The second widget placed in the same cell overlaps SPages instead of taking a new row.
    stack->addWidget(info_panel, 0, 0);
    info_panel->raise();

    row->addWidget(left_panel);
    row->addWidget(area, 1);
    row->addWidget(tool_panel);
    setCentralWidget(central);

    StatusBar1 = named(new QLabel, "StatusBar1");
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->addPermanentWidget(StatusBar1, 1);
    run_progress = new RunProgress(this);
    statusBar()->addPermanentWidget(run_progress);
    statusBar()->setSizeGripEnabled(false);

    ClearPopupMenu = named(new QMenu(this), "ClearPopupMenu");
    // The two actions are the entries of the menu that SpeedButton3Click pops up at the cursor.
    N1 = ClearPopupMenu->addAction(command_icon(Command::DeleteAll),
                                   QStringLiteral("Удалить все фотографии"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = ClearPopupMenu->addAction(command_icon(Command::DeleteProcessed),
                                   QStringLiteral("Удалить все обработанные фотографии"));
    N2->setObjectName(QStringLiteral("N2"));
    connect(N1, &QAction::triggered, this, [this] { DEL_ALLClick(); });
    connect(N2, &QAction::triggered, this, [this] { DEL_READYClick(); });

    OpenImageDialog.title = QStringLiteral("Выберите подготовленный для печати макет");

    // The order's current photo is the page shown, whoever changed it.
    connect(SPages, &QTabWidget::currentChanged, this, [this](int index) {
        // Pages whose id is 0 leave the order's current photo unchanged.
        if (PhotoPage* p = page(index); p && p->id() != 0)
            order_->set_current(p->id());
    });
    connect(SPages, &QTabWidget::currentChanged, this, [this](int) {
        // set_current_page raises changing_page_ around its own index change, so SPagesChange runs
        // only for changes it did not make.
        if (!changing_page_)
            SPagesChange();
    });
    build_desk();
    // The previews the operator goes to next are decoded on the worker meanwhile, so the next
    // photo shows at once (crop, then on to the next), however fast the keys come.
    connect(SPages, &QTabWidget::currentChanged, this, [this, previous = -1](int index) mutable {
        // While dropping_ is set, or when the index is −1 because no tab remains, nothing is
        // prefetched and previous keeps the last handled page.
        if (dropping_ || index < 0)
            return;
        // With auto-advance the crop moves on to the next unprocessed photo, wherever it is.
        const int after = next_photo->isChecked() && page_count() > 1
                              ? find_next_unprocessed(page_codes(), (index + 1) % page_count())
                              : -1;
        photo_cache::drop_prefetches(); // meant for where the operator was
        // The plan is a list of page indexes built from the new page, the last page, the page
        // count and the auto-advance target (−1 when unused).
        const QList<int> plan = prefetch_plan(index, previous, page_count(), after);
        for (int i : plan)
            if (PhotoPage* p = page(i); p && p->view()->photo())
                p->view()->photo()->prefetch();
        // A detection costs far more than a decode: only for where the operator goes next.
        find_faces_ahead(plan.mid(0, 2));
        previous = index;
    });
}

QWidget* Tform_main::build_left_panel()
{
    auto* panel = new QWidget;
    auto* v = side_panel_layout(panel);

    GroupBox1 = bold_group(QStringLiteral(" Тип макета печати: "), "GroupBox1");
    auto* grid = new QGridLayout(GroupBox1);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    // Exclusive, so checking one format button unchecks the other three.
    maket_group = new QButtonGroup(this);
    maket_group->setExclusive(true);
    QToolButton** buttons[] = {&maket_1_check, &maket_2_check, &maket_3_check, &maket_4_check};
    OutlineFrame** frames[] = {&frame1, &frame2, &frame3, &frame4};
    const char* button_names[] = {"maket_1_check", "maket_2_check", "maket_3_check", "maket_4_check"};
    const char* frame_names[] = {"frame1", "frame2", "frame3", "frame4"};
    // Four cells in a 2×2 grid: row i / 2, column i % 2. For example, i = 2 lands in row 1, column
    // 0.
    for (int i = 0; i < 4; ++i) {
        auto* cell = new QWidget;
        cell->setFixedSize(98, 135);
        // The outline is created hidden at the cell's corner; the button is inset 2 px on each
        // side, so 98×135 leaves 94×131 for it.
        auto* frame = named(new OutlineFrame(cell), frame_names[i]);
        frame->move(0, 0);
        frame->hide();
        auto* b = named(new QToolButton(cell), button_names[i]);
        b->setGeometry(2, 2, 94, 131);
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // Buttons are numbered 1–4 (i + 1): the same numbers pick the picture and caption and
        // serve as the button-group ids.
        b->setIcon(QIcon(format_button_picture(i + 1)));
        b->setIconSize({60, 80});
        b->setText(format_button_caption(i + 1, 0));
        maket_group->addButton(b, i + 1);
        frame->raise(); // the outline stays visible over the flat button
        *buttons[i] = b;
        *frames[i] = frame;
        grid->addWidget(cell, i / 2, i % 2);
    }
    // setChecked does not emit idClicked, so maket_button_click is not called for this starting
    // state.
    maket_1_check->setChecked(true);
    // The id is ignored: maket_button_click reads the group's state itself.
    connect(maket_group, &QButtonGroup::idClicked, this, [this](int) { maket_button_click(); });
    v->addWidget(GroupBox1);

    next_photo = named(new WrapCheckBox(
                           QStringLiteral("Переходить к следующей необработанной фотографии после обработки текущей")),
                       "next_photo");
    v->addWidget(next_photo);

    h_or_v = named(new RadioGroup(QStringLiteral(" Область выделения: "),
                                  {QStringLiteral("горизонтальная"), QStringLiteral("вертикальная")}),
                   "h_or_v");
    h_or_v->setItemIndex(0);
    // RadioGroup reports clicks through this callback rather than a signal.
    h_or_v->on_click = [this] { h_or_vClick(); };
    v->addWidget(h_or_v);

    auto_frame = named(new WrapCheckBox(QStringLiteral("Ставить рамку автоматически (по лицам)")), "auto_frame");
    auto_frame->setToolTip(QStringLiteral("На каждой фотографии сразу появляется самая большая рамка выбранного "
                                          "формата, найденные лица остаются внутри. Подтвердите Enter или "
                                          "двойным щелчком, при необходимости подвиньте рамку."));
    // clicked fires only on the operator's toggle, not on setChecked, so setting the box in code
    // does not ask for a frame.
    connect(auto_frame, &QCheckBox::clicked, this, [this] { ask_for_frame(); });
    v->addWidget(auto_frame);
    auto_orientation = named(new WrapCheckBox(QStringLiteral("Ориентация рамки по фотографии")), "auto_orientation");
    auto_orientation->setToolTip(QStringLiteral("Вертикальная рамка для вертикальных фотографий, горизонтальная — "
                                                "для горизонтальных"));
    // The selection aspect is recomputed when the operator toggles orientation by photo.
    connect(auto_orientation, &QCheckBox::clicked, this, [this] { set_selection_aspect_and_res(); });
    v->addWidget(auto_orientation);
    crop_all = command_button("crop_all", QStringLiteral("Обрезать все"), command_icon(Command::CropAll));
    crop_all->setToolTip(QStringLiteral("Автоматически обрезать в текущий формат все ещё не обработанные "
                                        "фотографии (отмена — Ctrl+Z на фотографии, остановка — Esc)"));
    connect(crop_all, &QToolButton::clicked, this, [this] { crop_allClick(); });
    v->addWidget(crop_all, 0, Qt::AlignHCenter);
    fit_all = command_button("fit_all", QStringLiteral("Все целиком"), command_icon(Command::Fit));
    fit_all->setToolTip(QStringLiteral("Все ещё не обработанные фотографии напечатать целиком, без обрезки: "
                                       "в текущем формате, с белыми полями (отмена — Ctrl+Z на фотографии, "
                                       "остановка — Esc)"));
    connect(fit_all, &QToolButton::clicked, this, [this] { fit_allClick(); });
    v->addWidget(fit_all, 0, Qt::AlignHCenter);

    add_photos = command_button("add_photos", QStringLiteral("Добавить фото..."), command_icon(Command::AddPhotos));
    add_photos->setToolTip(QStringLiteral("Выбрать файлы фотографий для заказа (Ctrl+O). Можно также "
                                          "перетащить файлы или папки мышью"));
    connect(add_photos, &QToolButton::clicked, this, [this] { add_photosClick(); });
    v->addWidget(add_photos, 0, Qt::AlignHCenter);

    SpeedButton1 = command_button("SpeedButton1", QStringLiteral("Окно миниатюр"),
                                  command_icon(Command::Thumbnails));
    SpeedButton1->setToolTip(QStringLiteral("Открыть окно миниатюр (Клавиша \"Пробел\")"));
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    v->addWidget(SpeedButton1, 0, Qt::AlignHCenter);
    v->addStretch(1);
    bold_titles(panel);
    return panel;
}

QWidget* Tform_main::build_right_panel()
{
    auto* panel = new QWidget;
    auto* v = side_panel_layout(panel);

    GroupBox3 = bold_group(QStringLiteral(" Расход бумаги: "), "GroupBox3");
    auto* g3 = new QGridLayout(GroupBox3);
    g3->setContentsMargins(6, 4, 6, 4);
    g3->setVerticalSpacing(2);
    StaticText1 = named(new QLabel(QStringLiteral("Требуется листов: ")), "StaticText1");
    paper_total = counter_label("paper_total");
    // Rows 1–3 of the format table give the captions of the three free-space counters.
    StaticText3 = named(new QLabel(format_row(1)->free_label), "StaticText3");
    free_maket_1 = counter_label("free_maket_1");
    StaticText5 = named(new QLabel(format_row(2)->free_label), "StaticText5");
    free_maket_2 = counter_label("free_maket_2");
    StaticText6 = named(new QLabel(format_row(3)->free_label), "StaticText6");
    free_maket_3 = counter_label("free_maket_3");
    // Four label/counter pairs, one per row: the sheet total, then the three formats.
    QLabel* rows[][2] = {{StaticText1, paper_total},
                         {StaticText3, free_maket_1},
                         {StaticText5, free_maket_2},
                         {StaticText6, free_maket_3}};
    for (int r = 0; r < 4; ++r) {
        g3->addWidget(rows[r][0], r, 0);
        g3->addWidget(rows[r][1], r, 1);
    }
    // The order at a glance before composing: prints (copies counted) and sheets per format.
    order_summary_label = named(new QLabel, "order_summary_label");
    order_summary_label->setWordWrap(false); // a line a format: wrapping would hide the height from the layout
    order_summary_label->setStyleSheet(QStringLiteral("color: #404040;"));
    v->addWidget(GroupBox3);
    order_summary_label->setContentsMargins(8, 0, 4, 4);
    v->addWidget(order_summary_label);
    order_summary_label->hide(); // shown with the first photo

    GroupBox2 = bold_group(QStringLiteral(" Действия с текущим фото: "), "GroupBox2");
    auto* g2 = new QHBoxLayout(GroupBox2);
    g2->setContentsMargins(4, 4, 4, 4);
    g2->setSpacing(2);
    bbb_rotate_r = action_button("bbb_rotate_r", QStringLiteral("Повернуть вправо (F6)"),
                                 command_icon(Command::RotateRight));
    bbb_rotate_l = action_button("bbb_rotate_l", QStringLiteral("Повернуть влево (F5)"),
                                 command_icon(Command::RotateLeft));
    bbb_rotate180 = action_button("bbb_rotate180", QStringLiteral("Перевернуть (F7)"),
                                  command_icon(Command::HalfTurn));
    bbb_set_comment = action_button("bbb_set_comment",
                                    QStringLiteral("Изменить комментарий к текущему фото (Insert)"),
                                    command_icon(Command::Comment));
    bbb_delete = action_button("bbb_delete", QStringLiteral("Удалить (DEL)"),
                               command_icon(Command::Delete));
    bbb_fit = action_button("bbb_fit",
                            QStringLiteral("Напечатать фото целиком, без обрезки: с белыми полями в текущем "
                                           "формате (F; отмена — Ctrl+Z)"),
                            command_icon(Command::Fit));
    // Layout order differs from creation order: fit comes before delete.
    for (auto* b : {bbb_rotate_r, bbb_rotate_l, bbb_rotate180, bbb_set_comment, bbb_fit, bbb_delete})
        g2->addWidget(b);
    connect(bbb_rotate_r, &QToolButton::clicked, this, [this] { bbb_rotate_rClick(); });
    connect(bbb_rotate_l, &QToolButton::clicked, this, [this] { bbb_rotate_lClick(); });
    connect(bbb_rotate180, &QToolButton::clicked, this, [this] { bbb_rotate180Click(); });
    connect(bbb_set_comment, &QToolButton::clicked, this, [this] { bbb_set_commentClick(); });
    connect(bbb_delete, &QToolButton::clicked, this, [this] { bbb_deleteClick(); });
    connect(bbb_fit, &QToolButton::clicked, this, [this] { fit_photo(); });
    v->addWidget(GroupBox2);

    GroupBox4 = bold_group(QStringLiteral(" Даты / комментарии: "), "GroupBox4");
    auto* g4 = new QGridLayout(GroupBox4);
    g4->setContentsMargins(4, 4, 4, 4);
    if_comment = named(new QCheckBox(QStringLiteral("Поставить даты / комментарии")), "if_comment");
    Label3 = named(new QLabel(QStringLiteral("Отступы от края до комментария:")), "Label3");
    Label1 = named(new QLabel(QStringLiteral("Слева, мм:")), "Label1");
    mm_x = spin_edit("mm_x", 0, 50, 3);
    Label2 = named(new QLabel(QStringLiteral("Снизу, мм:")), "Label2");
    mm_y = spin_edit("mm_y", 0, 50, 3);
    Label4 = named(new QLabel(QStringLiteral("Размер шрифта:")), "Label4");
    // Font size starts at 42 within 22–99; the margins start at 3 within 0–50.
    font_size_ed = spin_edit("font_size_ed", 22, 99, 42);
    // Every style button is bold; italic and underline are added where the button stands for that
    // style, so each previews its own effect.
    auto style_button = [](const char* name, const QString& text, bool italic, bool underline) {
        auto* b = named(new QToolButton, name);
        b->setText(text);
        b->setCheckable(true);
        b->setFixedSize(23, 22);
        QFont f = b->font();
        f.setBold(true);
        f.setItalic(italic);
        f.setUnderline(underline);
        b->setFont(f);
        return b;
    };
    if_bold = style_button("if_bold", QStringLiteral("Ж"), false, false);
    if_italic = style_button("if_italic", QStringLiteral("К"), true, false);
    if_underline = style_button("if_underline", QStringLiteral("Ч"), false, true);
    Label5 = named(new QLabel(QStringLiteral("Шрифт:")), "Label5");
    // Defaults: yellow text with a black border colour.
    color_font = named(new ColorSwatch(Qt::yellow), "color_font");
    Label6 = named(new QLabel(QStringLiteral("Окантовка:")), "Label6");
    color_border = named(new ColorSwatch(Qt::black), "color_border");
    color_font->on_mouse_up = [this] { color_fontMouseUp(); };
    color_border->on_mouse_up = [this] { color_borderMouseUp(); };
    if_border = named(new QCheckBox(QStringLiteral("Текст с окантовкой")), "if_border");
    connect(if_border, &QCheckBox::clicked, this, [this] { if_borderClick(); });
    // Border width ranges 1–4 and starts at 2.
    mm_border = spin_edit("mm_border", 1, 4, 2);
    Label7 = named(new QLabel(QStringLiteral("Размер окантовки, в 1/10 мм:")), "Label7");

    auto* g4v = new QVBoxLayout;
    g4v->setSpacing(4);
    g4->addLayout(g4v, 0, 0);
    // Each row ends in a stretch, so its widgets pack to the left. Spacing defaults to 4 and is
    // tighter for the font-style row.
    auto hrow = [g4v](std::initializer_list<QWidget*> widgets, int spacing = 4) {
        auto* h = new QHBoxLayout;
        h->setSpacing(spacing);
        for (QWidget* w : widgets)
            h->addWidget(w);
        h->addStretch(1);
        g4v->addLayout(h);
    };
    g4v->addWidget(if_comment);
    Label3->setWordWrap(true);
    g4v->addWidget(Label3);
    // Each margin's label stands over its spin edit, the two side by side.
    auto* margins = new QGridLayout;
    margins->setHorizontalSpacing(12);
    margins->setVerticalSpacing(1);
    margins->addWidget(Label1, 0, 0);
    margins->addWidget(mm_x, 1, 0);
    margins->addWidget(Label2, 0, 1);
    margins->addWidget(mm_y, 1, 1);
    // The empty stretching third column keeps both margin columns packed to the left.
    margins->setColumnStretch(2, 1);
    g4v->addLayout(margins);
    hrow({Label4, font_size_ed, if_bold, if_italic, if_underline}, 1);
    hrow({Label5, color_font, Label6, color_border}, 6);
    hrow({if_border, mm_border});
    Label7->setWordWrap(true);
    g4v->addWidget(Label7);
    v->addWidget(GroupBox4);

    current_only = named(
        new WrapCheckBox(
            QStringLiteral("Выполнить компоновку только фотографий, подготовленных для текущего макета")),
        "current_only");
    v->addWidget(current_only);

    SpeedButton5 = command_button("SpeedButton5", QStringLiteral("Выполнить компоновку"),
                                  command_icon(Command::Compose));
    SpeedButton7 = command_button("SpeedButton7", QStringLiteral("Сохранить фотографии"),
                                  command_icon(Command::ExportPhotos));
    SpeedButton3 = command_button("SpeedButton3", QStringLiteral("Удалить фотографии..."),
                                  command_icon(Command::DeletePhotos));
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { SpeedButton5Click(); });
    connect(SpeedButton7, &QToolButton::clicked, this, [this] { start_export(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    v->addWidget(SpeedButton5, 0, Qt::AlignHCenter);
    v->addWidget(SpeedButton7, 0, Qt::AlignHCenter);
    v->addWidget(SpeedButton3, 0, Qt::AlignHCenter);
    v->addStretch(1);

    Label8 = named(new QLabel(maker_text), "Label8");
    Label8->setAlignment(Qt::AlignCenter);
    Label8->setCursor(Qt::PointingHandCursor);
    QFont lf = Label8->font();
    lf.setItalic(true);
    lf.setUnderline(true);
    Label8->setFont(lf);
    Label8->setStyleSheet(QStringLiteral("color: #1a4fa0;"));
    // Lets eventFilter catch the mouse release on the label and open the link.
    Label8->installEventFilter(this);
    v->addWidget(Label8);
    // Runs after every group and child is in place, since it only reaches widgets that exist at
    // that moment.
    bold_titles(panel);
    return panel;
}

void Tform_main::FormCreate()
{
    setAcceptDrops(true);
    stop_flag = false;
    memory_limit = 1400;
    qApp->installEventFilter(this); // sees every key before the focused control
}

void Tform_main::FormResize()
{
    // Only the current page is refitted; other pages are not fitted here.
    if (ImageView* v = current_view())
        v->Fit();
}

void Tform_main::resizeEvent(QResizeEvent* event)
{
    // The base class handles the resize first, so the view is fitted to the new geometry.
    QMainWindow::resizeEvent(event);
    FormResize();
}

namespace {
// One colour dialog for both swatches: it opens on the colour last confirmed in it.
void pick_swatch_colour(QColor& remembered, ColorSwatch* swatch)
{
    QColor chosen;
    // A cancelled dialog or an invalid colour leaves both the remembered colour and the swatch
    // unchanged.
    if (!dialogs().choose_color(remembered, chosen) || !chosen.isValid())
        return;
    remembered = chosen;
    swatch->set_color(chosen);
}
} // namespace

void Tform_main::color_fontMouseUp()
{
    // Both swatches pass the same remembered colour, so each opens on whatever was confirmed last
    // in either.
    pick_swatch_colour(ColorDialog1, color_font);
}

void Tform_main::color_borderMouseUp()
{
    pick_swatch_colour(ColorDialog1, color_border);
}

void Tform_main::if_borderClick()
{
    // Ticking the border also ticks the comments box. Unticking it leaves the comments box as it
    // is.
    if (if_border->isChecked())
        if_comment->setChecked(true);
}

void Tform_main::Label8Click()
{
    QDesktopServices::openUrl(QUrl(maker_url));
}

void Tform_main::SpeedButton1Click()
{
    // The thumbnail window is shown modally through the dialogs service.
    dialogs().show_modal(form_thumb);
}

void Tform_main::SpeedButton3Click()
{
    // The menu is non-blocking; its two actions call DEL_ALLClick or DEL_READYClick when
    // triggered.
    ClearPopupMenu->popup(QCursor::pos());
}

quint64 Tform_main::check_memory() const
{
    return memory_probe ? memory_probe() : 0;
}

bool Tform_main::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true stops the release here after the link opens.
    if (watched == Label8 && event->type() == QEvent::MouseButtonRelease) {
        Label8Click();
        return true;
    }
    // As an application filter this sees a key press at every widget it propagates to, from the
    // focused control up through its parents.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        // Handle each key once, at its first receiver in this window; it then goes on to it.
        const bool first_receiver = w == focus || (w == this && (!focus || focus->window() != this));
        // Keys whose first receiver is in another window, such as the thumbnail window, are left
        // alone.
        if (first_receiver && w->window() == this) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Undo is the one chord; the keyboard map itself goes by the key code alone.
            if (key->key() == Qt::Key_Z && (key->modifiers() & Qt::ControlModifier))
                undo_last_edit();
            // Ctrl+O is consumed here, so FormKeyDown never sees it.
            if (key->key() == Qt::Key_O && (key->modifiers() & Qt::ControlModifier)) {
                add_photosClick();
                return true;
            }
            // Every key that gets this far reaches FormKeyDown, including Ctrl+Z after the undo.
            FormKeyDown(key->key());
            // The map's keys act on the photos only: no focused control may turn them into a
            // click, a tick or a step.
            if (in_keyboard_map(key->key()))
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Tform_main::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry URLs are accepted; anything else shows as not droppable.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void Tform_main::dropEvent(QDropEvent* event)
{
    QStringList paths;
    // Non-local URLs are dropped silently; only local file paths go on.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    // The drop is accepted even when no local path remains, in which case nothing starts.
    event->acceptProposedAction();
    if (!paths.isEmpty())
        start_drop(paths); // photos come in while the operator works

}

// --- photo set access ---

int Tform_main::page_count() const
{
    return SPages->count();
}

PhotoPage* Tform_main::page(int index) const
{
    // Gives null for an index out of range or a tab that is not a PhotoPage.
    return qobject_cast<PhotoPage*>(SPages->widget(index));
}

PhotoPage* Tform_main::current_page() const
{
    return qobject_cast<PhotoPage*>(SPages->currentWidget());
}

int Tform_main::current_index() const
{
    return SPages->currentIndex();
}

ImageView* Tform_main::current_view() const
{
    PhotoPage* p = current_page();
    // Null when no PhotoPage is current, which callers such as FormResize check.
    return p ? p->view() : nullptr;
}

void Tform_main::set_current_page(int index)
{
    // currentChanged fires synchronously inside setCurrentIndex, so the SPagesChange slot sees the
    // flag raised and skips.
    changing_page_ = true;
    SPages->setCurrentIndex(index);
    changing_page_ = false;
}

QList<int> Tform_main::page_codes() const
{
    // The codes come from the order, not from the tabs.
    return order_->codes();
}

int Tform_main::processed_count() const
{
    int n = 0;
    // Counts order entries that report processed, one each, copies not weighted.
    for (const OrderEntry& p : order_->photos())
        n += p.processed() ? 1 : 0;
    return n;
}

void Tform_main::remove_page(int index)
{
    // Removal goes through the order by the page's id; an index without a PhotoPage does nothing.
    if (PhotoPage* removed = page(index))
        order_->discard(removed->id());
}

QString Tform_main::status_text() const
{
    return StatusBar1->text();
}

void Tform_main::set_status(const QString& text)
{
    StatusBar1->setText(text);
}

void Tform_main::wire_page_view(ImageView* view)
{
    // The view passes itself with the button, modifiers and position, so one handler serves every
    // page.
    connect(view, &ImageView::mouse_released, this,
            [this](ImageView* v, Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint p) { PageMouseUp(v, b, m, p); });
    // A double click crops the current photo, the same action as confirming a frame.
    connect(view, &ImageView::double_clicked, this, [this](ImageView*) { do_crop(); });
    connect(view, &ImageView::selection_changed, this, [this] { update_guide(); });
    connect(view, &ImageView::image_changed, this, &Tform_main::journal_changed);
    // Page-level changes are wired only when the view's parent is a PhotoPage.
    if (auto* page = qobject_cast<PhotoPage*>(view->parentWidget()))
        connect(page, &PhotoPage::changed, this, &Tform_main::journal_changed);
    view->setFocusPolicy(Qt::ClickFocus); // clicking the photo takes the keys from any control
}
