// The sheets window: sheet list, delete, save, save all, print, load a ready sheet, close.
#include "unit_layout.h"
#include "print_range.h"

#include "background.h"
#include "command_icons.h"
#include "dialogs.h"
#include "file_filters.h"
#include "image_file.h"
#include "image_view.h"
#include "pdf_sheets.h"
#include "print_job.h"
#include "print_sheet.h"
#include "sheet_render.h"
#include "formats.h"
#include "run_progress.h"
#include "unit_main.h"

#include <QFile>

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

// A sheet page: its view, and, for a composed sheet, the plan its pixels are made from when
// they are needed; until then the view shows a small picture of it.
class SheetPage : public QWidget {
public:
    SheetPage() : view(new ImageView(this))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        view->set_selectable(false);
        layout->addWidget(view);
    }
    bool in_memory() const { return !recipe || full; }

    ImageView* view;
    std::shared_ptr<const SheetRecipe> recipe; // null: a picture loaded from a file
    bool full = false;     // the view holds the 300 dpi pixels of a planned sheet
    QList<quint64> photos; // order ids of the photos printed on it
};

namespace {
// Planned sheets held at full resolution at once: the one shown and one more (the last asked for).
constexpr int loaded_limit = 2;
// The small picture of a planned sheet: 100 dpi, plenty for a screen.
constexpr double preview_scale = 1.0 / 3;

// What a sheet's full pixels are made from, taken on this thread; made on any.
struct SheetSource {
    std::shared_ptr<const SheetRecipe> recipe;
    QImage image; // a picture's pixels, when there is no recipe
    ImageMeta meta;
};

SheetSource source_of(const SheetPage* page)
{
    if (!page)
        return {};
    if (!page->in_memory())
        return {page->recipe, {}, {}};
    return {nullptr, page->view->image(), page->view->meta()};
}

bool pixels_of(const SheetSource& source, QImage& image, ImageMeta& meta, QString* error, int threads)
{
    if (source.recipe)
        return sheet_render::render(*source.recipe, image, meta, error, threads);
    if (source.image.isNull()) {
        if (error)
            *error = QStringLiteral("нет изображения");
        return false;
    }
    image = source.image;
    meta = source.meta;
    return true;
}

// Sheets made in order on the worker threads, a couple ahead of the one taken.
class SheetStream {
public:
    explicit SheetStream(std::vector<SheetSource> sources)
        : sources_(std::move(sources)), made_(sources_.size()),
          pool_(int(sources_.size()), 2, 2, [this](int i) {
              Made& m = made_[size_t(i)];
              m.ok = pixels_of(sources_[size_t(i)], m.image, m.meta, &m.error, 1);
          })
    {
    }
    // Sheet i, waiting for it; taken once.
    bool take(int i, QImage& image, ImageMeta& meta, QString& error)
    {
        pool_.wait(i);
        Made& m = made_[size_t(i)];
        image = std::move(m.image);
        meta = m.meta;
        error = m.error;
        pool_.release(i);
        return m.ok;
    }

private:
    struct Made {
        bool ok = false;
        QImage image;
        ImageMeta meta;
        QString error;
    };
    std::vector<SheetSource> sources_;
    std::vector<Made> made_;
    OrderedPool pool_; // last: joined first
};

const QString empty_text = QStringLiteral(
    "Ни одного макета не сформировано. Вы можете загрузить сформированный ранее макет, нажав кнопку "
    "\"Загрузить готовую компоновку\"");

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

// Sheets first .. first + count - 1 as the A4 pages of one PDF; a failure is told as for other saves.
bool save_sheets_pdf(Tform_layout& window, std::vector<SheetSource> sources, const QString& path)
{
    const int count = int(sources.size());
    SheetStream stream(std::move(sources));
    QString error;
    const auto page_at = [&](int i) {
        QImage image;
        ImageMeta meta;
        QString why;
        if (!stream.take(i, image, meta, why)) {
            error = why;
            return pdf_sheets::Page{};
        }
        return pdf_sheets::Page{image, meta.dpi_x, meta.dpi_y};
    };
    const auto progress = [&](int i) {
        if (count > 1)
            window.set_status(QStringLiteral("Сохраняю... %1 из %2").arg(i + 1).arg(count));
    };
    QString write_error;
    if (pdf_sheets::write(path, count, page_at, QPageSize(QPageSize::A4), &write_error, progress))
        return true;
    dialogs().message(QStringLiteral("Не удалось сохранить файл ") + path + QStringLiteral(": ") +
                      (error.isEmpty() ? write_error : error));
    return false;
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
    SpeedButton1 = bar_button("SpeedButton1", QStringLiteral("Удалить "), command_icon(Command::SheetDelete));
    SpeedButton5 = bar_button("SpeedButton5", QStringLiteral("Загрузить готовую компоновку..."),
                              command_icon(Command::SheetOpen));
    SpeedButton4 = bar_button("SpeedButton4", QStringLiteral("Печать..."),
                              command_icon(Command::SheetPrint));
    SpeedButton2 = bar_button("SpeedButton2", QStringLiteral("Сохранить..."),
                              command_icon(Command::SheetSave));
    SpeedButton3 = bar_button("SpeedButton3", QStringLiteral("Сохранить все..."),
                              command_icon(Command::SheetSaveAll));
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
    run_progress = new RunProgress;
    status->addPermanentWidget(run_progress);
    outer->addWidget(status);

    connect(LPages, &QTabWidget::currentChanged, this, [this](int) { LPagesChange(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { start_save_all(); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { SpeedButton5Click(); });

    QDialog::resize(796, 644); // restored size; shown maximised
    setWindowState(windowState() | Qt::WindowMaximized);
}

Tform_layout::~Tform_layout()
{
    delete save_run_; // a Save all under way stops; its callbacks never run
    if (form_layout == this)
        form_layout = nullptr;
}

int Tform_layout::sheet_count() const
{
    return LPages->count();
}

SheetPage* Tform_layout::sheet_page(int index) const
{
    return dynamic_cast<SheetPage*>(LPages->widget(index));
}

bool Tform_layout::load_sheet(SheetPage* page) const
{
    if (!page)
        return false;
    if (page->in_memory())
        return true;
    QImage image;
    ImageMeta meta;
    if (!sheet_render::render(*page->recipe, image, meta, &sheet_error_, 2))
        return false;
    page->view->meta() = meta;
    page->view->set_image(std::move(image));
    page->full = true;
    loaded_.removeAll(page);
    loaded_.append(page);
    // Drop the pixels of older ones (their plans keep them); never those of the sheet shown.
    const QWidget* shown = LPages->currentWidget();
    for (int i = 0; i < loaded_.size() && loaded_.size() > loaded_limit;) {
        SheetPage* old = loaded_[i];
        if (old && (old == page || old == shown)) {
            ++i;
            continue;
        }
        if (old) {
            old->view->set_image(QImage());
            old->full = false;
        }
        loaded_.removeAt(i);
    }
    return true;
}

void Tform_layout::show_sheet(SheetPage* page) const
{
    if (!page)
        return;
    if (page->recipe && page->view->image().isNull()) {
        page->view->meta() = ImageMeta();
        page->view->meta().dpi_x = sheet_dpi * preview_scale;
        page->view->meta().dpi_y = sheet_dpi * preview_scale;
        page->view->set_image(sheet_render::preview(*page->recipe, preview_scale));
    }
    page->view->Fit();
}

ImageView* Tform_layout::sheet_view(int index) const
{
    SheetPage* page = sheet_page(index);
    sheet_error_.clear();
    return load_sheet(page) ? page->view : nullptr;
}

ImageView* Tform_layout::current_sheet_view() const
{
    return sheet_view(LPages->currentIndex());
}

bool Tform_layout::sheet_pixels(int index, QImage& image, ImageMeta& meta, QString* error) const
{
    SheetPage* page = sheet_page(index);
    if (!page)
        return false;
    if (page->in_memory()) {
        image = page->view->image();
        meta = page->view->meta();
        return true;
    }
    return sheet_render::render(*page->recipe, image, meta, error, 2);
}

int Tform_layout::sheets_in_memory() const
{
    int n = 0;
    for (int i = 0; i < sheet_count(); ++i)
        n += sheet_page(i) && sheet_page(i)->recipe && sheet_page(i)->full ? 1 : 0;
    return n;
}

ImageView* Tform_layout::add_sheet(const QString& caption, int icon)
{
    auto* page = new SheetPage;
    ImageView* view = page->view;
    const int index = LPages->addTab(page, QString(caption).replace('&', QLatin1String("&&")));
    if (icon >= 0 && icon < icons_.size())
        LPages->setTabIcon(index, QIcon(icons_[icon]));
    LPages->setCurrentIndex(index);
    return view;
}

void Tform_layout::add_planned_sheet(const QString& caption, int icon, std::shared_ptr<const SheetRecipe> recipe)
{
    add_sheet(caption, icon);
    sheet_page(LPages->count() - 1)->recipe = std::move(recipe);
}

void Tform_layout::add_sheet_photo(int index, quint64 photo)
{
    if (SheetPage* page = sheet_page(index))
        page->photos.append(photo);
}

QList<quint64> Tform_layout::sheet_photos(int index) const
{
    const SheetPage* page = sheet_page(index);
    return page ? page->photos : QList<quint64>();
}

void Tform_layout::sheets_output(int first, int count) const
{
    QList<quint64> ids;
    for (int i = first; i < first + count; ++i)
        ids << sheet_photos(i);
    if (form_main)
        form_main->photos_output(ids);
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
    show_sheet(sheet_page(LPages->currentIndex()));
    info_refresh();
}

void Tform_layout::LPagesChange()
{
    show_sheet(sheet_page(LPages->currentIndex()));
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
    const int current = LPages->currentIndex();
    if (current < 0 || !SaveImageEnDialog1.Execute())
        return;
    const QString path = SaveImageEnDialog1.FileName;
    if (pdf_sheets::is_pdf_name(path)) {
        if (save_sheets_pdf(*this, {source_of(sheet_page(current))}, path))
            sheets_output(current, 1);
        return;
    }
    // A JPEG at quality 100; the save never leaves a half-written file.
    QImage image;
    ImageMeta meta;
    QString error;
    if (!sheet_pixels(current, image, meta, &error)) {
    } else if (image.isNull()) {
        error = QStringLiteral("нет изображения для сохранения");
    } else if (image_file::save(path, image, meta, &error)) {
        sheets_output(current, 1);
        return;
    }
    dialogs().message(QStringLiteral("Не удалось сохранить файл ") + path + QStringLiteral(": ") + error);
}

namespace {
// One sheet of a Save all run: where its pixels are and where they go.
struct SheetOutput {
    SheetSource source;
    QString target;
    bool written = false;
    QString error;
};

// The end of a Save all run in one place: what was written, what failed, whether it stopped.
QString save_all_report(const std::vector<SheetOutput>& outputs, int finished, bool cancelled)
{
    const int n = int(outputs.size());
    int failed = 0;
    int written = 0;
    for (int i = 0; i < finished; ++i)
        (outputs[size_t(i)].written ? written : failed) += 1;
    if (cancelled) {
        QString text = QStringLiteral("Сохранение прервано: записано файлов %1 из %2.").arg(written).arg(n);
        if (failed > 0)
            text += QStringLiteral(" Не сохранено файлов: %1.").arg(failed);
        return text;
    }
    return failed == 0 ? QStringLiteral("OK") : QStringLiteral("Не сохранено файлов: %1 из %2").arg(failed).arg(n);
}
} // namespace

void Tform_layout::SpeedButton3Click()
{
    start_save_all();
    InOrderRun::wait(save_run_);
}

void Tform_layout::start_save_all()
{
    if (sheet_count() == 0 || !SaveImageEnDialog1.Execute())
        return;
    saving_ = true;
    Panel2->setEnabled(false);
    if (pdf_sheets::is_pdf_name(SaveImageEnDialog1.FileName)) {
        // One PDF of all sheets, one page each, under the chosen name itself.
        std::vector<SheetSource> sources;
        for (int i = 0; i < sheet_count(); ++i)
            sources.push_back(source_of(sheet_page(i)));
        const bool saved = save_sheets_pdf(*this, std::move(sources), SaveImageEnDialog1.FileName);
        if (saved)
            sheets_output(0, sheet_count());
        Panel2->setEnabled(true);
        saving_ = false;
        set_status(saved ? QStringLiteral("OK") : QString());
        return;
    }
    const SeriesName name = split_file_name(SaveImageEnDialog1.FileName);
    const int n = sheet_count();
    // Taken on this thread before the run; the workers make the sheets and encode them. It
    // lives as long as the run: the workers and the callbacks share it.
    struct SaveAll {
        std::vector<SheetOutput> outputs;
        bool told = false;
    };
    const auto run = std::make_shared<SaveAll>();
    run->outputs.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        SheetOutput& out = run->outputs[size_t(i)];
        out.target = series_file_name(name.folder, name.base, QString(), unsigned(i + 1), name.extension);
        out.source = source_of(sheet_page(i));
    }
    run_progress->start(n, true, {this});
    InOrderRun::Steps steps;
    steps.cancelled = [this] { return run_progress->cancelled(); };
    steps.before = [this, n](int i) { set_status(QStringLiteral("Сохраняю... %1 из %2").arg(i + 1).arg(n)); };
    steps.done = [this, run](int i) {
        const SheetOutput& out = run->outputs[size_t(i)];
        // The operator hears of the first failure with its reason; the status counts them all.
        if (!out.written && !run->told) {
            run->told = true;
            dialogs().message(QStringLiteral("Не удалось сохранить файл %1:\n%2")
                                  .arg(QDir::toNativeSeparators(out.target),
                                       out.error.isEmpty() ? QStringLiteral("нет изображения") : out.error));
        }
        run_progress->set_done(i + 1); // from the event loop: nothing to let run
    };
    steps.finished = [this, run, n](Followed followed) {
        run_progress->finish();
        for (int i = 0; i < followed.finished; ++i)
            if (run->outputs[size_t(i)].written)
                sheets_output(i, 1);
        Panel2->setEnabled(true);
        saving_ = false;
        // Sheets that were being written when the operator stopped are complete files too.
        set_status(save_all_report(run->outputs, followed.finished, followed.in_order < n));
    };
    // Two sheets are made and encoded at a time, one per core; a sheet's pixels live only while
    // it is.
    save_run_ = InOrderRun::start(n, 2, 2, [run](int i) {
        SheetOutput& out = run->outputs[size_t(i)];
        QImage image;
        ImageMeta meta;
        if (!pixels_of(out.source, image, meta, &out.error, 1))
            return;
        out.source = {};
        out.written = image_file::save(out.target, image, meta, &out.error);
    }, std::move(steps));
}

void Tform_layout::SpeedButton4Click()
{
    const int count = sheet_count();
    const int current = LPages->currentIndex();
    if (count == 0 || current < 0)
        return;
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The dialog offers every sheet, the current one or a range; all go as one named job.
    printer_->setPrintRange(QPrinter::AllPages);
    printer_->setFromTo(1, count);
    printer_->setDocName(print_job_name(form_main ? form_main->order_folder_name() : QString(),
                                        QDateTime::currentDateTime()));
    if (!dialogs().choose_printer(*printer_))
        return;
    const QPrinter::PrintRange range = printer_->printRange();
    const PrintChoice choice = range == QPrinter::CurrentPage || count == 1 ? PrintChoice::Current
                               : range == QPrinter::PageRange              ? PrintChoice::Range
                                                                           : PrintChoice::All;
    const QList<int> sheets = sheets_to_print(choice, count, current, printer_->fromPage(), printer_->toPage());
    // Qt's own page selection would skip pages we never paint: the job holds what is chosen.
    printer_->setPrintRange(QPrinter::AllPages);
    printer_->setFromTo(0, 0);
    if (sheets.isEmpty())
        return;
    set_status(sheets.size() > 1 ? QStringLiteral("Печать: листов %1...").arg(sheets.size()) : QString());
    std::vector<SheetSource> sources;
    for (int i : sheets)
        sources.push_back(source_of(sheet_page(i)));
    SheetStream stream(std::move(sources));
    QString error; // the first sheet that could not be made
    const bool printed = print_sheets(*printer_, int(sheets.size()), [&](int k) {
        QImage image;
        ImageMeta meta;
        QString why;
        if (!stream.take(k, image, meta, why)) {
            if (error.isEmpty())
                error = why;
            return PrintedSheet{};
        }
        return PrintedSheet{image, meta.dpi_x, meta.dpi_y};
    });
    const QString reason = error.isEmpty() ? QString() : QStringLiteral("\n") + error;
    if (printed) {
        for (int i : sheets)
            sheets_output(i, 1);
        set_status(sheets.size() > 1 ? QStringLiteral("Отправлено на печать листов: %1").arg(sheets.size())
                                     : QString());
    } else if (sheets.size() == 1) {
        dialogs().message(QStringLiteral("Не удалось напечатать макет ") + LPages->tabText(sheets.first()) + reason);
    } else {
        dialogs().message(QStringLiteral("Не удалось напечатать листы заказа (%1).").arg(sheets.size()) + reason);
    }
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
