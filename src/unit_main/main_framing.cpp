// Framing and cropping: the current format, the fixed-ratio selection, the crop.
#include "auto_frame.h"
#include "controls.h"
#include "formats.h"
#include "image_view.h"
#include "photo_order.h"
#include "photo_fit.h"
#include "photo_page.h"
#include "print_resolution.h"
#include "view_geometry.h"
#include "unit_main.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QTabWidget>
#include <QButtonGroup>
#include <QToolButton>

#include <utility>

void Tform_main::set_selection_aspect_and_res()
{
    QToolButton* buttons[] = {maket_1_check, maket_2_check, maket_3_check, maket_4_check};
    // The frame's orientation follows the photo, unless the operator has just chosen it.
    if (auto_orientation && auto_orientation->isChecked() && !orientation_by_operator_ && current_view()) {
        const int code = maket_group->checkedId();
        const int wanted = int(::auto_orientation(current_view()->image_size(), code));
        if (code > 0 && h_or_v->ItemIndex() != wanted) {
            const auto handler = std::exchange(h_or_v->on_click, nullptr); // this is the evaluation
            h_or_v->setItemIndex(wanted);
            h_or_v->on_click = handler;
        }
    }
    // Eight independent tests, formats 1..4, horizontal then vertical each.
    for (int code = 1; code <= format_count; ++code) {
        for (Orientation o : {Orientation::Horizontal, Orientation::Vertical}) {
            if (buttons[code - 1]->isChecked() && h_or_v->ItemIndex() == int(o)) {
                current_format = code;
                current_ratio = selection_ratio(code, o);
            }
        }
    }
    ImageView* view = current_view();
    if (!view)
        return;
    view->DeSelect();
    view->setSelectionAspectRatio(current_ratio);
    view->Fit();
    // A photo already cropped gets no automatic frame, which would invite a second crop, until
    // the operator asks for one (format, orientation, the automatic frame itself).
    const PhotoPage* page = current_page();
    if (auto_frame && auto_frame->isChecked() && (frame_asked_ || (page && page->tag() == 0)))
        view->select(auto_frame_for(view, current_ratio));
}

void Tform_main::ask_for_frame()
{
    frame_asked_ = true;
    set_selection_aspect_and_res();
    frame_asked_ = false;
}

void Tform_main::maket_button_click()
{
    ask_for_frame();
}

void Tform_main::h_or_vClick()
{
    if (!current_page())
        return;
    orientation_by_operator_ = true;
    ask_for_frame();
    orientation_by_operator_ = false;
}

void Tform_main::PageMouseUp(ImageView* sender, Qt::MouseButton button, Qt::KeyboardModifiers, QPoint)
{
    if (button != Qt::RightButton)
        return;
    // A drawn frame turns about its centre with the orientation, as large as it fits.
    ImageView* view = sender ? sender : current_view();
    const QRect drawn = view && view->Selected() ? view->selection() : QRect();
    h_or_v->setItemIndex(h_or_v->ItemIndex() == 0 ? 1 : 0); // runs h_or_vClick
    if (!drawn.isEmpty() && view == current_view())
        view->select(turned_rect(drawn, current_ratio, QRect(QPoint(0, 0), view->image_size())));
}

void Tform_main::SPagesChange()
{
    if (ImageView* view = current_view()) {
        view->Fit();
        set_selection_aspect_and_res();
    }
}

void Tform_main::do_crop()
{
    PhotoPage* p = current_page();
    if (!p || !p->view()->Selected())
        return;
    crop_page(p);
    if (next_photo->isChecked()) {
        const int next = find_next(SPages);
        if (next != -1)
            set_current_page(next);
        SPagesChange();
    }
    get_stat();
}

void Tform_main::crop_page(PhotoPage* p)
{
    const bool poor = poor_print_resolution(p);
    p->view()->CropSel();
    p->view()->DeSelect();
    p->crop_done(current_format, poor);
    photo_edited(p);
    refresh_thumb(p->view()); // while the photo is still the one cropped
}

void Tform_main::fit_photo()
{
    PhotoPage* p = current_page();
    if (!p || !format_row(current_format))
        return;
    // The orientation the frame has now: the operator's, or the photo's own when it follows.
    if (!fit_page(p, current_format, Orientation(h_or_v->ItemIndex())))
        return;
    if (next_photo->isChecked()) {
        const int next = find_next(SPages);
        if (next != -1)
            set_current_page(next);
        SPagesChange();
    } else {
        p->view()->Fit();
    }
    get_stat();
}

bool Tform_main::fit_page(PhotoPage* p, int code, Orientation orientation)
{
    ImageView* view = p->view();
    // A photo fitted before keeps its photo part only: its old paper goes.
    const QRect canvas = fit_canvas(view->photo_part(), code, orientation);
    view->DeSelect();
    // Fitted like this already (or cropped to exactly this print): no edit to undo later.
    if (p->tag() == code && canvas == QRect(QPoint(0, 0), view->image_size()))
        return true;
    if (!view->PadTo(canvas))
        return false;
    const bool poor = resolution_level(effective_dpi(canvas.size(), code)) == ResolutionLevel::Poor;
    p->crop_done(code, poor);
    photo_edited(p);
    refresh_thumb(view);
    return true;
}

int Tform_main::find_next(QTabWidget* pages) const
{
    QList<int> codes;
    for (int i = 0; i < pages->count(); ++i) {
        auto* p = qobject_cast<PhotoPage*>(pages->widget(i));
        codes << (p ? p->tag() : 0);
    }
    return find_next_unprocessed(codes, pages->currentIndex());
}
