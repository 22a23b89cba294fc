// The main window's side of the thumbnail board: making and refreshing a photo's thumbnail.
#include "unit_main.h"

#include "image_view.h"
#include "photo_page.h"
#include "thumb_geometry.h"
#include "unit_thumb.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
// Position of the photo page that holds view, -1 when it is none.
int page_position(const ImageView* view)
{
    auto* page = view ? qobject_cast<PhotoPage*>(view->parentWidget()) : nullptr;
    return page ? page->index() : -1;
}

// A photo's thumbnail comes from its preview, at the size the whole picture gives.
QImage thumb_of(const ImageView* view)
{
    if (!view->photo())
        return thumb_picture(view->image());
    return thumb_picture(view->screen_picture(), view->image_size());
}
} // namespace

void Tform_main::create_new_thumb(ImageView* temp_iev, int index, const QString& /*mname*/)
{
    if (!temp_iev || !form_thumb)
        return;
    // Scaled from the photo in memory; the file is never decoded again.
    const QImage scaled = thumb_of(temp_iev);
    if (const int now = page_position(temp_iev); now >= 0)
        index = now;
    Thumbnail* thumb = form_thumb->add_thumb(scaled, index);
    form_thumb->miniature_draw_labels(thumb);
    thumb->popup_menu = form_thumb->pmenu;
    thumb->setContextMenuPolicy(Qt::DefaultContextMenu);
    form_thumb->board->repaint();
}

void Tform_main::miniature_update()
{
    refresh_thumb(current_view());
}

void Tform_main::refresh_thumb(ImageView* photo_view)
{
    ImageView* view = photo_view;
    if (!view || !form_thumb)
        return;
    const QImage scaled = thumb_of(view);
    const int index = page_position(view);
    if (index < 0)
        return;
    Thumbnail* thumb = form_thumb->thumb_for(index);
    if (!thumb)
        return;
    thumb->set_picture(scaled);
    form_thumb->miniature_draw_labels(thumb);
    form_thumb->update_board();
}
