#pragma once
#include <QRect>
#include <QSize>

// Creates the three windows in order (main, sheets, thumbnails) and sets the globals. Sets the
// program's Russian locale, Qt's Russian texts and the icon theme first, once per run.
void create_forms();
void destroy_forms();

// The main window's restored client size.
constexpr QSize main_window_size(1101, 739);
// The restored geometry: the designed size (no larger than the area), centred on it.
QRect restored_geometry(const QRect& available, QSize size = main_window_size);
// Shows the main window maximised; restoring it gives restored_geometry on its screen.
void show_main_window();
