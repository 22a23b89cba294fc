// Filled in by the owner of this concern.
#include "unit_main.h"

void Tform_main::SpeedButton5Click() {}
bool Tform_main::no_more_free_memory() { return false; }
void Tform_main::resize(ImageView*, int) {}
