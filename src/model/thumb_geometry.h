#pragma once
#include <QSize>
#include <QString>

// Thumbnail picture size: the short side becomes 150, the other (150 x long) / short rounded
// down, never below 1.
QSize thumb_size(QSize photo);
// Number label of photo index p (from 0): "01".."09", "10", ..., "100".
QString thumb_label(int index);
