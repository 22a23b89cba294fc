#pragma once
// How composition and export reach a photo's full-resolution pixels.
#include "print_job.h"

#include <functional>

class PhotoPage;

// Where a run takes the picture source of a photo page, on the interface thread before the run
// starts (the source itself is then called on worker threads). Defaults to the page's own
// full_picture_source(); a benchmark may put a file decoder in its place.
std::function<PictureSource(const PhotoPage*)>& picture_source_of();
