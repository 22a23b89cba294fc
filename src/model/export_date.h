#pragma once
#include <QString>

// The EXIF date an exported print carries in both DateTime and DateTimeOriginal: the source's
// DateTime, or its DateTimeOriginal when DateTime is empty or unreadable (phones often write
// only the latter). With neither readable the source's DateTime text stays as it was.
QString export_exif_date(const QString& datetime, const QString& datetime_original);
