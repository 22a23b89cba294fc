#pragma once
// The main window's settings as one value: what the operator chose for the stamp and the
// framing. It travels with an order (the journal) and can be kept between runs.
#include "stamp_settings.h"

#include <QJsonObject>

struct WindowSettings {
    bool stamp_on = false;       // dates and comments are stamped into the prints
    StampSettings stamp;
    int format = 1;              // print format code 1..4 of the framing
    int orientation = 0;         // 0 horizontal, 1 vertical
    bool auto_advance = false;   // the next photo comes up after a crop
    bool auto_frame = false;     // the largest frame around the faces is placed by itself
    bool auto_orientation = false; // the frame's orientation follows each photo's
    bool current_only = false;   // composition takes only the photos of the current format

    bool operator==(const WindowSettings&) const = default;
};

namespace window_settings {

QJsonObject to_json(const WindowSettings& settings);
// Fields missing or out of range keep their defaults: a damaged value never blocks the rest.
WindowSettings from_json(const QJsonObject& object);

} // namespace window_settings
