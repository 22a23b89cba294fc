#pragma once
// The order: the photos in the operator's order, each with a stable id and everything about it
// that is not pixels. The photo tabs, the thumbnail board, the counters and the journal show it;
// commands change it here and the views follow its signals.
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

struct OrderEntry {
    quint64 id = 0;      // given by the order, never reused in a run
    QString copy;        // the private copy of the dropped file; empty for a plain picture
    QString caption;     // name, " <", comment, ">" (the caption grammar)
    int code = 0;        // format code, 0 = not cropped
    bool poor_resolution = false; // cropped too coarse for its print size
    // The code and mark before each crop among the photo's edits, oldest first: undoing a crop
    // brings them back.
    struct Before {
        int code = 0;
        bool poor_resolution = false;
        bool operator==(const Before&) const = default;
    };
    QList<Before> before_crops;
    QString origin; // the file as it was dropped; empty for a photo of a restored order
    int copies = 1; // prints of it the customer ordered

    QString name() const;    // the caption's file name part
    QString comment() const; // the caption's comment part
    bool processed() const { return code > 0; }
    bool operator==(const OrderEntry&) const = default;
};

class Order : public QObject {
    Q_OBJECT
public:
    explicit Order(QObject* parent = nullptr) : QObject(parent) {}

    int size() const { return int(photos_.size()); }
    bool empty() const { return photos_.isEmpty(); }
    const OrderEntry& at(int index) const { return photos_[index]; }
    int index_of(quint64 id) const; // -1 when not in the order
    const OrderEntry* find(quint64 id) const;
    const QList<OrderEntry>& photos() const { return photos_; }
    QList<int> codes() const;
    // The format code of every print, copies counted (an unprocessed photo counts once, as 0):
    // what the paper counters and the summary count.
    QList<int> print_codes() const;

    // The photo shown; 0 when none.
    quint64 current() const { return current_; }
    int current_index() const { return index_of(current_); }
    void set_current(quint64 id);

    // Puts photo at index (clamped to the ends); a photo without an id gets a new one.
    quint64 insert(int index, OrderEntry photo);
    quint64 append(OrderEntry photo) { return insert(size(), std::move(photo)); }
    // Takes photos out; the removal is remembered so that undo_removal() puts them back. The
    // current photo, when removed, passes to the one that took its place (the first after the
    // last).
    void remove(const QList<quint64>& ids);
    // Takes a photo out for good (refused at intake): nothing to undo.
    void discard(quint64 id);
    bool can_undo_removal() const { return !removals_.isEmpty(); }
    // Puts the photos of the last removal back where they were; returns their ids.
    QList<quint64> undo_removal();
    // Ids of the photos removed and not brought back, whose pixels must stay for undo.
    QList<quint64> removed_ids() const;
    // A number that grows with every removal and edit, to tell which came last.
    quint64 last_removal_stamp() const { return removals_.isEmpty() ? 0 : removals_.last().stamp; }
    quint64 next_stamp() { return ++stamp_; }

    void move(quint64 id, int to);

    void set_caption(quint64 id, const QString& caption);
    void set_code(quint64 id, int code); // a code set directly (no crop): no undo history
    static constexpr int max_copies = 99;
    void set_copies(quint64 id, int copies); // kept within 1..max_copies
    // A crop was made: the photo takes code and mark and remembers the old ones.
    void crop_done(quint64 id, int code, bool poor_resolution);
    // The photo's last crop was undone; crops_left says whether any crop remains among its
    // edits (none left means code 0 whatever the history says).
    void crop_undone(quint64 id, bool crops_left);
    // Code and mark as a journal kept them; no history.
    void restore_state(quint64 id, int code, bool poor_resolution);

signals:
    void inserted(int index, quint64 id);
    void removed(int index, quint64 id);
    void moved(int from, int to, quint64 id);
    void changed(quint64 id); // caption, code or mark
    void current_changed(quint64 id);

private:
    OrderEntry* find_mut(quint64 id);
    void reindex(int from);
    void take(int index);

    QList<OrderEntry> photos_;
    QHash<quint64, int> index_; // id -> position
    quint64 next_id_ = 1;
    quint64 current_ = 0;
    quint64 stamp_ = 0;
    struct Removal {
        quint64 stamp = 0;
        QList<QPair<int, OrderEntry>> photos; // former positions, ascending
    };
    QList<Removal> removals_;
};
