#pragma once
#include "UI/Main/Pages/Chat/MessageItem.h"

#include <QWidget>

// One message of the planning chat as a row: the avatar and a rounded bubble holding the text,
// the assistant's at the leading edge, the user's at the trailing edge. The bubble is as wide as
// its text needs, at most 480, and as tall as the wrapped text: nothing is ever cut off. The text
// is drawn as plain characters; markup in a reply shows as written.
class ChatBubble final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxBubbleWidth = 480;
    static constexpr int kSideMargin = 16;
    static constexpr int kAvatarSize = 28;
    static constexpr int kAvatarSpacing = 8;
    static constexpr int kPaddingX = 12;
    static constexpr int kPaddingY = 10;

    explicit ChatBubble(const MessageItem &message, QWidget *parent = nullptr);

    const MessageItem &message() const { return m_message; }
    // A replaced message redraws in place.
    void setMessage(const MessageItem &message);

    // Where the bubble and the avatar sit at the row's current width.
    QRect bubbleRect() const;
    QRect avatarRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Measure {
        QSize bubble; // including its padding
    };
    Measure measure(int rowWidth) const;
    bool fromUser() const { return m_message.sender == MessageItem::Sender::user; }

    MessageItem m_message;
};
