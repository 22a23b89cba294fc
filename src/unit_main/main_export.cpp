// Filled in by the owner of this concern.
#include "unit_main.h"

void Tform_main::SpeedButton7Click() {}
