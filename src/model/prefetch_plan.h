#pragma once
#include <QList>

// How many photos on in the direction of travel are decoded ahead.
constexpr int prefetch_ahead = 3;

// The photos to have ready, most urgent first, for an operator on `current` of `count` photos
// who came from `previous` (-1: from nowhere, which counts as going forward): `next` (where a
// crop moves on to; -1 for none), then `ahead` photos on in the direction of travel, then the
// one just behind. No index twice, none out of range, never `current`.
QList<int> prefetch_plan(int current, int previous, int count, int next, int ahead = prefetch_ahead);
