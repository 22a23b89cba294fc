#pragma once
// One print made from a photo's full-resolution picture, off the interface thread: scaled to
// its print size, stamped, turned for its sheet slot.
#include "image_meta.h"
#include "stamp.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

// Renders a photo's full-resolution picture on any thread; a null picture and a reason (Russian)
// in *error when it cannot.
using PictureSource = std::function<QImage(QString* error)>;

// The print of photo at format code: on white paper, scaled to its print size (Lanczos 3 in
// linear light; a photo already at print size is copied), then, when stamp holds settings and
// text is not empty, stamped at its lower left.
QImage make_print(const QImage& photo, int code, const QString& text, const std::optional<StampSettings>& stamp);

// A print of size print that is white paper with photo scaled into place (the same filter as
// make_print): a whole photo with white borders. The white stays exactly white.
QImage print_on_white(const QImage& photo, QSize print, const QRect& place);

// A quarter turn counter-clockwise, exact.
QImage turn_quarter_left(const QImage& image);

// Copies print onto sheet with its top-left corner at origin, pixel for pixel; what falls
// outside the sheet is dropped.
void place_print(QImage& sheet, const QImage& print, QPoint origin);
