// Filled in by the owner of this concern.
#include "unit_main.h"

void Tform_main::create_new_thumb(ImageView*, int, const QString&) {}
void Tform_main::miniature_update() {}
