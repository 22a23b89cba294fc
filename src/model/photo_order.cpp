/*
 * Index rules for moving through, removing from and reordering the photo list, all on plain
 * integers, with -1 or an unchanged order for input out of range.
 */
#include "photo_order.h"

int find_next_unprocessed(const QList<int>& codes, int current)
{
    const int n = int(codes.size());
    if (n == 0 || current < 0 || current >= n)
        return -1;
    int k = current;
    // The search looks at current first, so current is its own answer when its code is 0; with
    // codes {1,0,1} and current 2, k runs 2, 0, 1 and 1 is returned.
    for (int examined = 0; examined <= n; ++examined) {
        if (codes[k] == 0)
            return k;
        k = (k + 1) % n;
    }
    return -1;
}

int current_after_removal(int count, int p)
{
    const int left = count - 1;
    if (left <= 0)
        return -1;
    return p < left ? p : 0;
}

QList<int> order_after_move(int count, int from, int to)
{
    QList<int> order;
    for (int i = 0; i < count; ++i)
        order.append(i);
    if (from < 0 || from >= count || to < 0 || to >= count)
        return order;
    order.move(from, to);
    return order;
}
