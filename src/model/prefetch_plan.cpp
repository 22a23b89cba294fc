/*
 * Builds the prefetch list through one add step that drops duplicates, out-of-range indices and
 * current, so the list keeps its urgency order: next, then ahead, then behind.
 */
#include "prefetch_plan.h"

QList<int> prefetch_plan(int current, int previous, int count, int next, int ahead)
{
    QList<int> plan;
    if (current < 0 || current >= count)
        return plan;
    auto add = [&](int i) {
        if (i >= 0 && i < count && i != current && !plan.contains(i))
            plan.append(i);
    };
    // A previous above current means travel toward lower indices; a previous of -1 counts as
    // forward.
    const int step = previous >= 0 && previous > current ? -1 : 1;
    add(next);
    for (int k = 1; k <= ahead; ++k)
        add(current + k * step);
    add(current - step);
    return plan;
}
