#pragma once
// How sharp a selection prints: its pixels over the inches of the chosen print size.
#include <QSize>
#include <QString>

constexpr double low_resolution_dpi = 200;  // below: the outline turns red while framing
constexpr double poor_resolution_dpi = 150; // below: the cropped photo carries a warning mark

enum class ResolutionLevel { Good, Low, Poor };

// Effective dots per inch of a selection printed at format code's size: the smaller of the two
// sides' figures, long side against long side. 0 for an empty selection or an unknown code.
double effective_dpi(QSize selection, int code);
ResolutionLevel resolution_level(double dpi);
// The status line while a selection is drawn, e.g. "Разрешение печати: 254 dpi".
QString resolution_text(QSize selection, int code);
