// Photo intake: files dropped on the window become photo pages.
#include "caption.h"
#include "dialogs.h"
#include "disk_space.h"
#include "image_view.h"
#include "load_failure.h"
#include "memory_probe.h"
#include "photo.h"
#include "photo_page.h"
#include "run_folder.h"
#include "run_progress.h"
#include "shooting_date.h"
#include "unit_main.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QFuture>
#include <QFutureWatcher>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <utility>

namespace {
// Whatever happens while a drop is loaded, the pages are shown again at the end.
struct ShowPagesAgain {
    QTabWidget* pages;
    ~ShowPagesAgain() { pages->show(); }
};

// Files of the drop being copied and decoded ahead, in drop order.
struct Ahead {
    QString path;
    QFuture<PhotoSource> source;
};
QList<Ahead>& ahead()
{
    static QList<Ahead> list;
    return list;
}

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

void read_ahead(const QString& path)
{
    ahead().append(Ahead{path, QtConcurrent::run(intake_pool(), read_photo_source, path, run_folder::path(),
                                                 photo_cache::preview_box())});
}

// The source of path: read ahead, or read now. The window keeps repainting while it waits.
PhotoSource take_source(const QString& path)
{
    QFuture<PhotoSource> future;
    for (qsizetype i = 0; i < ahead().size(); ++i)
        if (ahead()[i].path == path) {
            future = ahead().takeAt(i).source;
            break;
        }
    if (!future.isValid())
        future = QtConcurrent::run(intake_pool(), read_photo_source, path, run_folder::path(),
                                   photo_cache::preview_box());
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<PhotoSource> watcher;
        QObject::connect(&watcher, &QFutureWatcher<PhotoSource>::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return future.result();
}

// Files read ahead that the drop did not reach (memory guard): their copies go.
void drop_ahead()
{
    for (Ahead& a : ahead())
        discard_photo_source(a.source.result());
    ahead().clear();
}

// Set when a file of the drop found no room on the disk: what was free then. The rest of the
// drop is not added and the operator gets one message for all of it.
std::optional<qint64>& out_of_room()
{
    static std::optional<qint64> free;
    return free;
}

struct EndOfDrop {
    RunProgress* progress;
    ~EndOfDrop()
    {
        drop_ahead();
        if (progress)
            progress->finish();
    }
};
} // namespace

void Tform_main::WMDropFiles(const QStringList& paths)
{
    if (dropping_)
        return; // a drop that arrives while one is loading is not taken
    dropping_ = true;
    stop_flag = false;
    info_panel->show();
    SPages->hide();
    {
        ShowPagesAgain guard{SPages};
        const int m = int(paths.size());
        if (run_progress && !run_progress->running())
            run_progress->start(m, false, {this});
        EndOfDrop end{run_progress};
        if (m > 0)
            read_ahead(paths[0]);
        for (int i = 1; i <= m; ++i) {
            if (i < m)
                read_ahead(paths[i]); // the next file is read while this one becomes a page
            info_panel->setText(QStringLiteral("Загрузка файла %1 из %2").arg(i).arg(m));
            QCoreApplication::processEvents();
            info_panel->repaint();
            QCoreApplication::processEvents();
            out_of_room().reset();
            add_new_image_from_file(paths[i - 1]);
            if (run_progress)
                run_progress->step(i);
            if (const std::optional<qint64> free = std::exchange(out_of_room(), std::nullopt)) {
                qint64 bytes = 0;
                for (int k = i - 1; k < m; ++k)
                    bytes += QFileInfo(paths[k]).size();
                dialogs().message(disk_space::intake_message(m - i + 1, bytes, *free));
                break;
            }
            if (stop_flag)
                break;
        }
    }
    dropping_ = false;
    if (page_count() > 0) {
        info_panel->hide();
    } else {
        info_panel->setText(drop_hint);
    }
    if (current_view()) {
        set_selection_aspect_and_res();
        QCoreApplication::processEvents();
        // Messages ran: the photo current now is the one to fit.
        if (ImageView* view = current_view())
            view->Fit();
        get_stat();
    }
}

void Tform_main::add_new_image_from_file(const QString& newfilename)
{
    const qint64 mb = whole_megabytes(check_memory());
    if (mb > memory_limit) {
        dialogs().message(QStringLiteral("Программа занимает критический объем оперативной памяти (%1 mb). "
                                         "Добавление новых файлов остановлено. Завершите работу с уже "
                                         "добавленными файлами, затем приступайте к работе над новыми.")
                              .arg(mb));
        stop_flag = true;
        return;
    }

    const QString name = caption_name(QFileInfo(newfilename).fileName());
    const QPointer<PhotoPage> p = new PhotoPage(SPages, name);
    changing_page_ = true; // the first tab of an empty set would otherwise report a page change
    const int index = SPages->addTab(p, QString());
    changing_page_ = false;
    p->set_caption(name);
    p->set_tag(0);
    set_current_page(index);
    QCoreApplication::processEvents();
    if (!p)
        return; // deleted by a command that ran meanwhile
    wire_page_view(p->view());

    // Everything after this reads the private copy: a pulled card or a changed file no longer
    // matters.
    PhotoSource source = take_source(newfilename);
    const bool copy_failed = source.copy_failed;
    const bool source_no_space = source.no_space;
    const qint64 free_bytes = source.free_bytes;
    const QString why = source.error;
    const LoadFailure failure = source.failure;
    const std::shared_ptr<Photo> photo = make_photo(std::move(source));
    if (!p || !photo) {
        if (!p)
            return; // deleted by a command that ran meanwhile
        if (source_no_space)
            out_of_room() = free_bytes; // told once for the rest of the drop
        else if (copy_failed)
            dialogs().message(QStringLiteral("Не удалось скопировать файл %1 в рабочую папку программы (%2). "
                                             "Файл не добавлен.")
                                  .arg(name, why));
        else
            dialogs().message(load_failure_message(failure, name));
        if (!p)
            return; // the message box ran the event loop and a command removed it already
        // The page goes; the one after it (the first, as it was the last) becomes current.
        remove_page(p->index());
        return;
    }
    p->view()->set_photo(photo);

    const QString comment =
        intake_comment(p->view()->meta().exif_datetime_original, QDateTime::currentDateTime());
    p->set_caption(build_caption(name, comment));
    create_new_thumb(p->view(), page_count() - 1, p->caption());
    set_current_page(page_count() - 1);
}
