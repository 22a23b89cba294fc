#pragma once
// Pictures that name the print formats: the 15 x 21 tab icons (index = format code) and the
// 60 x 80 pictures on the format buttons. Both are drawn from the sheet slot table, so they
// always show the arrangement that composition really uses.
//
// The QImage functions work anywhere (also without a GUI application); the QPixmap functions
// need a QGuiApplication to exist, as every QPixmap does.
#include <QImage>
#include <QList>
#include <QPixmap>

constexpr int tab_icon_width = 15;
constexpr int tab_icon_height = 21;
constexpr int button_picture_width = 60;
constexpr int button_picture_height = 80;

// Tab icon: code 1..4 a miniature sheet with that format's slots; 0 (and any other code)
// a small landscape picture, the mark of an uncropped photo or a sheet loaded from a file.
QImage format_tab_image(int code);
QPixmap format_tab_icon(int code);

// A portrait A4 sheet filled in the format's arrangement; null for a code outside 1..4.
QImage format_button_image(int code);
QPixmap format_button_picture(int code);

// The main window's icon list: the five tab icons, index = format code. Built on first use
// and released when the application object goes away.
const QList<QPixmap>& image_list();
