#pragma once
// Faces on a photo, for the automatic frame. OpenCV's cascade detector where it is installed;
// without it no faces are found and frames are centred. Nothing here throws.
#include <QImage>
#include <QList>
#include <QRect>

namespace face_detect {

// Long side a picture should have for the detector: smaller faces vanish below it.
constexpr int min_long_side = 1024;

// True when a detector and its model were found on this machine.
bool available();

// Faces on a picture (a preview; pictures larger than needed are reduced first), in that
// picture's pixels. Safe to call from any thread.
QList<QRect> detect(const QImage& picture);

} // namespace face_detect
