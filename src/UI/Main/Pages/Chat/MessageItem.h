#pragma once
#include <QString>
#include <QUuid>

// A chat bubble of the planning chat: the user's message or the assistant's.
struct MessageItem {
    enum class Sender { user, assistant };

    QUuid id;
    Sender sender = Sender::assistant;
    QString text;

    bool operator==(const MessageItem &) const = default;
};
