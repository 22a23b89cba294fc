#pragma once
// Painting into a view's picture without copying its pixels.
#include "image_view.h"

#include <utility>

// The view lets go of its picture while edit paints into it (the only reference left, so
// nothing detaches), then takes it back and repaints. Metadata stays with the view.
template <class Edit>
void edit_in_place(ImageView& view, Edit&& edit)
{
    QImage image = view.image();
    view.set_image(QImage());
    std::forward<Edit>(edit)(image);
    view.set_image(std::move(image));
}
