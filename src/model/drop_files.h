#pragma once
// What a drop (or the command line, or a second start of the program) hands to intake: files as
// they are, each folder replaced by the photo files inside it at any depth.
#include <QStringList>

// Whether a file name found inside a dropped folder is taken as a photo (by its extension;
// intake still checks every file's content).
bool is_photo_file_name(const QString& name);

struct DropFiles {
    QStringList files;
    QStringList empty_folders; // dropped folders with no photo file inside
    int left_out = 0;          // photo files past the limit, not taken
};

// What the operator is told of a dropped folder with no photos in it.
QString empty_folder_message(const QString& folder_name);

// Files in drop order; a folder's photo files come in its place, sorted by their path inside it
// (numbers in names by value: IMG_2 before IMG_10). Symbolic links to folders are not followed,
// so a link loop cannot trap the walk. At most limit files are taken.
DropFiles files_of_drop(const QStringList& paths, int limit = 5000);
