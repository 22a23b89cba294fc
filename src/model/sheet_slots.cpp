#include "sheet_slots.h"

#include "formats.h"

namespace {
struct SlotRow {
    int code;
    int x, y;
    bool portrait;
};

// Laid out for 2480 x 3508: format 1 a touching 2 x 2 grid, format 2 two portraits over one
// landscape, format 3 two landscapes 70 px apart, format 4 one portrait with 60 px margins.
constexpr SlotRow slot_rows[] = {
    {1, 59, 65, true},    {1, 1240, 65, true}, {1, 59, 1754, true}, {1, 1240, 1754, true},
    {2, 59, 65, true},    {2, 1240, 65, true}, {2, 59, 1837, false},
    {3, 59, 65, false},   {3, 59, 1789, false},
    {4, 60, 60, true},
};
} // namespace

QList<SheetSlot> sheet_slots(int code)
{
    QList<SheetSlot> result;
    const PrintFormat* f = format_row(code);
    if (!f)
        return result;
    for (const SlotRow& r : slot_rows) {
        if (r.code != code)
            continue;
        // print_size is long x short, i.e. already landscape
        result.append({QPoint(r.x, r.y), r.portrait, r.portrait ? f->print_size.transposed() : f->print_size});
    }
    return result;
}

bool needs_turn(QSize image, bool portrait_slot)
{
    return portrait_slot ? image.width() > image.height() : image.width() < image.height();
}
