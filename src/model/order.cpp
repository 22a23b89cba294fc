/*
 * Keeps the order's photo list together with an id-to-position hash; every change goes through
 * methods that update both and then emit a signal for the views. Removals are stacked with their
 * former positions so the last one can be undone. Each photo keeps the code and mark it had before
 * each crop: crop_undone pops them and restore_state clears them. Positions change only in insert,
 * take and move, and each of these reindexes from the first shifted position.
 */
#include "order.h"

#include "caption.h"
#include "photo_order.h"

#include <algorithm>

QString OrderEntry::name() const
{
    return parse_caption(caption).name;
}

QString OrderEntry::comment() const
{
    return parse_caption(caption).comment;
}

int Order::index_of(quint64 id) const
{
    // Unknown ids give -1; id 0 is never stored because insert replaces it.
    return index_.value(id, -1);
}

const OrderEntry* Order::find(quint64 id) const
{
    const int i = index_of(id);
    return i < 0 ? nullptr : &photos_[i];
}

OrderEntry* Order::find_mut(quint64 id)
{
    const int i = index_of(id);
    return i < 0 ? nullptr : &photos_[i];
}

QList<int> Order::codes() const
{
    QList<int> codes;
    codes.reserve(photos_.size());
    for (const OrderEntry& p : photos_)
        codes << p.code;
    return codes;
}

QList<int> Order::print_codes() const
{
    QList<int> codes;
    codes.reserve(photos_.size());
    // A processed photo adds its code once per copy, an unprocessed one a single 0: code 2 with 3
    // copies gives 2, 2, 2, while code 0 with 5 copies gives just 0.
    for (const OrderEntry& p : photos_)
        for (int k = 0; k < (p.processed() ? p.copies : 1); ++k)
            codes << p.code;
    return codes;
}

// Rewrites the hash for every position from from to the end; the callers leave the entries before
// from where they were.
void Order::reindex(int from)
{
    for (int i = std::max(0, from); i < size(); ++i)
        index_[photos_[i].id] = i;
}

void Order::set_current(quint64 id)
{
    // An id not in the order is ignored, while 0 clears the current photo; the signal fires only
    // on a real change.
    if (id != 0 && index_of(id) < 0)
        return;
    if (current_ == id)
        return;
    current_ = id;
    emit current_changed(id);
}

quint64 Order::insert(int index, OrderEntry photo)
{
    // A zero or taken id gets a fresh one, and next_id_ then moves past whatever id is used, so an
    // id brought back by undo is never handed out again.
    if (photo.id == 0 || index_.contains(photo.id))
        photo.id = next_id_;
    next_id_ = std::max(next_id_, photo.id + 1);
    index = std::clamp(index, 0, size());
    const quint64 id = photo.id;
    photos_.insert(index, std::move(photo));
    reindex(index);
    emit inserted(index, id);
    return id;
}

void Order::take(int index)
{
    // count is the size before removal; it is passed with the removed position to
    // current_after_removal, and a negative result clears the current photo.
    const quint64 id = photos_[index].id;
    const int count = size();
    photos_.removeAt(index);
    index_.remove(id);
    reindex(index);
    emit removed(index, id);
    // The removal rule: the following photo becomes current, the first after the last.
    const int next = current_after_removal(count, index);
    set_current(next >= 0 ? photos_[next].id : 0);
}

void Order::remove(const QList<quint64>& ids)
{
    Removal removal;
    for (quint64 id : ids) {
        // Unknown ids and ids listed twice are skipped, so each position is saved once, with a
        // copy of its entry.
        const int i = index_of(id);
        if (i >= 0 && std::none_of(removal.photos.begin(), removal.photos.end(),
                                   [i](const auto& r) { return r.first == i; }))
            removal.photos.append({i, photos_[i]});
    }
    if (removal.photos.isEmpty())
        return;
    // Removing positions 1 and 3 takes 3 first, so 1 still names the intended photo.
    std::sort(removal.photos.begin(), removal.photos.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // From the back, so the positions of the rest hold, as deleting one by one from the end.
    for (auto r = removal.photos.crbegin(); r != removal.photos.crend(); ++r)
        take(r->first);
    removal.stamp = next_stamp();
    removals_.append(std::move(removal));
}

void Order::discard(quint64 id)
{
    const int i = index_of(id);
    if (i >= 0)
        take(i);
}

QList<quint64> Order::undo_removal()
{
    QList<quint64> back;
    if (removals_.isEmpty())
        return back;
    // The saved positions are ascending, so inserting in that order rebuilds the old list:
    // positions 1 and 3 go back at 1, then at 3. Their ids are free again, so insert keeps them.
    const Removal removal = removals_.takeLast();
    for (const auto& [index, photo] : removal.photos)
        back << insert(index, photo);
    if (!back.isEmpty())
        set_current(back.first());
    return back;
}

QList<quint64> Order::removed_ids() const
{
    QList<quint64> ids;
    // Covers every removal still on the stack, not only the last.
    for (const Removal& r : removals_)
        for (const auto& p : r.photos)
            ids << p.second.id;
    return ids;
}

void Order::move(quint64 id, int to)
{
    const int from = index_of(id);
    if (from < 0 || to < 0 || to >= size() || from == to)
        return;
    photos_.move(from, to);
    // Only positions between from and to shift, and reindexing from the lower one covers them.
    reindex(std::min(from, to));
    emit moved(from, to, id);
}

void Order::set_caption(quint64 id, const QString& caption)
{
    OrderEntry* p = find_mut(id);
    if (!p || p->caption == caption)
        return;
    p->caption = caption;
    emit changed(id);
}

void Order::set_code(quint64 id, int code)
{
    OrderEntry* p = find_mut(id);
    if (!p || p->code == code)
        return;
    p->code = code;
    emit changed(id);
}

void Order::set_copies(quint64 id, int copies)
{
    OrderEntry* p = find_mut(id);
    // Clamped before the lookup: 0 becomes 1 and 150 becomes 99.
    copies = std::clamp(copies, 1, max_copies);
    if (!p || p->copies == copies)
        return;
    p->copies = copies;
    emit changed(id);
}

void Order::crop_done(quint64 id, int code, bool poor_resolution)
{
    OrderEntry* p = find_mut(id);
    if (!p)
        return;
    // The old code and mark are pushed before being overwritten, so crop_undone pops them in
    // reverse order.
    p->before_crops.append({p->code, p->poor_resolution});
    p->code = code;
    p->poor_resolution = poor_resolution;
    emit changed(id);
}

void Order::crop_undone(quint64 id, bool crops_left)
{
    OrderEntry* p = find_mut(id);
    if (!p)
        return;
    // With an empty history, code and mark stay as they are unless crops_left is false.
    if (!p->before_crops.isEmpty()) {
        const OrderEntry::Before was = p->before_crops.takeLast();
        p->code = was.code;
        p->poor_resolution = was.poor_resolution;
    }
    if (!crops_left) {
        p->code = 0; // no crop left, whatever its code was
        p->poor_resolution = false;
    }
    emit changed(id);
}

void Order::restore_state(quint64 id, int code, bool poor_resolution)
{
    OrderEntry* p = find_mut(id);
    if (!p)
        return;
    // The history is dropped, so a later crop_undone has nothing to pop and relies on crops_left
    // alone.
    p->before_crops.clear();
    p->code = code;
    p->poor_resolution = poor_resolution;
    emit changed(id);
}
