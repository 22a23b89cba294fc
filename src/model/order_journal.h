#pragma once
// The order journal: the photo list of this run with what the operator did to each photo,
// kept beside the private copies so that an order outlives a crash or a power cut.
#include "photo_edits.h"
#include "window_settings.h"

#include <QList>
#include <QString>

#include <optional>

struct JournalPhoto {
    QString copy;     // file name of the private copy, inside the run folder
    QString caption;  // the tab caption, comment included
    int tag = 0;      // format code, 0 = not cropped
    PhotoEdits edits; // turns and crops after the file's own orientation
    bool poor_resolution = false; // cropped too coarse for its print: marked on tab and thumbnail
    qint64 bytes = -1; // size of the copy; -1 when not recorded
    int copies = 1;    // prints ordered of it

    bool operator==(const JournalPhoto&) const = default;
};

struct OrderJournal {
    QList<JournalPhoto> photos; // in set order
    int current = -1;           // the photo shown
    std::optional<WindowSettings> settings; // the main window's, when recorded

    bool operator==(const OrderJournal&) const = default;
};

// An entry of a journal that cannot come back, and why (Russian, lower case).
struct JournalRejected {
    QString copy;    // its copy's file name when that name is a valid one, else empty
    QString caption; // as recorded, or a stand-in naming its position
    QString reason;
};

// What reading a journal gave: the entries that can come back and those that cannot.
struct JournalReading {
    OrderJournal journal;           // the valid entries, in order
    QList<JournalRejected> rejected;
    QString unreadable;             // why nothing of it could be used; empty when it was read
    int listed = 0;                 // entries in the file, valid or not
};

namespace order_journal {

// No order is that large: a journal listing more is refused whole, quickly.
constexpr int max_photos = 10'000;
// About 1 KB an entry at most, with room; anything larger is not a journal of ours.
constexpr qint64 max_bytes = 16LL << 20;

QString file_name(); // "order.json"

QByteArray to_json(const OrderJournal& journal);
// Each entry judged alone: a bad one is left out with its reason, the others stay.
JournalReading parse(const QByteArray& bytes);
// The journal only when every entry of it is valid.
std::optional<OrderJournal> from_json(const QByteArray& bytes);

// Written whole through a temporary file, flushed to the disk and renamed over the old one:
// a crash at any moment leaves either the old journal or the new one.
bool write(const QString& folder, const OrderJournal& journal, QString* error = nullptr);
JournalReading read_all(const QString& folder);
std::optional<OrderJournal> read(const QString& folder);

} // namespace order_journal
