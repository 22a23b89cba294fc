#pragma once
// Automatic framing: the largest frame of a held ratio that fits a photo, placed so that the
// faces found on it stay inside, centred when there are none. Image pixels throughout.
#include "formats.h"

#include <QList>
#include <QRect>
#include <QSize>

// Room left around a face inside the frame: this share of the face's size on each side.
constexpr double face_margin = 0.25;

// The largest rectangle with height = ratio_height(width, ratio) inside a photo of this size,
// placed along its free axis so that the faces (with their margins) lie inside. When not all
// of them fit, the largest faces are kept first (a face is added only if the group still fits),
// and the frame is centred on the kept group. No faces: centred. Empty for an empty photo or a
// ratio that is not positive.
QRect auto_frame_rect(QSize photo, double ratio, const QList<QRect>& faces);

// The frame orientation whose largest frame covers more of the photo (ties: horizontal). That is
// the photo's own orientation; for a nearly square photo the table's rounded ratios decide.
Orientation auto_orientation(QSize photo, int format_code);
