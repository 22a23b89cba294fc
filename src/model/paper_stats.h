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

// The order before composing, one line a format in use and one for photos not yet processed:
// "150x100: 40 отпечатков, 14 листов". Empty for an empty order.
QString order_summary(const PaperStats& stats);

// A count with its Russian noun form: 1 лист, 2 листа, 5 листов (one, few, many).
QString russian_count(int n, const QString& one, const QString& few, const QString& many);
