#pragma once
#include "Models/OutboundPlan.h"
#include "UI/Main/Pages/PlanItem.h"

#include <QString>

#include <optional>

// The proposed-call card of the planning chat: the plan's rows, the numbers, the time and the
// confirm button of one PlanItem. This part holds what the card shows and how a row's commit
// changes the plan, as pure functions.
class InlineTaskCard {
public:
    // The editable plan rows.
    enum class Row { calling, toDo, notes };

    // The tryFirst texts of the plan's contingencies joined by " / "; absent without contingencies.
    static std::optional<QString> contingencyLine(const OutboundPlan &plan);
    // Why the user's own number is asked for: the plan's purpose, trimmed, else the default text.
    static QString userPhonePurposeText(const OutboundPlan &plan);
    // A copy of the plan with the row's one field set to `text`, or removed when `text` is empty.
    // "To do" edits the objective when the plan has one, else the goal.
    static OutboundPlan commitRow(const OutboundPlan &plan, Row row, const QString &text);
    // The text shown when the card cannot be confirmed, absent when it can: the unsupported-code
    // text for a number held for its code, else the digit count of the number to call.
    static std::optional<QString> warningText(const PlanItem &item);
    static bool canConfirm(const PlanItem &item);
};
