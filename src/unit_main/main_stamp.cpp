// The date and comment stamp of a print, read from the main window's stamp controls.
#include "caption.h"
#include "controls.h"
#include "image_view.h"
#include "stamp.h"
#include "unit_main.h"

#include <QCheckBox>
#include <QSpinBox>
#include <QToolButton>

std::optional<StampSettings> Tform_main::stamp_settings() const
{
    if (!if_comment->isChecked())
        return std::nullopt;
    StampSettings s;
    s.mm_x = mm_x->value();
    s.mm_y = mm_y->value();
    s.cell_height = font_size_ed->value();
    s.font_color = color_font->color();
    s.border_color = color_border->color();
    s.bold = if_bold->isChecked();
    s.italic = if_italic->isChecked();
    s.underline = if_underline->isChecked();
    s.border = if_border->isChecked();
    s.mm_border = mm_border->value();
    return s;
}

void Tform_main::print_comment(ImageView* view, const QString& caption)
{
    if (!view)
        return;
    const std::optional<StampSettings> s = stamp_settings();
    const QString text = stamp_text(caption);
    if (!s || text.isEmpty())
        return;
    view->edit_image([&](QImage& print) { draw_stamp(print, text, *s); });
}
