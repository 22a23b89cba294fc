#pragma once
// What goes on which sheet: a pure plan computed from the order as it is, before any pixel is
// made. Sheets come format by format (143x100 first), each format's prints in order, filling
// the slots of its sheets one after the other.
#include "order.h"
#include "sheet_slots.h"

#include <QList>
#include <QSet>
#include <QSize>
#include <QString>

#include <functional>

struct PlanOptions {
    bool current_only = false; // only the format of the photo shown
    int current_format = 0;    // that format; 0 plans nothing when current_only is on
    QSet<quint64> leave_out;   // photos left out (their pixels could not be had)
};

struct SheetPlacement {
    quint64 photo = 0; // order id
    int slot = 0;      // index into sheet_slots(code)
    SheetSlot at;      // where and in which orientation
    bool turn = false; // the print is turned a quarter counter-clockwise to stand like its slot
    QString stamp;     // what the stamp prints, empty for nothing
    bool operator==(const SheetPlacement& o) const
    {
        return photo == o.photo && slot == o.slot && turn == o.turn && stamp == o.stamp;
    }
};

struct PlannedSheet {
    int code = 0; // format code: template, caption and slots
    QList<SheetPlacement> placements;
};

struct SheetPlan {
    QList<PlannedSheet> sheets;
    int prints() const;
};

// The plan for the order's photos. size_of gives a photo's picture size (full-resolution
// pixels after its edits), which decides the turn; without it no print is turned.
SheetPlan plan_sheets(const QList<OrderEntry>& photos, const PlanOptions& options,
                      const std::function<QSize(quint64)>& size_of = {});
