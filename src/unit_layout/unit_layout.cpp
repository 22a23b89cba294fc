// The sheets window: sheet list, delete, save, save all, print, load a ready sheet, close.
#include "unit_layout.h"

#include "dialogs.h"
#include "file_filters.h"
#include "image_view.h"
#include "print_sheet.h"
#include "unit_main.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

Tform_layout* form_layout = nullptr;

namespace {
const QString empty_text = QStringLiteral(
    "Ни одного макета не сформировано. Вы можете загрузить сформированный ранее макет, нажав кнопку "
    "\"Загрузить готовую компоновку\"");

ImageView* view_of(QWidget* page)
{
    return page ? page->findChild<ImageView*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QToolButton* bar_button(const char* name, const QString& text, const QIcon& icon)
{
    auto* b = new QToolButton;
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setIcon(icon);
    b->setIconSize({22, 22});
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setMinimumHeight(36);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    return b;
}

// Discards a sheet page with its view and picture.
void discard_page(QTabWidget* pages, int index)
{
    QWidget* page = pages->widget(index);
    pages->removeTab(index);
    delete page;
}
} // namespace

bool SaveImageDialogState::Execute()
{
    QString path = FileName;
    if (!dialogs().save_image(path))
        return false;
    FileName = path;
    return true;
}

Tform_layout::Tform_layout(QWidget* parent) : QDialog(parent)
{
    form_layout = this;
    setObjectName(QStringLiteral("form_layout"));
    setWindowTitle(QStringLiteral("Vesmark - макеты"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Sheet area: the pages, with the information panel in front of them when there are none.
    auto* area = new QWidget;
    auto* stack = new QGridLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    LPages = new QTabWidget;
    LPages->setObjectName(QStringLiteral("LPages"));
    LPages->setTabPosition(QTabWidget::South);
    LPages->setDocumentMode(true);
    LPages->setUsesScrollButtons(true);
    LPages->setIconSize({15, 21});
    LPages->setStyleSheet(QStringLiteral("QTabBar::tab { height: 32px; font-weight: bold; color: maroon; }"));
    info_panel = new QWidget;
    info_panel->setObjectName(QStringLiteral("info_panel"));
    info_panel->setAutoFillBackground(true);
    auto* info_layout = new QVBoxLayout(info_panel);
    info_layout->setContentsMargins(100, 100, 100, 100);
    Label1 = new QLabel(empty_text);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    QFont f = Label1->font();
    f.setPixelSize(16);
    Label1->setFont(f);
    info_layout->addWidget(Label1);
    stack->addWidget(LPages, 0, 0);
    stack->addWidget(info_panel, 0, 0);
    info_panel->raise();
    outer->addWidget(area, 1);

    Panel2 = new QWidget;
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* bar = new QHBoxLayout(Panel2);
    bar->setContentsMargins(6, 4, 6, 4);
    SpeedButton1 = bar_button("SpeedButton1", QStringLiteral("Удалить "), style()->standardIcon(QStyle::SP_TrashIcon));
    SpeedButton5 = bar_button("SpeedButton5", QStringLiteral("Загрузить готовую компоновку..."),
                              style()->standardIcon(QStyle::SP_DialogOpenButton));
    SpeedButton4 = bar_button("SpeedButton4", QStringLiteral("Печать..."),
                              style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    SpeedButton2 = bar_button("SpeedButton2", QStringLiteral("Сохранить..."),
                              style()->standardIcon(QStyle::SP_DialogSaveButton));
    SpeedButton3 = bar_button("SpeedButton3", QStringLiteral("Сохранить все..."),
                              style()->standardIcon(QStyle::SP_DriveFDIcon));
    bar->addWidget(SpeedButton1);
    bar->addWidget(SpeedButton5);
    bar->addStretch(1);
    bar->addWidget(SpeedButton4);
    bar->addWidget(SpeedButton2);
    bar->addWidget(SpeedButton3);
    outer->addWidget(Panel2);

    auto* status = new QStatusBar;
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);
    StatusBar1 = new QLabel;
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    status->addPermanentWidget(StatusBar1, 1);
    outer->addWidget(status);

    connect(LPages, &QTabWidget::currentChanged, this, [this](int) { LPagesChange(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { SpeedButton5Click(); });

    QDialog::resize(796, 644); // restored size; shown maximised
    setWindowState(windowState() | Qt::WindowMaximized);
}

Tform_layout::~Tform_layout()
{
    if (form_layout == this)
        form_layout = nullptr;
}

int Tform_layout::sheet_count() const
{
    return LPages->count();
}

ImageView* Tform_layout::sheet_view(int index) const
{
    return view_of(LPages->widget(index));
}

ImageView* Tform_layout::current_sheet_view() const
{
    return view_of(LPages->currentWidget());
}

ImageView* Tform_layout::add_sheet(const QString& caption, int icon)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new ImageView(page);
    view->set_selectable(false);
    layout->addWidget(view);
    const int index = LPages->addTab(page, QString(caption).replace('&', QLatin1String("&&")));
    if (icon >= 0 && icon < icons_.size())
        LPages->setTabIcon(index, QIcon(icons_[icon]));
    LPages->setCurrentIndex(index);
    return view;
}

void Tform_layout::info_refresh()
{
    info_panel->setVisible(sheet_count() == 0);
}

void Tform_layout::set_status(const QString& text)
{
    StatusBar1->setText(text);
    emit status_changed(text);
}

bool Tform_layout::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(e);
}

void Tform_layout::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormActivate();
}

void Tform_layout::FormActivate()
{
    if (ImageView* v = current_sheet_view())
        v->Fit();
    info_refresh();
}

void Tform_layout::LPagesChange()
{
    if (ImageView* v = current_sheet_view())
        v->Fit();
}

void Tform_layout::SpeedButton1Click()
{
    const int index = LPages->currentIndex();
    if (index >= 0) {
        try {
            discard_page(LPages, index);
        } catch (...) {
            // a failure while discarding a sheet is not the operator's concern
        }
        const int left = LPages->count();
        // The follower takes the deleted sheet's place; after the last tab the first is next.
        if (left > 0)
            LPages->setCurrentIndex(index < left ? index : 0);
    }
    info_refresh();
}

void Tform_layout::SpeedButton2Click()
{
    ImageView* view = current_sheet_view();
    if (!view || !SaveImageEnDialog1.Execute())
        return;
    // SaveToFile writes JPEG at quality 100 and never leaves a half-written file.
    if (!view->SaveToFile(SaveImageEnDialog1.FileName))
        dialogs().message(QStringLiteral("Не удалось сохранить файл ") + SaveImageEnDialog1.FileName +
                          QStringLiteral(": ") + view->last_error());
}

void Tform_layout::SpeedButton3Click()
{
    if (sheet_count() == 0 || !SaveImageEnDialog1.Execute())
        return;
    saving_ = true;
    Panel2->setEnabled(false);
    QCoreApplication::processEvents();
    const SeriesName name = split_file_name(SaveImageEnDialog1.FileName);
    const int n = sheet_count();
    int failed = 0;
    for (int i = 1; i <= n; ++i) {
        QCoreApplication::processEvents();
        set_status(QStringLiteral("Сохраняю... %1 из %2").arg(i).arg(n));
        const QString path = series_file_name(name.folder, name.base, QString(), unsigned(i), name.extension);
        ImageView* view = sheet_view(i - 1);
        if (!view || !view->SaveToFile(path)) {
            // The operator hears of the first failure with its reason; the status counts them all.
            if (failed == 0)
                dialogs().message(QStringLiteral("Не удалось сохранить файл %1:\n%2")
                                      .arg(QDir::toNativeSeparators(path),
                                           view ? view->last_error() : QStringLiteral("нет изображения")));
            ++failed;
        }
    }
    Panel2->setEnabled(true);
    saving_ = false;
    set_status(failed == 0 ? QStringLiteral("OK")
                                    : QStringLiteral("Не сохранено файлов: %1 из %2").arg(failed).arg(n));
}

void Tform_layout::SpeedButton4Click()
{
    ImageView* view = current_sheet_view();
    if (!view)
        return;
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!dialogs().choose_printer(*printer_))
        return;
    if (!print_sheet(*printer_, view->image(), view->meta().dpi_x, view->meta().dpi_y))
        dialogs().message(QStringLiteral("Не удалось напечатать макет ") + LPages->tabText(LPages->currentIndex()));
}

void Tform_layout::SpeedButton5Click()
{
    if (form_main)
        form_main->add_ready_layout();
    info_refresh();
}

void Tform_layout::FormClose()
{
    if (LPages->currentIndex() >= 0) {
        const QSignalBlocker quiet(LPages); // no refitting of sheets about to go
        for (int i = LPages->count() - 1; i >= 0; --i)
            discard_page(LPages, i);
    }
    if (form_main && form_main->page_count() == 0) {
        form_main->info_panel->setText(Tform_main::drop_hint);
        form_main->info_panel->show();
    }
}

void Tform_layout::closeEvent(QCloseEvent* e)
{
    if (saving_) {
        e->ignore();
        return;
    }
    // A shown dialog closes through reject(); a hidden one still discards its sheets.
    if (!isVisible())
        FormClose();
    QDialog::closeEvent(e);
}

void Tform_layout::keyPressEvent(QKeyEvent* event)
{
    // Closing discards every sheet; a stray Escape must not throw away a whole run.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tform_layout::reject()
{
    if (saving_)
        return;
    FormClose();
    QDialog::reject();
}
