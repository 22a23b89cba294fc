// Photo intake: files dropped on the window become photo pages.
#include "caption.h"
#include "dialogs.h"
#include "image_view.h"
#include "load_failure.h"
#include "memory_probe.h"
#include "photo_page.h"
#include "shooting_date.h"
#include "unit_main.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>

namespace {
// Whatever happens while a drop is loaded, the pages are shown again at the end.
struct ShowPagesAgain {
    QTabWidget* pages;
    ~ShowPagesAgain() { pages->show(); }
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
        for (int i = 1; i <= m; ++i) {
            info_panel->setText(QStringLiteral("Загрузка файла %1 из %2").arg(i).arg(m));
            QCoreApplication::processEvents();
            info_panel->repaint();
            QCoreApplication::processEvents();
            add_new_image_from_file(paths[i - 1]);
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

    if (!p->view()->LoadFromFile(newfilename)) {
        dialogs().message(load_failure_message(p->view()->last_load_failure(), name));
        if (!p)
            return; // the message box ran the event loop and a command removed it already
        // The page goes; the one after it (the first, as it was the last) becomes current.
        remove_page(p->index());
        return;
    }

    const QString comment =
        intake_comment(p->view()->meta().exif_datetime_original, QDateTime::currentDateTime());
    p->set_caption(build_caption(name, comment));
    create_new_thumb(p->view(), page_count() - 1, p->caption());
    set_current_page(page_count() - 1);
}
