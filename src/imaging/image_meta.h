#pragma once
#include <QString>

// Metadata that travels with an image: what was read from its file, what is written with it.
struct ImageMeta {
    bool has_exif = false;
    QString exif_datetime;          // EXIF DateTime, "YYYY:MM:DD HH:MM:SS" as stored, may be empty
    QString exif_datetime_original; // EXIF DateTimeOriginal, as stored, may be empty
    double dpi_x = 0;               // 0 when the file records no resolution
    double dpi_y = 0;
};
