#include "photo_page.h"

#include "format_pictures.h"
#include "formats.h"
#include "image_view.h"
#include "order.h"
#include "photo.h"
#include "photo_fit.h"
#include "print_job.h"
#include "tab_caption.h"

#include <QTabBar>

#include <algorithm>
#include <QTabWidget>
#include <QVBoxLayout>

PhotoPage::PhotoPage(QTabWidget* tabs, const QString& caption)
    : tabs_(tabs), view_(new ImageView(this)), caption_(caption)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
}

int PhotoPage::index() const
{
    return tabs_ ? tabs_->indexOf(const_cast<PhotoPage*>(this)) : -1;
}

void PhotoPage::attach(Order* order, quint64 id)
{
    order_ = order;
    id_ = id;
}

void PhotoPage::show_entry(const OrderEntry& entry)
{
    caption_ = entry.caption;
    tag_ = entry.code;
    resolution_warning_ = entry.poor_resolution;
    copies_ = entry.copies;
    refresh_tab();
}

void PhotoPage::set_tag(int code)
{
    if (order_ && order_->find(id_)) {
        order_->set_code(id_, code);
        refresh_tab(); // also when the code was already this one
        return;
    }
    tag_ = code;
    refresh_tab();
}

void PhotoPage::set_caption(const QString& caption)
{
    if (order_ && order_->find(id_)) {
        order_->set_caption(id_, caption);
        return;
    }
    caption_ = caption;
    refresh_tab();
}

void PhotoPage::refresh_tab()
{
    const int i = index();
    if (i < 0)
        return;
    // Long names are shortened in the middle so the date and the format icon stay in view;
    // the whole caption is the tooltip. "&" would turn into a mnemonic marker on the tab.
    tabs_->setTabText(i, tab_text(caption_, tabs_->tabBar()->font()).replace('&', QLatin1String("&&")));
    tabs_->setTabToolTip(i, resolution_warning_ ? caption_ + QLatin1Char('\n') + low_resolution_tip : caption_);
    const auto& icons = image_list();
    if (tag_ >= 0 && tag_ < icons.size()) {
        QPixmap icon = resolution_warning_ ? warning_marked(icons[tag_]) : icons[tag_];
        tabs_->setTabIcon(i, QIcon(copies_ > 1 ? copies_marked(icon, copies_) : icon));
    }
    emit changed();
}

void PhotoPage::crop_done(int code, bool poor_resolution)
{
    if (order_ && order_->find(id_)) {
        order_->crop_done(id_, code, poor_resolution);
        return;
    }
    resolution_warning_ = poor_resolution;
    set_tag(code);
}

void PhotoPage::restore_state(int code, bool poor_resolution)
{
    if (order_ && order_->find(id_)) {
        order_->restore_state(id_, code, poor_resolution);
        return;
    }
    resolution_warning_ = poor_resolution;
    set_tag(code);
}

bool PhotoPage::undo_edit()
{
    const auto& photo = view_->photo();
    if (!photo || photo->edits().isEmpty())
        return false;
    // A fit (white paper around the photo) gave a format code as a crop does.
    const auto framing = [](const PhotoEdit& e) { return e.kind != PhotoEdit::Kind::Turn; };
    const bool crop = framing(photo->edits().last());
    if (!view_->undo_edit())
        return false;
    const bool crops_left = std::any_of(photo->edits().begin(), photo->edits().end(), framing);
    if (crop && order_ && order_->find(id_)) {
        order_->crop_undone(id_, crops_left);
    } else if (crop && !crops_left) {
        resolution_warning_ = false;
        set_tag(0); // no crop left, whatever its code was
    }
    return true;
}

std::function<QImage(QString* error)> PhotoPage::print_picture_source(int code) const
{
    const QSize print = print_size_for(view_->image_size(), code);
    const auto& photo = view_->photo();
    if (!photo || !photo->frame().padded())
        return full_picture_source(print * 2);
    // Only the photo is decoded and scaled; the paper around it is never made at full size.
    const Photo::Snapshot snapshot = photo->snapshot();
    const QRect place = print_part(snapshot.frame.canvas, snapshot.frame.picture(), print);
    const Photo::Snapshot bare = Photo::unpadded(snapshot);
    return [bare, print, place](QString* error) {
        const QImage part = Photo::render(bare, error, place.size() * 2);
        if (part.isNull())
            return part;
        QImage made = print_on_white(part, print, place);
        if (made.isNull() && error)
            *error = QStringLiteral("недостаточно памяти");
        return made;
    };
}

std::function<QImage(QString* error)> PhotoPage::full_picture_source(QSize at_least) const
{
    if (const auto& photo = view_->photo()) {
        const Photo::Snapshot snapshot = photo->snapshot();
        return [snapshot, at_least](QString* error) { return Photo::render(snapshot, error, at_least); };
    }
    const QImage picture = view_->image(); // plain pixels: shared, never written
    return [picture](QString* error) {
        if (picture.isNull() && error)
            *error = QStringLiteral("нет изображения");
        return picture;
    };
}

std::function<QImage()> PhotoPage::screen_picture_job() const
{
    if (const auto& photo = view_->photo()) {
        if (auto job = photo->screen_picture_job())
            return job;
        // No preview at hand: the full picture, reduced as far as it comes.
        const Photo::Snapshot snapshot = photo->snapshot();
        const QSize box = photo_cache::preview_box();
        return [snapshot, box] { return Photo::render(snapshot, nullptr, box); };
    }
    const QImage picture = view_->image(); // plain pixels: shared, never written
    return [picture] { return picture; };
}
