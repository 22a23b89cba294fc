#pragma once
#include <QString>

// From this many photos on, the tab bar no longer shows where the operator is.
constexpr int position_shown_from = 30;

// "Фото 5 из 300 · обработано 12"; empty when no photo is current (index < 0).
QString set_position_text(int index, int count, int processed);
