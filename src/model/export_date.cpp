/*
 * Picks the EXIF date text an export writes, preferring a readable DateTime over DateTimeOriginal.
 */
#include "export_date.h"

#include "shooting_date.h"

QString export_exif_date(const QString& datetime, const QString& datetime_original)
{
    if (parse_exif_datetime(datetime).isValid())
        return datetime;
    if (parse_exif_datetime(datetime_original).isValid())
        return datetime_original;
    return datetime;
}
