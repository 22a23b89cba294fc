// The order journal: after every change the photo list, with each photo's edits, caption and
// format code, is written beside the private copies; an order left by a crash is offered back.
#include "background.h"
#include "caption.h"
#include "dialogs.h"
#include "image_view.h"
#include "load_failure.h"
#include "order_journal.h"
#include "order_restore.h"
#include "photo.h"
#include "photo_page.h"
#include "run_folder.h"
#include "unit_main.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSet>
#include <QTabWidget>
#include <QTimer>

#include <mutex>
#include <optional>

// Writes journals on a thread of its own: flushing one to the disk costs milliseconds that a
// crop or a page switch should not wait for. Of the states waiting, only the newest is written.
class JournalWriter {
public:
    void post(const QString& folder, OrderJournal journal)
    {
        {
            const std::lock_guard lock(mutex_);
            latest_ = Job{folder, std::move(journal)};
            if (queued_)
                return; // the job already queued writes this newer state
            queued_ = true;
        }
        last_ticket_ = worker_.post([this] {
            std::optional<Job> job;
            {
                const std::lock_guard lock(mutex_);
                job.swap(latest_);
                queued_ = false;
            }
            if (job) {
                // Sizes of the copies, read here rather than on the user-interface thread.
                for (JournalPhoto& p : job->journal.photos)
                    p.bytes = QFileInfo(job->folder + QLatin1Char('/') + p.copy).size();
                order_journal::write(job->folder, job->journal);
            }
        });
    }
    void wait() const { worker_.wait(last_ticket_); }

private:
    struct Job {
        QString folder;
        OrderJournal journal;
    };
    std::mutex mutex_;
    std::optional<Job> latest_;
    bool queued_ = false;
    int last_ticket_ = 0;
    SerialWorker worker_; // last: joined first, writing what is queued
};

void Tform_main::journal_changed()
{
    // A burst of changes (delete all, a drop) is written once, right after the event.
    if (journal_pending_ || restoring_)
        return;
    journal_pending_ = true;
    QTimer::singleShot(0, this, [this] {
        journal_pending_ = false;
        write_journal();
    });
}

void Tform_main::write_journal()
{
    const QString folder = run_folder::path();
    if (folder.isEmpty())
        return;
    OrderJournal journal;
    for (int i = 0; i < page_count(); ++i) {
        const PhotoPage* p = page(i);
        const auto& photo = p ? p->view()->photo() : nullptr;
        // Only photos read from this run's own copies can come back.
        if (!photo || QFileInfo(photo->source()).absolutePath() != QDir(folder).absolutePath())
            continue;
        if (i == current_index())
            journal.current = int(journal.photos.size());
        journal.photos.append(JournalPhoto{QFileInfo(photo->source()).fileName(), p->caption(), p->tag(),
                                           photo->edits(), p->resolution_warning()});
    }
    journal.settings = window_settings();
    if (!journal_writer_)
        journal_writer_ = std::make_shared<JournalWriter>();
    journal_writer_->post(folder, std::move(journal));
}

void Tform_main::flush_journal()
{
    if (journal_pending_) {
        journal_pending_ = false;
        write_journal();
    }
    if (journal_writer_)
        journal_writer_->wait();
}

int Tform_main::restore_order(const QString& folder)
{
    if (!run_folder::adopt(folder))
        return 0; // another program holds it
    JournalReading reading = order_journal::read_all(folder);
    order_restore::check_copies(folder, reading);
    if (reading.journal.settings)
        apply_window_settings(*reading.journal.settings);
    restoring_ = true;
    SPages->hide(); // a hidden tab bar lays its tabs out once, not once for every tab added
    QSet<QString> kept;
    for (const JournalPhoto& entry : std::as_const(reading.journal.photos)) {
        PhotoSource source = read_private_copy(folder + QLatin1Char('/') + entry.copy, photo_cache::preview_box());
        const LoadFailure failure = source.failure;
        const std::shared_ptr<Photo> photo = make_photo(std::move(source));
        if (!photo) {
            reading.rejected.append({entry.copy, entry.caption, load_failure_reason(failure)});
            continue;
        }
        kept.insert(entry.copy);
        for (const PhotoEdit& edit : entry.edits) {
            if (edit.kind == PhotoEdit::Kind::Turn)
                photo->turn(edit.quarters);
            else
                photo->crop(edit.rect);
        }
        auto* p = new PhotoPage(SPages, entry.caption);
        changing_page_ = true;
        SPages->addTab(p, QString());
        changing_page_ = false;
        p->set_caption(entry.caption);
        p->restore_state(entry.tag, entry.poor_resolution);
        wire_page_view(p->view());
        p->view()->set_photo(photo);
        create_new_thumb(p->view(), page_count() - 1, p->caption());
    }
    restoring_ = false;
    SPages->show();
    const int restored = page_count();
    if (restored > 0) {
        info_panel->hide();
        const int current = reading.journal.current >= 0 && reading.journal.current < restored ? reading.journal.current : 0;
        set_current_page(current);
        set_selection_aspect_and_res();
        if (ImageView* view = current_view())
            view->Fit();
        get_stat();
    }
    // Copies that cannot come back are kept aside; sheets and files of an earlier state go.
    const QString moved_to = order_restore::move_aside(folder, order_restore::copies_to_keep_aside(folder, reading),
                                                       run_folder::rescue_base());
    order_restore::remove_unlisted(folder, kept);
    write_journal(); // what could not come back is no longer listed
    const QString report = order_restore::report(reading, restored, moved_to);
    if (!report.isEmpty())
        dialogs().message(report);
    return restored;
}

void Tform_main::offer_unfinished_order()
{
    const QStringList left = run_folder::abandoned(order_journal::file_name());
    if (left.isEmpty())
        return;
    const QString folder = left.first(); // the newest; older ones are offered at the next start
    // Held from the question on: another program can neither restore nor delete it meanwhile.
    if (!run_folder::adopt(folder))
        return;
    const JournalReading reading = order_journal::read_all(folder);
    if (!reading.unreadable.isEmpty() || reading.listed == 0) {
        restore_order(folder); // nothing to ask: what may be copies is kept aside and reported
        return;
    }
    int processed = 0;
    for (const JournalPhoto& p : reading.journal.photos)
        processed += p.tag > 0;
    const QString question =
        QStringLiteral("Прошлая работа программы завершилась аварийно. Восстановить незавершённый заказ "
                       "(фотографий: %1, обработано: %2)?")
            .arg(reading.listed)
            .arg(processed);
    if (dialogs().confirm(question))
        restore_order(folder);
    else
        run_folder::remove(); // the declined order, its lock held until it is gone
}
