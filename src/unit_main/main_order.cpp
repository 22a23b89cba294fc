// The main window as a view of the order: tabs, thumbnails, counters and the journal follow the
// order's signals; deletions are kept so that Ctrl+Z brings them back; closing asks while work
// is unprinted.
#include "dialogs.h"
#include "image_view.h"
#include "order.h"
#include "photo.h"
#include "photo_page.h"
#include "photo_tabs.h"
#include "unit_main.h"
#include "unit_thumb.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSignalBlocker>
#include <QTabBar>

Order& Tform_main::order() const
{
    return *order_;
}

void Tform_main::wire_order()
{
    connect(order_, &Order::inserted, this, &Tform_main::order_inserted);
    connect(order_, &Order::removed, this, &Tform_main::order_removed);
    connect(order_, &Order::moved, this, &Tform_main::order_moved);
    connect(order_, &Order::changed, this, &Tform_main::order_changed);
    connect(order_, &Order::current_changed, this, [this](quint64 id) {
        const int i = order_->index_of(id);
        if (i >= 0 && i != SPages->currentIndex())
            set_current_page(i);
    });
    for (auto signal : {&Order::inserted, &Order::removed})
        connect(order_, signal, this, &Tform_main::journal_changed);
    connect(order_, &Order::moved, this, &Tform_main::journal_changed);
    connect(order_, &Order::changed, this, &Tform_main::journal_changed);

    auto* tabs = static_cast<PhotoTabs*>(SPages);
    // A page added to SPages by hand joins the order where it stands.
    connect(tabs, &PhotoTabs::page_inserted, this, [this](int index) {
        PhotoPage* p = page(index);
        if (!p || p->id() != 0)
            return;
        adopting_ = true;
        const quint64 id =
            order_->insert(index, OrderEntry{0, {}, p->caption(), p->tag(), p->resolution_warning(), {}});
        adopting_ = false;
        p->attach(order_, id);
        unsaved_.insert(id);
        if (SPages->currentWidget() == p)
            order_->set_current(id);
    });
    // A page taken out of SPages by hand leaves the order; positions were the same until now.
    connect(tabs, &PhotoTabs::page_removed, this, [this](int index) {
        if (removing_ || index < 0 || index >= order_->size())
            return;
        adopting_ = true;
        order_->discard(order_->at(index).id);
        adopting_ = false;
    });
    connect(tabs->tabBar(), &QTabBar::tabMoved, this, [this](int from, int to) {
        if (moving_ || from < 0 || from >= order_->size())
            return;
        moving_ = true;
        order_->move(order_->at(from).id, to);
        moving_ = false;
    });
}

void Tform_main::order_inserted(int index, quint64 id)
{
    if (adopting_)
        return;
    const OrderEntry* entry = order_->find(id);
    auto* p = new PhotoPage(SPages, entry->caption);
    p->attach(order_, id);
    changing_page_ = true; // the first tab of an empty set would otherwise report a page change
    SPages->insertTab(index, p, QString());
    changing_page_ = false;
    p->show_entry(*entry);
    wire_page_view(p->view());
    if (incoming_.photo || !incoming_.picture.isNull()) {
        if (incoming_.photo)
            p->view()->set_photo(incoming_.photo);
        else
            p->view()->set_image(incoming_.picture);
        incoming_ = {};
    } else if (const auto kept = kept_.find(id); kept != kept_.end()) {
        if (kept->photo)
            p->view()->set_photo(kept->photo);
        else
            p->view()->set_image(kept->picture);
        kept_.erase(kept);
    }
    unsaved_.insert(id);
    retag_thumbs();
    create_new_thumb(p->view(), index, p->caption());
    if (!dropping_)
        info_panel->hide();
}

void Tform_main::order_removed(int index, quint64 id)
{
    if (adopting_)
        return; // the page is gone already
    PhotoPage* p = page(index);
    if (!p || p->id() != id)
        return;
    // The pixels stay while the removal can be undone.
    if (ImageView* v = p->view(); v->photo())
        kept_.insert(id, Picture{v->photo(), {}});
    else if (!v->image().isNull())
        kept_.insert(id, Picture{nullptr, v->image()});
    {
        // The order decides the next current photo; the tab widget's own choice must not run
        // the page-change handling.
        const QSignalBlocker quiet(SPages);
        removing_ = true;
        SPages->removeTab(index);
        removing_ = false;
        delete p;
    }
    unsaved_.remove(id);
    if (form_thumb) {
        if (Thumbnail* t = form_thumb->thumb_of_photo(id))
            form_thumb->remove_thumb(t);
        retag_thumbs();
    }
}

void Tform_main::order_moved(int from, int to, quint64 /*id*/)
{
    if (!moving_) {
        moving_ = true;
        // The tab bar's move also moves the page in the widget stack. When it shifts the
        // current index it reports a page change; no page change is made here.
        const QSignalBlocker quiet(SPages);
        SPages->tabBar()->moveTab(from, to);
        moving_ = false;
    }
    retag_thumbs();
}

void Tform_main::order_changed(quint64 id)
{
    const int i = order_->index_of(id);
    if (PhotoPage* p = page(i))
        p->show_entry(order_->at(i));
    unsaved_.insert(id);
    if (form_thumb)
        if (Thumbnail* t = form_thumb->thumb_of_photo(id))
            form_thumb->miniature_draw_labels(t);
}

void Tform_main::retag_thumbs()
{
    if (!form_thumb)
        return;
    for (Thumbnail* t : form_thumb->thumbs()) {
        const int now = order_->index_of(t->photo_id);
        if (now >= 0 && now != t->tag) {
            t->tag = now;
            form_thumb->miniature_draw_labels(t);
        }
    }
    form_thumb->update_board(); // a grid follows the new numbers
}

quint64 Tform_main::add_photo(const QString& copy, const QString& caption, std::shared_ptr<Photo> photo,
                              const QString& origin)
{
    incoming_ = Picture{std::move(photo), {}};
    const quint64 id = order_->append(OrderEntry{0, copy, caption, 0, false, {}, origin});
    incoming_ = {};
    return id;
}

QString Tform_main::order_folder_name() const
{
    for (const OrderEntry& e : order_->photos())
        if (!e.origin.isEmpty())
            return QFileInfo(e.origin).dir().dirName();
    return {};
}

void Tform_main::remove_photos(const QList<quint64>& ids)
{
    if (ids.isEmpty())
        return;
    order_->remove(ids);
    // Kept pictures of removals that can no longer be undone are let go.
    const QList<quint64> keep = order_->removed_ids();
    for (auto it = kept_.begin(); it != kept_.end();)
        it = keep.contains(it.key()) ? std::next(it) : kept_.erase(it);
    get_stat();
    if (page_count() == 0) {
        info_panel->setText(drop_hint);
        info_panel->show();
    }
}

bool Tform_main::undo_removal()
{
    if (!order_->can_undo_removal())
        return false;
    const QList<quint64> back = order_->undo_removal();
    info_panel->hide();
    if (ImageView* v = current_view())
        v->Fit();
    set_selection_aspect_and_res();
    get_stat();
    return !back.isEmpty();
}

void Tform_main::photo_edited(PhotoPage* p)
{
    if (!p)
        p = current_page();
    if (p)
        edit_stamps_[p->id()].append(order_->next_stamp());
}

void Tform_main::photos_output(const QList<quint64>& ids)
{
    for (quint64 id : ids)
        unsaved_.remove(id);
}

bool Tform_main::has_unsaved_work() const
{
    return !unsaved_.isEmpty() && !order_->empty();
}

void Tform_main::closeEvent(QCloseEvent* event)
{
    if (has_unsaved_work() &&
        !dialogs().confirm(QStringLiteral("В заказе есть фотографии, которые ещё не напечатаны и не сохранены "
                                          "(%1). Закрыть программу? Заказ будет потерян.")
                               .arg(unsaved_.size()))) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
