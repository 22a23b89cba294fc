#include "shooting_date.h"

#include "caption.h"

#include <QLocale>

QDateTime parse_exif_datetime(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() < 19)
        return {};
    QDateTime dt = QDateTime::fromString(t.left(19), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    return dt.isValid() ? dt : QDateTime();
}

bool usable_shooting_date(const QDateTime& when, const QDateTime& now)
{
    static const QDateTime earliest(QDate(1900, 1, 1), QTime(0, 0, 0));
    return when.isValid() && when >= earliest && when <= now;
}

QString intake_comment(const QString& exif_datetime_original, const QDateTime& now)
{
    const QDateTime when = parse_exif_datetime(exif_datetime_original);
    if (!usable_shooting_date(when, now))
        return date_placeholder;
    return QLocale().toString(when.date(), QLocale::ShortFormat);
}
