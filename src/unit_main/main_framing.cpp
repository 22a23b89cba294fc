// Framing and cropping: the current format, the fixed-ratio selection, the crop.
#include "controls.h"
#include "formats.h"
#include "image_view.h"
#include "photo_order.h"
#include "photo_page.h"
#include "unit_main.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QTabWidget>
#include <QToolButton>

void Tform_main::set_selection_aspect_and_res()
{
    QToolButton* buttons[] = {maket_1_check, maket_2_check, maket_3_check, maket_4_check};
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
    QCoreApplication::processEvents();
}

void Tform_main::maket_button_click()
{
    set_selection_aspect_and_res();
}

void Tform_main::h_or_vClick()
{
    if (current_page())
        set_selection_aspect_and_res();
}

void Tform_main::PageMouseUp(ImageView*, Qt::MouseButton button, Qt::KeyboardModifiers, QPoint)
{
    if (button != Qt::RightButton)
        return;
    h_or_v->setItemIndex(h_or_v->ItemIndex() == 0 ? 1 : 0); // runs h_or_vClick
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
    const bool poor = poor_print_resolution(p);
    p->view()->CropSel();
    p->view()->DeSelect();
    p->crop_done(current_format, poor);
    miniature_update();
    if (next_photo->isChecked()) {
        const int next = find_next(SPages);
        if (next != -1)
            set_current_page(next);
        SPagesChange();
    }
    get_stat();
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
