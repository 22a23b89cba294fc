#pragma once
// Searches and position rules over the ordered photo set, by format codes.
#include <QList>

// Index of the nearest photo with code 0, starting at current and going on cyclically
// (n + 1 pages looked at); -1 when none.
int find_next_unprocessed(const QList<int>& codes, int current);

// The page that becomes current after removing position p from a set of count pages
// (count before removal): the following page, the first after the last, -1 when none is left.
int current_after_removal(int count, int p);

// Positions in the order a page move leaves them: moving from -> to in a list of count.
// Result[i] = former position of the page now at i.
QList<int> order_after_move(int count, int from, int to);
