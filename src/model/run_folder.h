#pragma once
// The private folder of this run: copies of the dropped files, sheets kept on disk, the order
// journal. Made on first use (owner-only), removed when the program ends normally. A folder
// left behind by a run that did not end normally stays, so its order can be restored.
#include <QString>

namespace run_folder {

// Where run folders are made; defaults to the user's local application data folder + "/runs".
// Tests point it at a temporary folder before the first call to path().
void set_base(const QString& base);
QString base();

// This run's folder, made (with its parents) on first call; empty when it cannot be made.
QString path();

// Deletes this run's folder and everything in it, its lock held until the rest is gone; the
// next path() makes a new one.
void remove();

// Where copies that could not be restored are moved, each run's in a folder of its own.
QString rescue_base();

// Folders of earlier runs that did not end normally (their process is gone) and hold a file
// named marker, newest first. Such folders without the marker hold nothing to restore and are
// deleted on the way, each while holding its lock.
QStringList abandoned(const QString& marker);

// Makes an abandoned folder this run's folder (its order is being restored or declined),
// taking its lock; false, and nothing changed, when another program holds it.
bool adopt(const QString& folder);

} // namespace run_folder
