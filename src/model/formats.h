#pragma once
// The four print formats. Code 0 marks a photo not yet cropped and has no row.
#include <QSize>
#include <QString>

enum class Orientation { Horizontal = 0, Vertical = 1 }; // items of the frame radio group

struct PrintFormat {
    int code;
    QString button_stem;     // "143x100": the format button caption stem (Latin x)
    QSize print_size;        // long x short side, pixels at 300 dpi
    int capacity;            // prints per A4 sheet
    QString sheet_caption;   // tab caption of a composed sheet
    QString export_label;    // inserted into exported file names
    QString free_label;      // free-places label on the main window (Cyrillic х); empty for 4
    QString template_file;   // appended to the executable's folder
};

constexpr int format_count = 4;
constexpr int sheet_width = 2480;  // A4 at 300 dpi
constexpr int sheet_height = 3508;
constexpr int sheet_dpi = 300;

// The row of a format code 1..4, nullptr for any other code.
const PrintFormat* format_row(int code);

// Selection aspect ratio (height / width) of a format and frame orientation: exactly the print's
// pixel size, so a print is scaled by one factor across and down (0 for an unknown code).
double selection_ratio(int code, Orientation orientation);

// The size an image of this size takes after print-size scaling (the resize rule):
// landscape -> long x short, portrait -> short x long, square or unknown code unchanged.
QSize print_size_for(QSize image, int code);

// "143x100 (5)"
QString format_button_caption(int code, int count);
