// Sheet pages of the sheets window: planned on a template or loaded from a ready file.
#include "formats.h"
#include "image_view.h"
#include "sheet_render.h"
#include "unit_layout.h"
#include "unit_main.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>

std::shared_ptr<SheetRecipe> Tform_main::create_new_layout_tab(int layout)
{
    const PrintFormat* format = format_row(layout);
    if (!format) {
        form_layout->add_sheet(QFileInfo(OpenImageDialog.FileName).fileName(), layout);
        return nullptr; // the caller loads the ready sheet
    }
    auto recipe = std::make_shared<SheetRecipe>();
    recipe->code = layout;
    recipe->template_path = program_folder + format->template_file;
    recipe->stamp = stamp_settings();
    // A blank A4 page at 300 dpi stands in for a template that cannot be read.
    if (!sheet_render::template_readable(recipe->template_path)) {
        const QString text = QStringLiteral("Не найден шаблон: ") + recipe->template_path;
        set_status(text);
        form_layout->set_status(text);
    }
    form_layout->add_planned_sheet(format->sheet_caption, layout, recipe);
    return recipe;
}

void Tform_main::add_ready_layout()
{
    if (!OpenImageDialog.Execute())
        return;
    create_new_layout_tab(0);
    ImageView* view = form_layout->current_sheet_view();
    // An undecodable file leaves its named, empty page for the operator to delete.
    view->LoadFromFile(OpenImageDialog.FileName);
    view->Fit(); // and it keeps fitting when its page is laid out
}
