#pragma once
// A GIF read through giflib to its trailer: every frame's LZW data decoded (one row at a time,
// nothing kept) and every extension walked. giflib reports what Qt's reader lets pass: a file
// cut anywhere, image data that ends before its frame is full, codes that are not LZW.
#include "load_failure.h"

#include <QtGlobal>

#include <cstddef>

namespace gif_check {

// None, or Damaged; pixels is the most that all frames together may hold (a frame bomb beyond
// it is damaged too).
LoadFailure check(const uchar* data, size_t size, qint64 pixels);

} // namespace gif_check
