#pragma once
#include <QRect>
#include <QSize>
#include <QString>

// The longest side a thumbnail gets (a 10:1 panorama); longer shapes are letterboxed in it.
constexpr int thumb_long_side_max = 1500;

// Thumbnail picture size: the short side becomes 150, the other (150 x long) / short rounded
// down, never below 1 and never above thumb_long_side_max.
QSize thumb_size(QSize photo);
// Where the photo is drawn inside its thumbnail: all of it, or for a shape longer than the
// longest thumbnail a band across its middle (at least 1 pixel).
QRect thumb_picture_rect(QSize photo);
// Number label of photo index p (from 0): "01".."09", "10", ..., "100".
QString thumb_label(int index);

#include <QList>
#include <QPoint>

// Grid layout of the board: thumbnails of these sizes, in this order, placed left to right in
// rows that wrap before width; each row is as high as its tallest thumbnail, gap pixels apart
// and from the edges. A thumbnail wider than the board gets a row of its own.
QList<QPoint> thumb_grid(const QList<QSize>& sizes, int width, int gap = 8);
