// Filled in by the owner of this concern.
#include "unit_main.h"

void Tform_main::print_comment(ImageView*, const QString&) {}
