#pragma once
#include <QDateTime>
#include <QString>

// EXIF "YYYY:MM:DD HH:MM:SS" as a date-time; invalid when empty, zero or unreadable.
QDateTime parse_exif_datetime(const QString& text);
// A shooting date counts from 1 January 1900 00:00:00 up to now, both ends included.
bool usable_shooting_date(const QDateTime& when, const QDateTime& now);
// The comment intake puts into a new caption: the short date, or the placeholder.
QString intake_comment(const QString& exif_datetime_original, const QDateTime& now);
