#pragma once
// What the program keeps between runs, per user: the main window's settings, the board's
// layout, and where each file dialog was last. Read field by field: a damaged or missing
// value gives its default and never stops the others.
#include "thumb_geometry.h"
#include "window_settings.h"

#include <QString>

class QSettings;

struct KeptSettings {
    WindowSettings window;
    BoardLayout board_layout = BoardLayout::Free;
    ThumbScale thumb_scale = ThumbScale::Medium;
    QString photo_folder; // where the dialog that adds photos opens
    QString sheet_file;   // the ready sheet loaded last
    QString save_file;    // the name the save dialog offers (sheets and exported photos)

    bool operator==(const KeptSettings&) const = default;
};

namespace kept_settings {

// The user's settings file.
QString user_file();

void write(QSettings& settings, const KeptSettings& kept);
// A folder is kept only while it exists, a file name only while its folder does.
KeptSettings read(const QSettings& settings);

} // namespace kept_settings
