#pragma once
// Paper usage: photo counts per format code, A4 sheets needed, free places on last sheets.
#include <QList>
#include <array>

struct PaperStats {
    std::array<int, 5> count{};  // by format code 0..4
    std::array<int, 5> sheets{}; // by format code 1..4 (index 0 unused)
    std::array<int, 4> free{};   // free places of formats 1..3 (index 0 unused)
    int sheets_total = 0;
    bool all_processed() const { return count[0] == 0; }
};

PaperStats paper_stats(const QList<int>& codes);
