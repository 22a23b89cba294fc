// Filled in by the owner of this concern.
#include "unit_main.h"

void Tform_main::create_new_layout_tab(int) {}
void Tform_main::add_ready_layout() {}
