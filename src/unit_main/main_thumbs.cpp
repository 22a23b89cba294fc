// The main window's side of the thumbnail board: making and refreshing a photo's thumbnail.
#include "unit_main.h"

#include "image_view.h"
#include "photo_page.h"
#include "unit_thumb.h"

#include <QCoreApplication>

void Tform_main::create_new_thumb(ImageView* temp_iev, int index, const QString& /*mname*/)
{
    if (!temp_iev || !form_thumb)
        return;
    // Scaled from the photo in memory; the file is never decoded again.
    const QImage scaled = thumb_picture(temp_iev->image());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    if (!form_thumb)
        return;
    Thumbnail* thumb = form_thumb->add_thumb(scaled, index);
    form_thumb->miniature_draw_labels(thumb);
    thumb->popup_menu = form_thumb->pmenu;
    thumb->setContextMenuPolicy(Qt::DefaultContextMenu);
    form_thumb->board->repaint();
}

void Tform_main::miniature_update()
{
    ImageView* view = current_view();
    if (!view || !form_thumb)
        return;
    const int index = current_index();
    const QImage scaled = thumb_picture(view->image());
    QCoreApplication::processEvents();
    if (!form_thumb)
        return;
    Thumbnail* thumb = form_thumb->thumb_for(index);
    if (!thumb)
        return;
    thumb->set_picture(scaled);
    form_thumb->miniature_draw_labels(thumb);
    form_thumb->update_board();
}
