// Composition of the cropped photos onto A4 sheets, and the memory guard of a run.
//
// The run is planned on this thread (which pages are visited, in which order, with which
// picture source), then the prints are made on two worker threads (decode, scale, stamp) a
// couple of photos ahead, and placed on their sheets by a third, which writes each finished
// sheet to the run's private folder. This thread only follows: memory guard, status texts,
// sheet tabs, progress and the stop button, so the window repaints throughout.
#include "background.h"
#include "caption.h"
#include "dialogs.h"
#include "format_pictures.h"
#include "formats.h"
#include "image_file.h"
#include "image_view.h"
#include "memory_probe.h"
#include "photo.h"
#include "photo_page.h"
#include "print_runs.h"
#include "run_folder.h"
#include "run_progress.h"
#include "sheet_plan.h"
#include "sheet_slots.h"
#include "unit_layout.h"
#include "unit_main.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTabWidget>

#include <atomic>
#include <memory>
#include <vector>

std::function<PictureSource(const PhotoPage*, int code)>& picture_source_of()
{
    static std::function<PictureSource(const PhotoPage*, int)> source = [](const PhotoPage* page, int code) {
        return page->print_picture_source(code);
    };
    return source;
}

namespace {
struct ComposeJob {
    PictureSource source;
    int code = 0;
    QString caption;
    QString stamp; // the text the stamp prints, empty for none
    // made by the workers
    QImage print;
    QString error;
};

// What the sheet thread hands back for one sheet.
struct SheetResult {
    int tab = -1;
    QString file;           // the stored pixels; empty when they could not be stored
    QImage image;           // the pixels, when they could not be stored or are shown first
    ImageMeta meta;
    QString missing_template; // the template path, when it could not be read
};

// Lives on the sheet thread: the template of the current format, decoded once per run, and the
// sheet being filled.
struct SheetDesk {
    int template_code = 0;
    QImage template_image;
    ImageMeta template_meta;
    QString template_error;
    QImage sheet;
    int sheet_index = -1;
};

std::atomic<unsigned> stored_sheets{0};

class ComposeRun;
ComposeRun* active_run = nullptr; // the guard settles the run before it shows the sheets

class ComposeRun {
public:
    ComposeRun(std::vector<ComposeJob>& jobs, std::optional<StampSettings> stamp, QString program_folder)
        : jobs_(jobs), stamp_(std::move(stamp)), program_folder_(std::move(program_folder)),
          pool_(int(jobs.size()), 2, 2, [this](int k) { make(k); })
    {
        results_.reserve(jobs.size());
        active_run = this;
    }
    ~ComposeRun()
    {
        pool_.stop();
        pool_.join();
        if (active_run == this)
            active_run = nullptr;
    }

    // The print of job k, waiting for it with events running; the job's slot is then free.
    QImage take(int k, QString& error)
    {
        pool_.wait(k);
        QImage print = std::move(jobs_[size_t(k)].print);
        error = jobs_[size_t(k)].error;
        pool_.release(k);
        return print;
    }

    // Starts a new sheet of code on the sheet tab given.
    void open_sheet(int code, int tab)
    {
        results_.push_back(SheetResult{});
        const int index = int(results_.size()) - 1;
        results_[size_t(index)].tab = tab;
        post([this, code, index] {
            close_sheet_now();
            if (desk_.template_code != code)
                load_template(code);
            desk_.sheet = desk_.template_image; // shared until the first print is painted
            desk_.sheet_index = index;
            results_[size_t(index)].missing_template = desk_.template_error;
        });
    }

    void place(QImage print, SheetSlot slot, bool turn)
    {
        post([this, print = std::move(print), slot, turn]() mutable {
            if (turn)
                print = turn_quarter_left(print);
            place_print(desk_.sheet, print, slot.origin);
        });
    }

    void close_sheet()
    {
        post([this] { close_sheet_now(); });
    }

    // Stops making prints, finishes the open sheet and hands every sheet to its tab.
    void settle()
    {
        if (settled_)
            return;
        settled_ = true;
        pool_.stop();
        wait_with_events([&] { return pool_.idle(); });
        close_sheet();
        sheets_.wait(last_ticket_);
        for (SheetResult& r : results_) {
            if (!r.missing_template.isEmpty()) {
                const QString text = QStringLiteral("Не найден шаблон: ") + r.missing_template;
                form_main->set_status(text);
                form_layout->set_status(text);
            }
            if (!r.file.isEmpty()) {
                form_layout->store_sheet(r.tab, r.file, r.meta, r.image);
            } else if (ImageView* view = form_layout->sheet_view(r.tab)) {
                view->meta() = r.meta;
                view->set_image(std::move(r.image));
            }
        }
    }

    int sheets() const { return int(results_.size()); }

private:
    void post(std::function<void()> job)
    {
        // One sheet step queued at most: prints do not pile up behind a slow disk.
        sheets_.wait(last_ticket_ - 1);
        last_ticket_ = sheets_.post(std::move(job));
    }

    // On a worker: decode, scale, stamp. The full-size picture goes as soon as it is scaled.
    void make(int k)
    {
        ComposeJob& job = jobs_[size_t(k)];
        QString error;
        QImage photo = job.source(&error);
        if (photo.isNull()) {
            job.error = error.isEmpty() ? QStringLiteral("изображение недоступно") : error;
            return;
        }
        job.print = make_print(photo, job.code, job.stamp, stamp_);
        if (job.print.isNull())
            job.error = QStringLiteral("недостаточно памяти");
    }

    // On the sheet thread.
    void load_template(int code)
    {
        desk_.template_code = code;
        desk_.template_error.clear();
        desk_.template_image = QImage();
        const QString path = program_folder_ + format_row(code)->template_file;
        QImage image;
        ImageMeta meta;
        if (image_file::load(path, image, meta)) {
            const QImage::Format f = image.format();
            // Photos are painted onto the sheet: it needs a format QPainter draws on.
            if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
                image = image.convertToFormat(QImage::Format_RGB32);
            desk_.template_image = std::move(image);
            desk_.template_meta = meta;
            return;
        }
        // A blank A4 page at 300 dpi stands in for a template that cannot be read.
        desk_.template_error = path;
        desk_.template_image = QImage(sheet_width, sheet_height, QImage::Format_RGB32);
        desk_.template_image.fill(Qt::white);
        desk_.template_meta = ImageMeta();
        desk_.template_meta.dpi_x = sheet_dpi;
        desk_.template_meta.dpi_y = sheet_dpi;
    }

    // On the sheet thread: the finished sheet goes to disk, or stays in memory when it cannot.
    void close_sheet_now()
    {
        if (desk_.sheet_index < 0)
            return;
        SheetResult& r = results_[size_t(desk_.sheet_index)];
        r.meta = desk_.template_meta;
        const QString folder = run_folder::path();
        bool stored = false;
        if (!folder.isEmpty()) {
            const QString file = QStringLiteral("%1/sheet-%2.raw").arg(folder).arg(stored_sheets.fetch_add(1));
            if (sheet_file::write(file, desk_.sheet, r.meta)) {
                r.file = file;
                stored = true;
            }
        }
        // The first sheet is the one shown when the run ends: it is not read back from disk.
        if (!stored || desk_.sheet_index == 0)
            r.image = desk_.sheet;
        desk_.sheet = QImage();
        desk_.sheet_index = -1;
    }

    std::vector<ComposeJob>& jobs_;
    const std::optional<StampSettings> stamp_;
    const QString program_folder_;
    std::vector<SheetResult> results_; // reserved for every job: the sheet thread's references stay valid
    SheetDesk desk_;
    OrderedPool pool_;
    SerialWorker sheets_; // declared last: joined first, while the rest still exists
    int last_ticket_ = 0;
    bool settled_ = false;
};
} // namespace

void Tform_main::SpeedButton5Click()
{
    if (loading()) {
        set_status(QStringLiteral("Дождитесь окончания загрузки фотографий, затем выполните компоновку."));
        return;
    }
    const int processed = processed_count();
    const int shown_format = processed > 0 && current_page() ? current_page()->tag() : 0;
    if (shown_format == 0 && current_only->isChecked())
        current_only->setChecked(false);

    info_panel->setText(QStringLiteral("Ждите... идет компоновка..."));
    info_panel->show();
    info_panel->repaint();

    form_layout->set_icons(image_list());

    // The plan: which print goes where, from the order as it is now; the order cannot change
    // during the run (input to this window is held back).
    PlanOptions options{current_only->isChecked(), shown_format, {}};
    const auto size_of = [this](quint64 id) {
        const PhotoPage* p = page(order().index_of(id));
        return p ? p->view()->image_size() : QSize();
    };
    SheetPlan plan = plan_sheets(order().photos(), options, size_of);

    // One job a photo, in plan order (its copies share the print), and the visits of the
    // passes (format by format over the whole order): the memory guard runs at every visit, a
    // job or not.
    std::vector<ComposeJob> jobs;
    QList<quint64> job_photo;
    QHash<quint64, int> job_of;
    for (const PlannedSheet& sheet : plan.sheets)
        for (const SheetPlacement& placement : sheet.placements) {
            if (job_of.contains(placement.photo))
                continue;
            PhotoPage* p = page(order().index_of(placement.photo));
            ComposeJob job;
            job.code = sheet.code;
            job.source = picture_source_of()(p, sheet.code);
            job.caption = p->caption();
            job.stamp = placement.stamp;
            jobs.push_back(std::move(job));
            job_of.insert(placement.photo, int(job_photo.size()));
            job_photo << placement.photo;
        }
    std::vector<int> visits;
    for (int code = 1; code <= format_count; ++code) {
        if (options.current_only && code != shown_format)
            continue;
        for (const OrderEntry& p : order().photos())
            visits.push_back(p.code == code ? job_of.value(p.id, -1) : -1);
    }
    // Where each photo's prints go in the plan: a photo that cannot be read is left out and the
    // plan made again, so the prints after it close up (no hole where it would have gone).
    QHash<quint64, QList<QPair<int, int>>> where; // sheet, placement
    const auto locate = [&] {
        where.clear();
        for (int s = 0; s < plan.sheets.size(); ++s)
            for (int k = 0; k < plan.sheets[s].placements.size(); ++k)
                where[plan.sheets[s].placements[k].photo].append({s, k});
    };
    locate();

    photo_cache::release_previews(); // the run needs the memory more
    run_progress->start(int(jobs.size()), true, {this});
    ComposeRun run(jobs, stamp_settings(), program_folder);
    int opened = 0; // sheets of the plan given a tab so far
    const int first_tab = form_layout->sheet_count();
    int done = 0;
    int skipped = 0;
    bool cancelled = false;
    for (int k : visits) {
        if (run_progress->cancelled()) {
            cancelled = true;
            break;
        }
        if (no_more_free_memory())
            return; // the guard has settled the run, told the operator and shown the sheets
        if (k < 0)
            continue;
        const ComposeJob& job = jobs[size_t(k)];
        set_status(QStringLiteral("Обрабатываю: ") + job.caption);
        QString error;
        QImage print = run.take(k, error);
        if (print.isNull()) {
            // The rest of the order still gets its sheets; the operator hears of the first.
            if (skipped++ == 0)
                dialogs().message(QStringLiteral("Не удалось прочитать фотографию %1: %2\n"
                                                 "Она пропущена, остальные фотографии компонуются.")
                                      .arg(job.caption, error));
            options.leave_out.insert(job_photo[k]);
            plan = plan_sheets(order().photos(), options, size_of);
            locate();
        } else {
            for (const auto& [s, placement_index] : where.value(job_photo[k])) {
                const PlannedSheet& sheet = plan.sheets[s];
                const SheetPlacement& placement = sheet.placements[placement_index];
                if (s >= opened) {
                    form_layout->add_sheet(format_row(sheet.code)->sheet_caption, sheet.code); // made current
                    run.open_sheet(sheet.code, form_layout->sheet_count() - 1);
                    opened = s + 1;
                }
                form_layout->add_sheet_photo(first_tab + s, placement.photo);
                run.place(print, placement.at, placement.turn); // shared, never written
                if (placement_index == sheet.placements.size() - 1)
                    run.close_sheet();
            }
        }
        run_progress->step(++done);
    }
    run.settle();
    run_progress->finish();

    info_panel->setText(QString());
    info_panel->hide();
    if (form_layout->sheet_count() > 0)
        form_layout->LPages->setCurrentIndex(0);
    QString status = cancelled ? QStringLiteral("Компоновка прервана оператором. Готово листов: %1.").arg(run.sheets())
                               : QStringLiteral("OK");
    if (skipped > 0)
        status += (cancelled ? QStringLiteral(" ") : QStringLiteral(". ")) +
                  QStringLiteral("Пропущено фотографий (не удалось прочитать): %1.").arg(skipped);
    set_status(status);
    dialogs().show_modal(form_layout);
}

bool Tform_main::no_more_free_memory()
{
    if (whole_megabytes(check_memory()) <= memory_limit + 200)
        return false;
    const qint64 megabytes = whole_megabytes(check_memory());
    // The sheets made so far are finished and handed to the sheets window first.
    if (active_run) {
        active_run->settle();
        run_progress->finish();
    }
    dialogs().message(QStringLiteral("Программа занимает критический объем оперативной памяти (") +
                      QString::number(megabytes) +
                      QStringLiteral(" mb). Компоновка остановлена. Завершите работу с уже добавленными файлами, "
                                     "затем приступайте к работе над новыми."));
    info_panel->setText(QString());
    info_panel->hide();
    set_status(QStringLiteral("Компоновка прервана."));
    if (form_layout->sheet_count() > 0)
        form_layout->LPages->setCurrentIndex(form_layout->sheet_count() - 1);
    dialogs().show_modal(form_layout);
    return true;
}

void Tform_main::resize(ImageView* view, int format_code)
{
    if (!view)
        return;
    const QSize size = print_size_for(view->image().size(), format_code);
    if (size != view->image().size())
        view->Resample(size.width(), size.height());
}
