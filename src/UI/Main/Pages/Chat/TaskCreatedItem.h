#pragma once
#include "Models/ReferenceDate.h"

#include <QString>
#include <QUuid>

#include <optional>

// The "task scheduled" row that follows a confirmed card.
struct TaskCreatedItem {
    QUuid id;
    QUuid taskId;
    QString title;
    QString phoneNumber;                      // as dialled
    std::optional<ReferenceDate> scheduledAt; // absent for a call placed at once

    bool operator==(const TaskCreatedItem &) const = default;
};
