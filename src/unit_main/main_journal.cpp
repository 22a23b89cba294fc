// The order journal: after every change the photo list, with each photo's edits, caption and
// format code, is written beside the private copies; an order left by a crash is offered back.
#include "background.h"
#include "caption.h"
#include "dialogs.h"
#include "image_view.h"
#include "order.h"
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
    if (journal_pending_)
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
    // The order's snapshot, with each photo's edits; photos of a restore still coming in are
    // kept as the old journal had them.
    OrderJournal journal;
    const QString here = QDir(folder).absolutePath();
    for (int i = 0; i < order().size(); ++i) {
        const OrderEntry& entry = order().at(i);
        const PhotoPage* p = page(i);
        const auto& photo = p ? p->view()->photo() : nullptr;
        // Only photos read from this run's own copies can come back.
        if (!photo || QFileInfo(photo->source()).absolutePath() != here)
            continue;
        if (entry.id == order().current())
            journal.current = int(journal.photos.size());
        JournalPhoto kept{QFileInfo(photo->source()).fileName(), entry.caption, entry.code, photo->edits(),
                          entry.poor_resolution};
        kept.copies = entry.copies;
        journal.photos.append(kept);
    }
    journal.photos.append(journal_entries_coming());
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

void Tform_main::offer_unfinished_order(bool wait)
{
    const QStringList left = run_folder::abandoned(order_journal::file_name());
    if (left.isEmpty())
        return;
    const QString folder = left.first(); // the newest; older ones are offered at the next start
    // Held from the question on: another program can neither restore nor delete it meanwhile.
    if (!run_folder::adopt(folder))
        return;
    const JournalReading reading = order_journal::read_all(folder);
    const auto bring_back = [&] {
        if (wait)
            restore_order(folder);
        else
            start_restore(folder);
    };
    if (!reading.unreadable.isEmpty() || reading.listed == 0) {
        bring_back(); // nothing to ask: what may be copies is kept aside and reported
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
        bring_back();
    else
        run_folder::remove(); // the declined order, its lock held until it is gone
}
