// Composition of the cropped photos onto A4 sheets, and the memory guard of a run.
//
// Composition plans: which print goes on which sheet, in which slot, turned or not, with
// which stamp. No pixel is made here; a sheet's 300 dpi pixels are made from its plan when it
// is printed or saved, and the sheets window shows it drawn small from the photos' previews.
#include "dialogs.h"
#include "format_pictures.h"
#include "formats.h"
#include "image_view.h"
#include "memory_probe.h"
#include "photo_page.h"
#include "print_runs.h"
#include "sheet_plan.h"
#include "sheet_render.h"
#include "sheet_slots.h"
#include "unit_layout.h"
#include "unit_main.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>

#include <memory>

std::function<PictureSource(const PhotoPage*, int code)>& picture_source_of()
{
    static std::function<PictureSource(const PhotoPage*, int)> source = [](const PhotoPage* page, int code) {
        return page->print_picture_source(code);
    };
    return source;
}

void Tform_main::SpeedButton5Click()
{
    if (loading()) {
        set_status(QStringLiteral("Дождитесь окончания загрузки фотографий, затем выполните компоновку."));
        return;
    }
    const int processed = processed_count();
    const int shown_format = processed > 0 && current_page() ? current_page()->tag() : 0;
    if (shown_format == 0 && current_only->isChecked())
        current_only->setChecked(false);

    info_panel->setText(QStringLiteral("Ждите... идет компоновка..."));
    info_panel->show();
    info_panel->repaint();

    form_layout->set_icons(image_list());

    // The plan: which print goes where, from the order as it is now; the order cannot change
    // while the sheets window is open.
    const PlanOptions options{current_only->isChecked(), shown_format, {}};
    const auto size_of = [this](quint64 id) {
        const PhotoPage* p = page(order().index_of(id));
        return p ? p->view()->image_size() : QSize();
    };
    const SheetPlan plan = plan_sheets(order().photos(), options, size_of);

    // A sheet is its plan: each photo's picture sources are taken once, and its pixels are made
    // only when a sheet is printed or saved. Where each photo's prints go: sheet, placement.
    QHash<quint64, SheetPrint> print_of;
    QHash<quint64, QList<QPair<int, int>>> where;
    for (int s = 0; s < plan.sheets.size(); ++s)
        for (int k = 0; k < plan.sheets[s].placements.size(); ++k) {
            const quint64 id = plan.sheets[s].placements[k].photo;
            where[id].append({s, k});
            if (print_of.contains(id))
                continue;
            const PhotoPage* p = page(order().index_of(id));
            SheetPrint print;
            print.photo = id;
            print.caption = p->caption();
            print.full = picture_source_of()(p, plan.sheets[s].code);
            print.preview = p->screen_picture_job();
            print_of.insert(id, std::move(print));
        }
    // The visits of the passes, format by format over the whole order: the memory guard runs
    // at every visit, a print or not, and a stop keeps the sheets planned so far.
    QList<quint64> visits;
    for (int code = 1; code <= format_count; ++code) {
        if (options.current_only && code != shown_format)
            continue;
        for (const OrderEntry& p : order().photos())
            visits << (p.code == code && where.contains(p.id) ? p.id : 0);
    }

    const int first_tab = form_layout->sheet_count();
    QList<std::shared_ptr<SheetRecipe>> sheets;
    // Each new sheet is made current as it is added; only the one shown at the end is drawn.
    QSignalBlocker quiet(form_layout->LPages);
    for (const quint64 id : std::as_const(visits)) {
        if (no_more_free_memory())
            return; // the guard has told the operator and shown the sheets
        if (id == 0)
            continue;
        for (const auto& [s, k] : where.value(id)) {
            const PlannedSheet& planned = plan.sheets[s];
            const SheetPlacement& placement = planned.placements[k];
            while (sheets.size() <= s)
                sheets << create_new_layout_tab(plan.sheets[sheets.size()].code); // made current
            SheetPrint print = print_of.value(id);
            print.at = placement.at;
            print.turn = placement.turn;
            print.stamp = placement.stamp;
            sheets[s]->prints << std::move(print);
            form_layout->add_sheet_photo(first_tab + s, id);
        }
    }

    info_panel->setText(QString());
    info_panel->hide();
    quiet.unblock();
    if (form_layout->sheet_count() > 0) {
        form_layout->LPages->setCurrentIndex(0);
        form_layout->LPagesChange();
    }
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
    if (form_layout->sheet_count() > 0) {
        form_layout->LPages->setCurrentIndex(form_layout->sheet_count() - 1);
        form_layout->LPagesChange();
    }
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
