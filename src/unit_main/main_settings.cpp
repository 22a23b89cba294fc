// The settings controls of the main window as one value, its journal entry, and the settings
// kept between runs.
#include "controls.h"
#include "unit_layout.h"
#include "unit_main.h"
#include "unit_thumb.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QToolButton>

#include <utility>

WindowSettings Tform_main::window_settings() const
{
    WindowSettings s;
    s.stamp_on = if_comment->isChecked();
    s.stamp.mm_x = mm_x->value();
    s.stamp.mm_y = mm_y->value();
    s.stamp.cell_height = font_size_ed->value();
    s.stamp.font_color = color_font->color();
    s.stamp.border_color = color_border->color();
    s.stamp.bold = if_bold->isChecked();
    s.stamp.italic = if_italic->isChecked();
    s.stamp.underline = if_underline->isChecked();
    s.stamp.border = if_border->isChecked();
    s.stamp.mm_border = mm_border->value();
    // With no layout button checked, checkedId() gives -1, so the format falls back to 1; any
    // checked id of 1 or more is kept as it is.
    s.format = qMax(1, maket_group->checkedId());
    // A negative orientation index, as when no item is chosen, is stored as 0.
    s.orientation = qMax(0, h_or_v->ItemIndex());
    s.auto_advance = next_photo->isChecked();
    s.auto_frame = auto_frame->isChecked();
    s.auto_orientation = auto_orientation->isChecked();
    s.current_only = current_only->isChecked();
    return s;
}

// Each control is set from the value, and its change signals fire as usual; apply_kept_settings
// raises applying_kept_ around this call so those signals write nothing back to the kept file.
void Tform_main::apply_window_settings(const WindowSettings& s)
{
    if_comment->setChecked(s.stamp_on);
    mm_x->setValue(s.stamp.mm_x);
    mm_y->setValue(s.stamp.mm_y);
    font_size_ed->setValue(s.stamp.cell_height);
    color_font->set_color(s.stamp.font_color);
    color_border->set_color(s.stamp.border_color);
    if_bold->setChecked(s.stamp.bold);
    if_italic->setChecked(s.stamp.italic);
    if_underline->setChecked(s.stamp.underline);
    if_border->setChecked(s.stamp.border);
    mm_border->setValue(s.stamp.mm_border);
    // A format with no button of that id changes nothing, since button() returns null, and the
    // choice shown before stays checked.
    if (QAbstractButton* b = maket_group->button(s.format))
        b->setChecked(true);
    // The click handler is taken off while the index is set and put back after, so setting it does
    // not frame the photo anew.
    const auto handler = std::exchange(h_or_v->on_click, nullptr); // the caller frames again
    h_or_v->setItemIndex(s.orientation);
    h_or_v->on_click = handler;
    next_photo->setChecked(s.auto_advance);
    auto_frame->setChecked(s.auto_frame);
    auto_orientation->setChecked(s.auto_orientation);
    current_only->setChecked(s.current_only);
}

// All these controls feed one lambda; call this once, after the controls exist, since every call
// adds another set of connections.
void Tform_main::watch_window_settings()
{
    // Settings alone make no order: they are written with the photos once there are some.
    const auto changed = [this] {
        if (page_count() > 0)
            journal_changed();
        save_kept_settings();
    };
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(if_comment), static_cast<QAbstractButton*>(if_bold),
                               static_cast<QAbstractButton*>(if_italic), static_cast<QAbstractButton*>(if_underline),
                               static_cast<QAbstractButton*>(if_border), static_cast<QAbstractButton*>(next_photo),
                               static_cast<QAbstractButton*>(auto_frame), static_cast<QAbstractButton*>(auto_orientation),
                               static_cast<QAbstractButton*>(current_only)})
        connect(b, &QAbstractButton::toggled, this, changed);
    for (QSpinBox* box : {mm_x, mm_y, font_size_ed, mm_border})
        connect(box, &QSpinBox::valueChanged, this, changed);
    connect(maket_group, &QButtonGroup::idToggled, this, changed);
    // Switching orientation toggles two radio buttons, so changed runs twice; journal_changed
    // folds both into a single write.
    for (QRadioButton* b : h_or_v->findChildren<QRadioButton*>())
        connect(b, &QRadioButton::toggled, this, changed);
    for (ColorSwatch* swatch : {color_font, color_border}) {
        // The swatches have no change signal, so the mouse-up hook is wrapped: the handler set
        // before runs first, then changed.
        swatch->on_mouse_up = [changed, then = std::move(swatch->on_mouse_up)] {
            if (then)
                then();
            changed();
        };
    }
}

KeptSettings Tform_main::kept_settings() const
{
    KeptSettings k;
    k.window = window_settings();
    // Without the thumbnail window the board layout and scale keep the defaults of KeptSettings.
    if (form_thumb) {
        k.board_layout = form_thumb->board_layout();
        k.thumb_scale = form_thumb->thumb_scale();
    }
    k.photo_folder = last_photo_folder;
    k.sheet_file = OpenImageDialog.FileName;
    if (form_layout)
        k.save_file = form_layout->SaveImageEnDialog1.FileName;
    return k;
}

void Tform_main::apply_kept_settings(const KeptSettings& k)
{
    // While this flag is set, save_kept_settings returns at once, so the file is not rewritten
    // from controls only half applied.
    applying_kept_ = true;
    apply_window_settings(k.window);
    if (form_thumb) {
        form_thumb->set_board_layout(k.board_layout);
        form_thumb->set_thumb_scale(k.thumb_scale);
    }
    last_photo_folder = k.photo_folder;
    OpenImageDialog.FileName = k.sheet_file;
    if (form_layout)
        form_layout->SaveImageEnDialog1.FileName = k.save_file;
    applying_kept_ = false;
    if (page_count() > 0)
        set_selection_aspect_and_res(); // the current photo framed by the settings now shown
}

void Tform_main::keep_settings(const QString& file)
{
    kept_file_ = std::make_unique<QSettings>(file, QSettings::IniFormat);
    apply_kept_settings(kept_settings::read(*kept_file_));
    if (form_thumb) {
        // Every earlier connection from this signal to the window is dropped first, so calling
        // keep_settings again still saves once per layout change.
        disconnect(form_thumb, &Tform_thumb::layout_changed, this, nullptr); // one file at a time
        connect(form_thumb, &Tform_thumb::layout_changed, this, [this] { save_kept_settings(); });
    }
    // A file that could not be read is written anew rather than left as it is.
    if (kept_file_->status() != QSettings::NoError)
        kept_file_->clear();
    // Writing straight after reading leaves the file holding every setting as now shown.
    save_kept_settings();
}

void Tform_main::save_kept_settings()
{
    // Before keep_settings has named a file, nothing is saved.
    if (!kept_file_ || applying_kept_)
        return;
    kept_settings::write(*kept_file_, kept_settings());
}
