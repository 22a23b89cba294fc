/*
 * Converts WindowSettings to a flat JSON object and back, the stamp fields sitting beside the
 * window's own, one key each. from_json starts from the struct's defaults and lets each take_
 * helper overwrite one field only when its key holds a value of the right type and range, so a
 * partial or damaged object still loads. The key strings in to_json and from_json must stay
 * identical for a value to survive a round trip.
 */
#include "window_settings.h"

namespace window_settings {

namespace {

QString colour_name(const QColor& c)
{
    // HexRgb drops the alpha channel and gives the seven-character #rrggbb form that take_colour
    // accepts back.
    return c.name(QColor::HexRgb);
}

void take_int(const QJsonObject& o, const char* key, int lo, int hi, int& value)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // JSON numbers arrive as doubles: the value must lie in [lo, hi] and be whole, so 2.5, the
    // string "3", or 1001 against an upper limit of 1000 all leave value untouched.
    if (v.isDouble() && v.toDouble() >= lo && v.toDouble() <= hi && v.toDouble() == double(v.toInt()))
        value = v.toInt();
}

void take_bool(const QJsonObject& o, const char* key, bool& value)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // Only a JSON true or false is taken; the numbers 0 and 1 are ignored.
    if (v.isBool())
        value = v.toBool();
}

void take_colour(const QJsonObject& o, const char* key, QColor& value)
{
    // A missing key or a value that is not a string gives an empty string, which fails the length
    // test and keeps the default.
    const QString name = o.value(QLatin1String(key)).toString();
    // Only "#rrggbb": QColor would also take names and other forms.
    if (name.size() == 7 && name.startsWith(QLatin1Char('#')) && QColor::isValidColorName(name))
        value = QColor::fromString(name);
}

} // namespace

QJsonObject to_json(const WindowSettings& s)
{
    // Every field is written, so an object from to_json restores every field through from_json.
    return QJsonObject{{QStringLiteral("stamp_on"), s.stamp_on},
                       {QStringLiteral("mm_x"), s.stamp.mm_x},
                       {QStringLiteral("mm_y"), s.stamp.mm_y},
                       {QStringLiteral("cell_height"), s.stamp.cell_height},
                       {QStringLiteral("font_color"), colour_name(s.stamp.font_color)},
                       {QStringLiteral("border_color"), colour_name(s.stamp.border_color)},
                       {QStringLiteral("bold"), s.stamp.bold},
                       {QStringLiteral("italic"), s.stamp.italic},
                       {QStringLiteral("underline"), s.stamp.underline},
                       {QStringLiteral("border"), s.stamp.border},
                       {QStringLiteral("mm_border"), s.stamp.mm_border},
                       {QStringLiteral("format"), s.format},
                       {QStringLiteral("orientation"), s.orientation},
                       {QStringLiteral("auto_advance"), s.auto_advance},
                       {QStringLiteral("auto_frame"), s.auto_frame},
                       {QStringLiteral("auto_orientation"), s.auto_orientation},
                       {QStringLiteral("current_only"), s.current_only}};
}

WindowSettings from_json(const QJsonObject& o)
{
    WindowSettings s;
    take_bool(o, "stamp_on", s.stamp_on);
    // Wider than the controls allow; the controls clamp further.
    take_int(o, "mm_x", 0, 1000, s.stamp.mm_x);
    take_int(o, "mm_y", 0, 1000, s.stamp.mm_y);
    take_int(o, "cell_height", 1, 1000, s.stamp.cell_height);
    take_colour(o, "font_color", s.stamp.font_color);
    take_colour(o, "border_color", s.stamp.border_color);
    take_bool(o, "bold", s.stamp.bold);
    take_bool(o, "italic", s.stamp.italic);
    take_bool(o, "underline", s.stamp.underline);
    take_bool(o, "border", s.stamp.border);
    take_int(o, "mm_border", 0, 1000, s.stamp.mm_border);
    // format and orientation are held to the ranges noted on WindowSettings: 1..4 and 0..1.
    take_int(o, "format", 1, 4, s.format);
    take_int(o, "orientation", 0, 1, s.orientation);
    take_bool(o, "auto_advance", s.auto_advance);
    take_bool(o, "auto_frame", s.auto_frame);
    take_bool(o, "auto_orientation", s.auto_orientation);
    take_bool(o, "current_only", s.current_only);
    return s;
}

} // namespace window_settings
