#include "photo_page.h"

#include "format_pictures.h"
#include "image_view.h"
#include "photo.h"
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

void PhotoPage::set_tag(int code)
{
    tag_ = code;
    refresh_tab();
}

void PhotoPage::set_caption(const QString& caption)
{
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
    if (tag_ >= 0 && tag_ < icons.size())
        tabs_->setTabIcon(i, QIcon(resolution_warning_ ? warning_marked(icons[tag_]) : icons[tag_]));
    emit changed();
}

void PhotoPage::crop_done(int code, bool poor_resolution)
{
    if (view_->photo())
        before_crops_.append({tag_, resolution_warning_});
    resolution_warning_ = poor_resolution;
    set_tag(code);
}

void PhotoPage::restore_state(int code, bool poor_resolution)
{
    before_crops_.clear();
    resolution_warning_ = poor_resolution;
    set_tag(code);
}

bool PhotoPage::undo_edit()
{
    const auto& photo = view_->photo();
    if (!photo || photo->edits().isEmpty())
        return false;
    const bool crop = photo->edits().last().kind == PhotoEdit::Kind::Crop;
    if (!view_->undo_edit())
        return false;
    if (crop && !before_crops_.isEmpty()) {
        const CropState was = before_crops_.takeLast();
        resolution_warning_ = was.poor_resolution;
        set_tag(was.code);
    } else if (crop && std::none_of(photo->edits().begin(), photo->edits().end(),
                                    [](const PhotoEdit& e) { return e.kind == PhotoEdit::Kind::Crop; })) {
        resolution_warning_ = false;
        set_tag(0); // no crop left, whatever its code was
    }
    return true;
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
