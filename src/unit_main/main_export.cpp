// Export of single prints: every processed photo at print size, stamped, 300 dpi, EXIF date.
// Two worker threads each take a photo in turn (decode, scale, stamp, encode, write), so one
// decodes while the other encodes; the event loop follows them in order with the status texts.
#include "background.h"
#include "caption.h"
#include "dialogs.h"
#include "export_date.h"
#include "file_filters.h"
#include "formats.h"
#include "image_file.h"
#include "image_view.h"
#include "photo.h"
#include "photo_page.h"
#include "print_runs.h"
#include "run_progress.h"
#include "unit_layout.h"
#include "unit_main.h"

#include <QDir>

#include <vector>

namespace {
struct ExportJob {
    PictureSource source;
    int code = 0;
    unsigned n = 0;  // the page's position, from 1
    QString stamp;   // the text the stamp prints, empty for none
    ImageMeta meta;  // written with the print
    QString file;
    quint64 photo = 0; // order id
    // made by the workers
    bool written = false;
    QString error;
};
} // namespace

void Tform_main::SpeedButton7Click()
{
    start_export();
    wait_for_run();
}

void Tform_main::start_export()
{
    const int count = page_count(); // the set does not change during the run
    const int processed = processed_count();
    if (processed == 0) {
        dialogs().message(QStringLiteral("Не обработано ни одной фотографии, сохранять нечего."));
        return;
    }
    if (!form_layout || !form_layout->SaveImageEnDialog1.Execute())
        return;
    const SeriesName name = split_file_name(form_layout->SaveImageEnDialog1.FileName);

    // Lives as long as the run: its workers and its callbacks share it.
    struct Export {
        std::vector<ExportJob> jobs;
        std::optional<StampSettings> stamp;
        int failed = 0;
    };
    const auto run = std::make_shared<Export>();
    std::vector<ExportJob>& jobs = run->jobs;
    for (int i = 0; i < count; ++i) {
        PhotoPage* p = page(i);
        const PrintFormat* format = p ? format_row(p->tag()) : nullptr;
        if (!format)
            continue;
        ExportJob job;
        job.code = p->tag();
        job.photo = p->id();
        job.source = picture_source_of()(p, job.code);
        job.n = unsigned(i) + 1;
        job.stamp = stamp_text(p->caption());
        job.meta.has_exif = true;
        job.meta.exif_datetime =
            export_exif_date(p->view()->meta().exif_datetime, p->view()->meta().exif_datetime_original);
        job.meta.exif_datetime_original = job.meta.exif_datetime; // one date in both fields
        job.meta.dpi_x = sheet_dpi;
        job.meta.dpi_y = sheet_dpi;
        // One file a photo; the prints ordered are in its name when there are more.
        const int copies = order().at(i).copies;
        const QString label = copies > 1 ? format->export_label + QStringLiteral("_x%1").arg(copies)
                                         : format->export_label;
        job.file = series_file_name(name.folder, name.base, label, job.n, name.extension);
        jobs.push_back(std::move(job));
    }
    const int total = int(jobs.size());
    run->stamp = stamp_settings();

    photo_cache::release_previews(); // the run needs the memory more
    run_progress->start(total, true, {this});
    InOrderRun::Steps steps;
    steps.cancelled = [this] { return run_progress->cancelled(); };
    steps.before = [this, run](int k) {
        set_status(QStringLiteral("Сохраняю... ") + QString::number(run->jobs[size_t(k)].n));
    };
    steps.done = [this, run](int k) {
        const ExportJob& job = run->jobs[size_t(k)];
        // A print that silently fails to be written would be missing from the order: the
        // operator hears of the first failure, and the end status counts them all.
        if (!job.written) {
            if (run->failed == 0)
                dialogs().message(QStringLiteral("Не удалось сохранить файл %1:\n%2")
                                      .arg(QDir::toNativeSeparators(job.file), job.error));
            ++run->failed;
        }
        set_status(QStringLiteral("OK"));
        run_progress->set_done(k + 1); // from the event loop: nothing to let run
    };
    steps.finished = [this, run, total, processed](Followed followed) {
        const bool cancelled = followed.in_order < total;
        // Prints being written when the operator stopped are complete files as well.
        for (int k = followed.in_order; k < followed.finished; ++k)
            if (!run->jobs[size_t(k)].written)
                ++run->failed;
        const int finished = followed.finished;
        const int failed = run->failed;
        run_progress->finish();
        QList<quint64> saved;
        for (int k = 0; k < finished; ++k)
            if (run->jobs[size_t(k)].written)
                saved << run->jobs[size_t(k)].photo;
        photos_output(saved);
        if (cancelled)
            set_status(QStringLiteral("Сохранение фотографий прервано: сохранено файлов %1 из %2.")
                           .arg(finished - failed)
                           .arg(total) +
                       (failed > 0 ? QStringLiteral(" Не сохранено файлов: %1.").arg(failed) : QString()));
        else if (failed > 0)
            set_status(QStringLiteral("Не сохранено файлов: %1 из %2").arg(failed).arg(processed));
    };
    run_ = InOrderRun::start(total, 2, 2, [run](int k) {
        ExportJob& job = run->jobs[size_t(k)];
        QString error;
        const QImage photo = job.source(&error);
        if (photo.isNull()) {
            job.error = QStringLiteral("не удалось прочитать фотографию: ") +
                        (error.isEmpty() ? QStringLiteral("изображение недоступно") : error);
            return;
        }
        const QImage print = make_print(photo, job.code, job.stamp, run->stamp);
        job.written = image_file::save(job.file, print, job.meta, &job.error);
    }, std::move(steps));
}

void Tform_main::wait_for_run() const
{
    InOrderRun::wait(run_);
}
