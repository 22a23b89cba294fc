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
    const WindowSettings s = window_settings();
    if (!s.stamp_on)
        return std::nullopt;
    return s.stamp;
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
