#pragma once
// How composition and export reach a photo's full-resolution pixels.
#include "print_job.h"

#include <functional>

class PhotoPage;

// Where a run takes the picture source of a photo page for a print of format code, on the
// interface thread before the run starts (the source itself is then called on worker threads).
// Defaults to the page's own print_picture_source(): the full picture at no less than twice the
// print size (the print filter then has detail to spare; a JPEG decodes reduced by DCT scaling
// down to it), a photo on white paper as its finished print; a benchmark may put a file decoder
// in its place.
std::function<PictureSource(const PhotoPage*, int code)>& picture_source_of();
