// Commands on the current photo (rotate, comment, delete), bulk deletes and the keyboard map.
#include "caption.h"
#include "dialogs.h"
#include "image_view.h"
#include "photo_page.h"
#include "order.h"
#include "unit_main.h"
#include "unit_thumb.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>

namespace {
// Turns the current photo; a quarter turn refits it, a half turn keeps the zoom.
void turn_current(Tform_main* w, double degrees, bool fit)
{
    ImageView* v = w->current_view();
    if (!v)
        return;
    v->Rotate(degrees);
    w->photo_edited();
    if (fit)
        v->Fit();
    w->miniature_update();
}
} // namespace

void Tform_main::bbb_rotate_rClick()
{
    turn_current(this, -90, true);
}

void Tform_main::bbb_rotate_lClick()
{
    turn_current(this, 90, true);
}

void Tform_main::bbb_rotate180Click()
{
    turn_current(this, 180, false);
}

void Tform_main::bbb_set_commentClick()
{
    PhotoPage* p = current_page();
    if (!p)
        return;
    const CaptionParts parts = parse_caption(p->caption());
    QString text = parts.comment;
    if (!dialogs().input_query(QStringLiteral("Комментарий (например, дата, место снимка)"),
                               QStringLiteral("Введите текст:"), text))
        return;
    p->set_caption(build_caption(parts.name, sanitize_comment(text)));
}

void Tform_main::bbb_deleteClick()
{
    const int i = current_index();
    if (i >= 0)
        delete_photo(i);
}

// Each a single deletion: one Ctrl+Z brings all of its photos back.
void Tform_main::DEL_ALLClick()
{
    QList<quint64> ids;
    for (const OrderEntry& p : order().photos())
        ids << p.id;
    remove_photos(ids);
}

void Tform_main::DEL_READYClick()
{
    QList<quint64> ids;
    for (const OrderEntry& p : order().photos())
        if (p.processed())
            ids << p.id;
    remove_photos(ids);
}

void Tform_main::delete_photo(int photo_number)
{
    if (PhotoPage* p = page(photo_number))
        remove_photos({p->id()});
}

void Tform_main::change_copies(int by)
{
    PhotoPage* p = current_page();
    if (!p)
        return;
    order().set_copies(p->id(), order().at(p->index()).copies + by);
    const int n = order().at(p->index()).copies;
    refresh_thumb(p->view()); // drawn anew: a mark for fewer copies must go
    get_stat();
    set_status(QStringLiteral("Копий этой фотографии: %1 (клавиши + и -)").arg(n));
}

void Tform_main::undo_last_edit()
{
    PhotoPage* p = current_page();
    // A deletion made after the shown photo's last crop or turn is undone first.
    const QList<quint64> stamps = p ? edit_stamps_.value(p->id()) : QList<quint64>();
    if (order().last_removal_stamp() > (stamps.isEmpty() ? 0 : stamps.last())) {
        undo_removal();
        return;
    }
    if (!p || !p->undo_edit())
        return;
    if (!stamps.isEmpty())
        edit_stamps_[p->id()].removeLast();
    p->view()->Fit();
    miniature_update();
    get_stat();
}

void Tform_main::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Space:
        SpeedButton1Click();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        do_crop();
        break;
    case Qt::Key_PageUp:
        if (current_index() > 0)
            SPages->setCurrentIndex(current_index() - 1); // runs the page-change handling
        break;
    case Qt::Key_PageDown:
        if (current_index() >= 0 && current_index() < page_count() - 1)
            SPages->setCurrentIndex(current_index() + 1);
        break;
    case Qt::Key_End:
    case Qt::Key_Home: {
        ImageView* v = current_view();
        if (!v)
            break;
        v->DeSelect();
        set_current_page(key == Qt::Key_Home ? 0 : page_count() - 1);
        // With the automatic frame the photo reached is framed as after PgUp and PgDn, so that
        // Enter crops it.
        if (auto_frame->isChecked())
            SPagesChange();
        else if (ImageView* reached = current_view())
            reached->Fit();
        break;
    }
    case Qt::Key_Delete:
        bbb_deleteClick();
        break;
    case Qt::Key_F5:
        bbb_rotate_lClick();
        break;
    case Qt::Key_F6:
        bbb_rotate_rClick();
        break;
    case Qt::Key_F7:
        bbb_rotate180Click();
        break;
    case Qt::Key_Insert:
        bbb_set_commentClick();
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: // "+" without Shift
        change_copies(+1);
        break;
    case Qt::Key_Minus:
        change_copies(-1);
        break;
    case Qt::Key_F: // "fit": the whole photo with white borders
        fit_photo();
        break;
    default:
        break;
    }
}
