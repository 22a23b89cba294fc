#pragma once
// Pictures of the commands: taken from the desktop's icon theme by their freedesktop names,
// drawn here when the theme has none.
#include <QIcon>
#include <QStringList>

enum class Command {
    RotateRight, RotateLeft, HalfTurn, Comment, Delete,
    Thumbnails, Compose, ExportPhotos, DeletePhotos, DeleteAll, DeleteProcessed,
    Close, Arrange, CropAll,
    SheetDelete, SheetOpen, SheetPrint, SheetSave, SheetSaveAll,
    AddPhotos,
    Fit, // the whole photo with white borders
};

// The theme names tried for a command, best first.
QStringList command_icon_names(Command command);
// The command's picture: the first theme name the theme has, else a drawn picture. The half
// turn and "save all" are marked over their base picture, so they never look like a plain
// turn or a single save.
QIcon command_icon(Command command);
// Makes sure the theme lookups find a real theme: the desktop's own when it has command
// pictures, Adwaita otherwise (and Adwaita fills the gaps of a sparse desktop theme).
void use_icon_theme();
