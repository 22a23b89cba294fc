#pragma once
// The order journal: the photo list of this run with what the operator did to each photo,
// kept beside the private copies so that an order outlives a crash or a power cut.
#include "photo_edits.h"

#include <QList>
#include <QString>

#include <optional>

struct JournalPhoto {
    QString copy;     // file name of the private copy, inside the run folder
    QString caption;  // the tab caption, comment included
    int tag = 0;      // format code, 0 = not cropped
    PhotoEdits edits; // turns and crops after the file's own orientation
    bool poor_resolution = false; // cropped too coarse for its print: marked on tab and thumbnail

    bool operator==(const JournalPhoto&) const = default;
};

struct OrderJournal {
    QList<JournalPhoto> photos; // in set order
    int current = -1;           // the photo shown

    bool operator==(const OrderJournal&) const = default;
};

namespace order_journal {

QString file_name(); // "order.json"

QByteArray to_json(const OrderJournal& journal);
std::optional<OrderJournal> from_json(const QByteArray& bytes);

// Written whole through a temporary file, flushed to the disk and renamed over the old one:
// a crash at any moment leaves either the old journal or the new one.
bool write(const QString& folder, const OrderJournal& journal, QString* error = nullptr);
std::optional<OrderJournal> read(const QString& folder);

} // namespace order_journal
