#pragma once
// Creates the three windows in order (main, sheets, thumbnails) and sets the globals.
void create_forms();
void destroy_forms();
