// Composition of the cropped photos onto A4 sheets, and the memory guard of a run.
#include "dialogs.h"
#include "format_pictures.h"
#include "formats.h"
#include "image_view.h"
#include "memory_probe.h"
#include "photo_page.h"
#include "sheet_slots.h"
#include "unit_layout.h"
#include "unit_main.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QTabWidget>

#include <memory>

void Tform_main::SpeedButton5Click()
{
    const int processed = processed_count();
    const int shown_format = processed > 0 && current_page() ? current_page()->tag() : 0;
    if (shown_format == 0 && current_only->isChecked())
        current_only->setChecked(false);

    QCoreApplication::processEvents();
    info_panel->setText(QStringLiteral("Ждите... идет компоновка..."));
    info_panel->show();
    QCoreApplication::processEvents();

    form_layout->set_icons(image_list());

    // One hidden working image for the whole run; photo pages are only read.
    std::unique_ptr<ImageView> work(new ImageView(this));
    work->hide();
    work->set_selectable(false);

    for (int code = 1; code <= format_count; ++code) {
        const PrintFormat* format = format_row(code);
        const QList<SheetSlot> places = sheet_slots(code);
        int placed = 0; // prints on this format's current sheet
        const int pages = page_count();
        for (int i = 0; i < pages; ++i) {
            if (current_only->isChecked() && code != shown_format)
                break;
            if (no_more_free_memory())
                return; // the guard has told the operator and shown the sheets
            PhotoPage* p = page(i);
            if (p->tag() != code)
                continue;
            set_status(QStringLiteral("Обрабатываю: ") + p->caption());
            work->set_image(p->view()->image()); // shared until resized
            if (placed == 0)
                create_new_layout_tab(code);
            resize(work.get(), code);
            print_comment(work.get(), p->caption());
            const SheetSlot& place = places[placed];
            if (needs_turn(work->image().size(), place.portrait))
                work->Rotate(90);
            if (ImageView* sheet = form_layout->current_sheet_view()) {
                const QImage& print = work->image();
                sheet->edit_image([&](QImage& page_image) {
                    QPainter painter(&page_image);
                    painter.setCompositionMode(QPainter::CompositionMode_Source);
                    painter.drawImage(place.origin, print);
                });
            }
            placed = (placed + 1) % format->capacity;
        }
    }
    work.reset();

    info_panel->setText(QString());
    info_panel->hide();
    if (form_layout->sheet_count() > 0)
        form_layout->LPages->setCurrentIndex(0);
    set_status(QStringLiteral("OK"));
    dialogs().show_modal(form_layout);
}

bool Tform_main::no_more_free_memory()
{
    if (whole_megabytes(check_memory()) <= memory_limit + 200)
        return false;
    const qint64 megabytes = whole_megabytes(check_memory());
    dialogs().message(QStringLiteral("Программа занимает критический объем оперативной памяти (") +
                      QString::number(megabytes) +
                      QStringLiteral(" mb). Компоновка остановлена. Завершите работу с уже добавленными файлами, "
                                     "затем приступайте к работе над новыми."));
    info_panel->setText(QString());
    info_panel->hide();
    set_status(QStringLiteral("Компоновка прервана."));
    if (form_layout->sheet_count() > 0)
        form_layout->LPages->setCurrentIndex(form_layout->sheet_count() - 1);
    dialogs().show_modal(form_layout);
    return true;
}

void Tform_main::resize(ImageView* view, int format_code)
{
    if (!view)
        return;
    const QSize size = print_size_for(view->image().size(), format_code);
    if (size != view->image().size())
        view->Resample(size.width(), size.height());
}
