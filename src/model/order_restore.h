#pragma once
// Bringing an order back from its run folder: which entries can come back, what happens to the
// files that cannot, and what the operator is told. Nothing here deletes a copy the journal
// lists: copies that cannot come back are moved to a folder of their own.
#include "order_journal.h"

#include <QSet>
#include <QStringList>

namespace order_restore {

// Entries whose copy is missing or of another size than recorded move from the journal to the
// rejected ones.
void check_copies(const QString& folder, JournalReading& reading);

// The copies of the rejected entries, or, when the journal could not be read at all, every
// file of the folder that may be one (not the journal, the lock or a composed sheet).
QStringList copies_to_keep_aside(const QString& folder, const JournalReading& reading);

// Moves the named files of folder into a new folder under base named after folder; returns that
// folder, empty when nothing was moved. A file that cannot be moved stays where it is.
QString move_aside(const QString& folder, const QStringList& names, const QString& base);

// Removes every file of folder but the journal, the lock and the copies named in keep: sheets
// and copies of an earlier state of the order. Returns how many went.
int remove_unlisted(const QString& folder, const QSet<QString>& keep);

// The operator's message after a restore: how many came back of how many, which did not and
// why, and where their copies are. Empty when everything came back.
QString report(const JournalReading& reading, int restored, const QString& moved_to);

} // namespace order_restore
