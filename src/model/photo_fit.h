#pragma once
// "Fit" instead of "fill": the whole photo printed inside its print size, scaled by one factor
// and centred on white paper, as the pad edit that gives it and the place it takes on the print.
#include "formats.h"

#include <QRect>
#include <QSize>

// The canvas that fits `content` (the photo part of a picture, in its pixels) whole into a print
// of the format and orientation: exactly the print's proportions to the nearest pixel, holding
// the content centred (an odd margin leaves its extra pixel right or below). As the rect of a
// pad edit on that picture. Null for an unknown code or empty content.
QRect fit_canvas(const QRect& content, int code, Orientation orientation);

// Where the photo part `part` of a padded picture of size canvas lands on a print of size print,
// to whole print pixels; the rest of the print is white. A fitted photo (the part reaching two
// opposite sides of its canvas and centred between the other two, as fit_canvas makes it) is
// scaled by one factor to fit the print and centred on it, an odd margin's extra pixel right or
// below; any other canvas is scaled to the print as a whole.
QRect print_part(QSize canvas, const QRect& part, QSize print);
