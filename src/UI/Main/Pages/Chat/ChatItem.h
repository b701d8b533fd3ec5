#pragma once
#include "UI/Main/Pages/Chat/MessageItem.h"
#include "UI/Main/Pages/Chat/PlanItem.h"
#include "UI/Main/Pages/Chat/TaskCreatedItem.h"

#include <QUuid>

#include <variant>

// One row of the planning chat. Rows are equal when case and payload are; a row's identity is
// its payload's id.
using ChatItem = std::variant<MessageItem, PlanItem, TaskCreatedItem>;

inline QUuid chatItemId(const ChatItem &item)
{
    return std::visit([](const auto &payload) { return payload.id; }, item);
}
