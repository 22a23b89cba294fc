// Sheet pages of the sheets window: made from a template or loaded from a ready file.
#include "formats.h"
#include "image_view.h"
#include "unit_layout.h"
#include "unit_main.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>

namespace {
// A blank A4 page at 300 dpi stands in for a template that cannot be read.
void blank_sheet(ImageView* view)
{
    QImage page(sheet_width, sheet_height, QImage::Format_RGB32);
    page.fill(Qt::white);
    view->meta() = ImageMeta();
    view->meta().dpi_x = sheet_dpi;
    view->meta().dpi_y = sheet_dpi;
    view->set_image(std::move(page));
}

// Photos are painted onto the sheet, which needs a format QPainter can draw on.
bool paintable(QImage::Format f)
{
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}
} // namespace

void Tform_main::create_new_layout_tab(int layout)
{
    const PrintFormat* format = format_row(layout);
    const QString caption = format ? format->sheet_caption : QFileInfo(OpenImageDialog.FileName).fileName();
    ImageView* view = form_layout->add_sheet(caption, layout);
    if (!format)
        return; // the caller loads the ready sheet
    const QString path = program_folder + format->template_file;
    if (!view->LoadFromFile(path)) {
        blank_sheet(view);
        const QString text = QStringLiteral("Не найден шаблон: ") + path;
        set_status(text);
        form_layout->set_status(text);
        return;
    }
    if (!paintable(view->image().format()))
        view->set_image(view->image().convertToFormat(QImage::Format_RGB32));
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
