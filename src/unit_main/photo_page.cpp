#include "photo_page.h"

#include "format_pictures.h"
#include "image_view.h"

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
    // "&" would turn into a mnemonic marker on the tab.
    tabs_->setTabText(i, QString(caption_).replace('&', QLatin1String("&&")));
    const auto& icons = image_list();
    if (tag_ >= 0 && tag_ < icons.size())
        tabs_->setTabIcon(i, QIcon(icons[tag_]));
}

std::function<QImage(QString* error)> PhotoPage::full_picture_source() const
{
    // A shared copy: the page keeps its pixels, the run reads them.
    QImage picture = view_->image();
    return [picture](QString* error) {
        if (picture.isNull() && error)
            *error = QStringLiteral("нет изображения");
        return picture;
    };
}
