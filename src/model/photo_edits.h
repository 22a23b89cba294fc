#pragma once
// What the operator did to a photo, as exact geometry: a list applied in order to the picture
// as it comes from its file with the EXIF orientation already applied.
#include <QList>
#include <QRect>

struct PhotoEdit {
    enum class Kind { Turn, Crop, Pad };
    Kind kind = Kind::Turn;
    int quarters = 0; // Turn: quarter turns counter-clockwise, 1..3
    // Crop: the part kept, in pixels of the picture as it was before this edit.
    // Pad: the new canvas in the same pixels; it may reach beyond the picture, and what lies
    // outside the picture is white paper.
    QRect rect;

    bool operator==(const PhotoEdit&) const = default;
};

using PhotoEdits = QList<PhotoEdit>;
