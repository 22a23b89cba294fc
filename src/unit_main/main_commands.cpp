// Filled in by the owner of this concern.
#include "unit_main.h"

void Tform_main::bbb_rotate_rClick() {}
void Tform_main::bbb_rotate_lClick() {}
void Tform_main::bbb_rotate180Click() {}
void Tform_main::bbb_set_commentClick() {}
void Tform_main::bbb_deleteClick() {}
void Tform_main::DEL_ALLClick() {}
void Tform_main::DEL_READYClick() {}
void Tform_main::delete_photo(int) {}
void Tform_main::FormKeyDown(int) {}
