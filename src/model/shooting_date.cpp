#include "shooting_date.h"

#include "caption.h"

#include <QLocale>

QDateTime parse_exif_datetime(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() < 19)
        return {};
    const QDate date = QDate::fromString(t.left(10), QStringLiteral("yyyy:MM:dd"));
    const QTime time = QTime::fromString(t.mid(11, 8), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid() || t.at(10) != ' ')
        return {};
    // A wall-clock reading, kept free of time zones: a local time inside a daylight-saving
    // gap would otherwise be invalid.
    return QDateTime(date, time, Qt::UTC);
}

bool usable_shooting_date(const QDateTime& when, const QDateTime& now)
{
    // Both compared as wall-clock readings.
    static const QDateTime earliest(QDate(1900, 1, 1), QTime(0, 0, 0), Qt::UTC);
    const QDateTime now_wall(now.date(), now.time(), Qt::UTC);
    const QDateTime when_wall(when.date(), when.time(), Qt::UTC);
    return when.isValid() && when_wall >= earliest && when_wall <= now_wall;
}

QString intake_comment(const QString& exif_datetime_original, const QDateTime& now)
{
    const QDateTime when = parse_exif_datetime(exif_datetime_original);
    if (!usable_shooting_date(when, now))
        return date_placeholder;
    return QLocale().toString(when.date(), QLocale::ShortFormat);
}
