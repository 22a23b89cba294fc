#pragma once
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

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

// How the board places its thumbnails: where they were put (the cascade at creation, then by
// hand), or in rows in photo order, laid out again whenever a thumbnail changes.
enum class BoardLayout { Free, Grid };
// From this many photos the board opens as the grid: a cascade of them is an unreadable pile.
constexpr int board_grid_from = 30;
BoardLayout board_layout_on_opening(BoardLayout last, int photos);

// The three sizes the board shows its thumbnails at; Medium is the thumbnail's own picture.
enum class ThumbScale { Small, Medium, Large };
// Short side of a thumbnail on screen, pixels: 100, 150, 200.
int thumb_shown_side(ThumbScale scale);
// Size on screen of a thumbnail picture made at the short side 150: scaled by the shown side,
// rounded to the nearest pixel, never below 1.
QSize thumb_shown_size(QSize picture, ThumbScale scale);

// Names of the layouts and sizes as kept in the settings; an unknown name gives nothing.
QString board_layout_name(BoardLayout layout);
std::optional<BoardLayout> board_layout_from_name(const QString& name);
QString thumb_scale_name(ThumbScale scale);
std::optional<ThumbScale> thumb_scale_from_name(const QString& name);
