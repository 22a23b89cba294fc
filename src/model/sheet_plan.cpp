/*
 * Lays the order's photos out on sheets, format by format in code order, each print taking the
 * next slot of its format and opening a new sheet when the slots wrap round. prints() counts the
 * placements over all sheets.
 */
#include "sheet_plan.h"

#include "caption.h"
#include "formats.h"

#include <algorithm>

int SheetPlan::prints() const
{
    int n = 0;
    for (const PlannedSheet& s : sheets)
        n += int(s.placements.size());
    return n;
}

SheetPlan plan_sheets(const QList<OrderEntry>& photos, const PlanOptions& options,
                      const std::function<QSize(quint64)>& size_of)
{
    SheetPlan plan;
    for (int code = 1; code <= format_count; ++code) {
        if (options.current_only && code != options.current_format)
            continue;
        const QList<SheetSlot> format_slots = sheet_slots(code);
        // next carries on from photo to photo, so the copies of one photo and the following photo
        // share sheets.
        int next = 0; // the slot the next print of this format takes
        for (const OrderEntry& p : photos) {
            if (p.code != code || options.leave_out.contains(p.id))
                continue;
            SheetPlacement placement;
            placement.photo = p.id;
            placement.stamp = stamp_text(p.caption);
            const QSize print = size_of ? print_size_for(size_of(p.id), code) : QSize();
            // Each copy is a print of its own, the copies of a photo one after the other.
            for (int copy = 0; copy < std::max(1, p.copies); ++copy) {
                // With 4 slots and 5 prints, next runs 0, 1, 2, 3, 0, and the fifth print opens a
                // second sheet.
                if (next == 0)
                    plan.sheets.append(PlannedSheet{code, {}});
                placement.slot = next;
                placement.at = format_slots[next];
                placement.turn = print.isValid() && needs_turn(print, placement.at.portrait);
                plan.sheets.last().placements.append(placement);
                next = (next + 1) % int(format_slots.size());
            }
        }
    }
    return plan;
}
