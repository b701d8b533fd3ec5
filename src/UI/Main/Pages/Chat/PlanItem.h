#pragma once
#include "Models/OutboundPlan.h"
#include "Models/ReferenceDate.h"

#include <QString>
#include <QUuid>

#include <optional>

// One proposed call of the planning chat: the plan as edited on its card, the numbers, the time
// and how far its confirmation got. Changed only in place, through the chat model.
struct PlanItem {
    QUuid id;
    OutboundPlan plan;
    std::optional<QString> narrative;  // the planner's sentence; absent until it arrives
    QString phoneNumber;               // "<code> <digits>"
    QString userPhone;                 // the user's own number, same form (or as stored)
    std::optional<ReferenceDate> scheduledAt; // absent: not chosen
    bool confirmed = false;
    bool isSubmitting = false;
    std::optional<QString> errorText;  // the last confirmation error shown on the card

    bool operator==(const PlanItem &) const = default;
};
