// Photo intake: dropped files (and the photos of a restored order) join the order in drop order
// while the operator works. Files are copied and decoded on two readers a file ahead; each one
// is added from the event loop when it is ready, so the first photo can be framed and cropped
// while the rest are still coming in.
#include "caption.h"
#include "dialogs.h"
#include "disk_space.h"
#include "drop_files.h"
#include "image_view.h"
#include "load_failure.h"
#include "order_restore.h"
#include "memory_probe.h"
#include "order.h"
#include "order_journal.h"
#include "photo.h"
#include "photo_page.h"
#include "run_folder.h"
#include "run_progress.h"
#include "shooting_date.h"
#include "unit_main.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QFuture>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QLabel>
#include <QSet>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {
QThreadPool* intake_pool()
{
    // Two readers: the file being added and the next one overlap.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return pool;
}
} // namespace

struct IntakeItem {
    QString path;                      // the dropped file, or the private copy of a journal entry
    std::optional<JournalPhoto> entry; // set for a photo of a restored order
    QFuture<PhotoSource> source;       // set once its reading has started
    bool first = false;   // the first of its drop: shown when it comes in
    bool current = false; // the photo a restored order was showing
};

struct Tform_main::Intake {
    QList<IntakeItem> queue;   // in drop order; the first ones are being read
    QFutureWatcher<PhotoSource> watcher; // on the first item
    bool watching = false;
    int total = 0;
    int done = 0;
    bool running = false;
    quint64 first_shown = 0; // the first photo of the last drop or restore shown
    // A restore coming in: its folder, what the journal said, and the copies that came back.
    std::optional<JournalReading> restore;
    QString restore_folder;
    QSet<QString> restored_copies;
    std::optional<qint64> out_of_room; // a file of the drop found no room: what was free then
};

Tform_main::Intake& Tform_main::intake()
{
    if (!intake_) {
        intake_ = std::make_shared<Intake>();
        connect(&intake_->watcher, &QFutureWatcher<PhotoSource>::finished, this, &Tform_main::intake_step);
    }
    return *intake_;
}

bool Tform_main::loading() const
{
    return intake_ && intake_->running;
}

void Tform_main::start_drop(const QStringList& paths)
{
    const DropFiles drop = files_of_drop(paths);
    QList<IntakeItem> items;
    for (const QString& f : drop.files)
        items.append({f, std::nullopt, {}, items.isEmpty(), false});
    enqueue(std::move(items));
    for (const QString& folder : drop.empty_folders)
        dialogs().message(empty_folder_message(QFileInfo(folder).fileName()));
    if (drop.left_out > 0)
        dialogs().message(QStringLiteral("В перетащенных папках слишком много фотографий: не добавлено файлов: %1.")
                              .arg(drop.left_out));
}

void Tform_main::enqueue(QList<IntakeItem> items)
{
    if (items.isEmpty())
        return;
    Intake& in = intake();
    if (!in.running) {
        in.running = true;
        in.total = 0;
        in.done = 0;
        stop_flag = false;
        dropping_ = true;
        run_progress->start(0, false, {}); // the windows stay open to the operator
    }
    in.total += int(items.size());
    in.queue.append(std::move(items));
    run_progress->set_total(in.total);
    pump_intake();
}

void Tform_main::pump_intake()
{
    Intake& in = intake();
    // The file being added and the next one are read; the rest wait their turn.
    for (int i = 0; i < in.queue.size() && i < 2; ++i) {
        IntakeItem& item = in.queue[i];
        if (item.source.isValid())
            continue;
        item.source = item.entry ? QtConcurrent::run(intake_pool(), read_private_copy, item.path,
                                                     photo_cache::preview_box())
                                 : QtConcurrent::run(intake_pool(), read_photo_source, item.path,
                                                     run_folder::path(), photo_cache::preview_box());
    }
    if (in.queue.isEmpty()) {
        finish_intake();
        return;
    }
    show_intake_text(QStringLiteral("Загрузка файла %1 из %2").arg(in.done + 1).arg(in.total));
    if (!in.watching) {
        in.watching = true;
        in.watcher.setFuture(in.queue.first().source);
    }
}

void Tform_main::intake_step()
{
    Intake& in = intake();
    if (in.queue.isEmpty() || !in.queue.first().source.isFinished())
        return;
    IntakeItem item = in.queue.takeFirst();
    in.watching = false;
    ++in.done;
    const quint64 id = add_source(item.path, item.source.result(), item.entry);
    // The first photo of a drop is shown as soon as it is in. A restored order then moves on to
    // the photo it was showing, unless the operator has gone elsewhere meanwhile.
    const bool show = id != 0 && (item.first || (item.current && order().current() == in.first_shown));
    if (show) {
        if (item.first)
            in.first_shown = id;
        set_current_page(order().index_of(id));
        set_selection_aspect_and_res();
        if (ImageView* view = current_view())
            view->Fit();
        get_stat();
    } else if (item.first && !in.queue.isEmpty()) {
        in.queue.first().first = true; // unreadable: the next file stands in as the first
    }
    run_progress->set_done(in.done);
    if (const std::optional<qint64> free = std::exchange(in.out_of_room, std::nullopt)) {
        // No room on the disk: the rest of the drop is not added, and told once.
        int left = 1;
        qint64 bytes = QFileInfo(item.path).size();
        for (const IntakeItem& rest : std::as_const(in.queue))
            if (!rest.entry) {
                ++left;
                bytes += QFileInfo(rest.path).size();
            }
        dialogs().message(disk_space::intake_message(left, bytes, *free));
        stop_flag = true;
    }
    if (stop_flag) {
        // The memory guard: the rest of the drop is not taken; copies read ahead go.
        for (IntakeItem& rest : in.queue)
            if (rest.source.isValid() && !rest.entry)
                discard_photo_source(rest.source.result());
        in.queue.clear();
    }
    pump_intake();
}

void Tform_main::finish_intake()
{
    Intake& in = intake();
    if (!in.running)
        return;
    in.running = false;
    dropping_ = false;
    run_progress->finish();
    set_info_strip(false);
    if (page_count() > 0) {
        info_panel->hide();
    } else {
        info_panel->setText(drop_hint);
        info_panel->show();
    }
    if (current_view())
        get_stat();
    if (std::optional<JournalReading> reading = std::exchange(in.restore, std::nullopt)) {
        // Copies that cannot come back are kept aside; sheets and files of an earlier state go.
        const QString folder = in.restore_folder;
        const QString moved_to = order_restore::move_aside(
            folder, order_restore::copies_to_keep_aside(folder, *reading), run_folder::rescue_base());
        const QSet<QString> restored = std::exchange(in.restored_copies, {});
        order_restore::remove_unlisted(folder, restored);
        write_journal(); // what could not come back is no longer listed
        const QString report = order_restore::report(*reading, int(restored.size()), moved_to);
        if (!report.isEmpty())
            dialogs().message(report);
    } else {
        journal_changed();
    }
    emit intake_finished();
}

void Tform_main::wait_for_intake()
{
    if (!loading())
        return;
    QEventLoop loop;
    connect(this, &Tform_main::intake_finished, &loop, &QEventLoop::quit);
    loop.exec();
}

void Tform_main::show_intake_text(const QString& text)
{
    info_panel->setText(text);
    // Over an empty set the panel fills the photo area; once photos are in it is a strip at the
    // top, so the photo shown can be framed meanwhile. The layout changes only when that does.
    set_info_strip(page_count() > 0);
    if (info_panel->isHidden()) {
        info_panel->show();
        info_panel->raise();
    }
    if (info_panel->isVisible())
        info_panel->repaint();
}

void Tform_main::set_info_strip(bool strip)
{
    const int height = strip ? 2 * info_panel->fontMetrics().height() : QWIDGETSIZE_MAX;
    if (info_panel->maximumHeight() == height)
        return;
    info_panel->setMaximumHeight(height);
    if (auto* grid = qobject_cast<QGridLayout*>(info_panel->parentWidget()->layout()))
        grid->setAlignment(info_panel, strip ? Qt::AlignTop : Qt::Alignment());
}

void Tform_main::add_photosClick()
{
    if (last_photo_folder.isEmpty())
        last_photo_folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QStringList paths;
    if (!dialogs().open_images(QStringLiteral("Добавить фотографии в заказ"), last_photo_folder, paths) ||
        paths.isEmpty())
        return;
    last_photo_folder = QFileInfo(paths.first()).absolutePath();
    save_kept_settings();
    start_drop(paths);
}

void Tform_main::WMDropFiles(const QStringList& paths)
{
    // Callers of the drop get it whole when this returns; the window stays open to input meanwhile.
    start_drop(paths);
    wait_for_intake();
}

void Tform_main::add_new_image_from_file(const QString& newfilename)
{
    const quint64 id = add_source(newfilename, read_photo_source(newfilename, run_folder::path(),
                                                                   photo_cache::preview_box()),
                                  std::nullopt);
    if (id != 0)
        set_current_page(order().index_of(id));
}

quint64 Tform_main::add_source(const QString& path, PhotoSource source, const std::optional<JournalPhoto>& entry)
{
    if (!entry) {
        const qint64 mb = whole_megabytes(check_memory());
        if (mb > memory_limit) {
            discard_photo_source(source);
            dialogs().message(QStringLiteral("Программа занимает критический объем оперативной памяти (%1 mb). "
                                             "Добавление новых файлов остановлено. Завершите работу с уже "
                                             "добавленными файлами, затем приступайте к работе над новыми.")
                                  .arg(mb));
            stop_flag = true;
            return 0;
        }
    }

    // Everything after this reads the private copy: a pulled card or a changed file no longer
    // matters.
    const QString name = caption_name(QFileInfo(path).fileName());
    const bool copy_failed = source.copy_failed;
    const bool no_space = source.no_space;
    const qint64 free_bytes = source.free_bytes;
    const QString why = source.error;
    const LoadFailure failure = source.failure;
    const QString copy = source.copy;
    const std::shared_ptr<Photo> photo = make_photo(std::move(source));
    if (!photo) {
        if (entry && intake().restore)
            intake().restore->rejected.append({entry->copy, entry->caption, load_failure_reason(failure)});
        else if (no_space)
            intake().out_of_room = free_bytes; // told once for the rest of the drop
        else if (copy_failed)
            dialogs().message(QStringLiteral("Не удалось скопировать файл %1 в рабочую папку программы (%2). "
                                             "Файл не добавлен.")
                                  .arg(name, why));
        else
            dialogs().message(load_failure_message(failure, name));
        return 0;
    }

    quint64 id = 0;
    if (entry) {
        for (const PhotoEdit& edit : entry->edits) {
            if (edit.kind == PhotoEdit::Kind::Turn)
                photo->turn(edit.quarters);
            else if (edit.kind == PhotoEdit::Kind::Pad)
                photo->pad(edit.rect); // one that does not fit the picture is left out, as a crop
            else
                photo->crop(edit.rect);
        }
        id = add_photo(copy, entry->caption, photo);
        order().restore_state(id, entry->tag, entry->poor_resolution);
        order().set_copies(id, entry->copies);
        intake().restored_copies.insert(entry->copy);
    } else {
        const QString comment = intake_comment(photo->meta().exif_datetime_original, QDateTime::currentDateTime());
        id = add_photo(copy, build_caption(name, comment), photo, path);
    }
    return id;
}

bool Tform_main::start_restore(const QString& folder)
{
    if (!run_folder::adopt(folder))
        return false; // another program holds it
    JournalReading reading = order_journal::read_all(folder);
    order_restore::check_copies(folder, reading);
    if (reading.journal.settings)
        apply_window_settings(*reading.journal.settings);
    QList<IntakeItem> items;
    for (const JournalPhoto& entry : std::as_const(reading.journal.photos)) {
        const bool current = int(items.size()) == reading.journal.current;
        items.append({folder + QLatin1Char('/') + entry.copy, entry, {}, items.isEmpty(), current});
    }
    Intake& in = intake();
    in.restore = std::move(reading);
    in.restore_folder = folder;
    in.restored_copies.clear();
    if (items.isEmpty()) {
        // Nothing can come back: the report and the copies kept aside still are the operator's.
        in.running = true;
        dropping_ = true;
        run_progress->start(0, false, {});
        finish_intake();
        return false;
    }
    enqueue(std::move(items));
    return true;
}

int Tform_main::restore_order(const QString& folder)
{
    const int before = page_count();
    if (!start_restore(folder))
        return 0;
    // Callers get the order whole; the window shows and takes input while it fills in.
    wait_for_intake();
    return page_count() - before;
}

void Tform_main::files_handed_over(const QStringList& files)
{
    if (isMinimized())
        showMaximized();
    raise();
    activateWindow();
    if (!files.isEmpty())
        start_drop(files);
}

QList<JournalPhoto> Tform_main::journal_entries_coming() const
{
    QList<JournalPhoto> coming;
    if (intake_)
        for (const IntakeItem& item : intake_->queue)
            if (item.entry)
                coming << *item.entry;
    return coming;
}
