/*
 * Lays out and paints one chat message row. measure() turns a row width into the bubble's size by
 * wrapping the text in the room left beside the avatar, and heightForWidth, sizeHint, bubbleRect
 * and paintEvent all build on it, so layout and painting agree. Nothing is cached: every call
 * measures the text again in the current font. The sender alone decides the side, the colours and
 * the text alignment.
 */
#include "UI/Main/Pages/Chat/ChatBubble.h"

#include "UI/Common/KitAccessible.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/Chat/ChatViewPainting.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

ChatBubble::ChatBubble(const MessageItem &message, QWidget *parent)
    : QWidget(parent)
    , m_message(message)
{
    setFont(Theme::bodyMd());
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width makes layouts ask heightForWidth for the height at the width they offer, so
    // a narrower row gets a taller bubble for its wrapped text.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    KitAccessible::setPaintedText(this, m_message.text);
}

void ChatBubble::setMessage(const MessageItem &message)
{
    // An equal message skips measuring and painting. Any other message refreshes the accessible
    // text, the geometry and the paint, because the size depends on the text.
    if (message == m_message)
        return;
    m_message = message;
    KitAccessible::setPaintedText(this, m_message.text);
    updateGeometry();
    update();
}

ChatBubble::Measure ChatBubble::measure(int rowWidth) const
{
    // The room is the row width minus both side margins, the avatar and the spacing. For example,
    // a 400 px row leaves 400 - 32 - 28 - 8 = 332.
    const int room = rowWidth - 2 * kSideMargin - kAvatarSize - kAvatarSpacing;
    // The clamp keeps the text width at 1 or more, since the lower bound is 2*12 + 1 = 25. A 50 px
    // row gives 25 and a 1000 px row gives 480.
    const int bubbleWidth = qBound(2 * kPaddingX + 1, room, kMaxBubbleWidth);
    const ChatViewPainting::TextBlock text =
        ChatViewPainting::measureText(m_message.text, font(), bubbleWidth - 2 * kPaddingX);
    // The bubble is the measured text size plus padding, so a short message gets a bubble narrower
    // than bubbleWidth.
    return {QSize(text.size.width() + 2 * kPaddingX, text.size.height() + 2 * kPaddingY)};
}

int ChatBubble::heightForWidth(int width) const
{
    // A row is never shorter than the 28 px avatar, even for one short line.
    return qMax(kAvatarSize, measure(width).bubble.height());
}

QSize ChatBubble::sizeHint() const
{
    // Wide enough for the text on one line (or the widest bubble), so a row alone takes what it needs.
    const int width = 2 * kSideMargin + kAvatarSize + kAvatarSpacing + kMaxBubbleWidth;
    const Measure m = measure(width);
    return {2 * kSideMargin + kAvatarSize + kAvatarSpacing + m.bubble.width(), qMax(kAvatarSize, m.bubble.height())};
}

QSize ChatBubble::minimumSizeHint() const
{
    // The minimum is margins, avatar, spacing and padding plus 8 px of text: 32 + 28 + 8 + 24 + 8
    // = 100 px.
    return {2 * kSideMargin + kAvatarSize + kAvatarSpacing + 2 * kPaddingX + 8, kAvatarSize};
}

QRect ChatBubble::avatarRect() const
{
    // The user's avatar sits at the right edge and the assistant's at the left.
    const int x = fromUser() ? width() - kSideMargin - kAvatarSize : kSideMargin;
    return {x, 0, kAvatarSize, kAvatarSize};
}

QRect ChatBubble::bubbleRect() const
{
    const QSize bubble = measure(width()).bubble;
    // The user's bubble has its right edge fixed just short of the avatar, so longer text grows it
    // leftward.
    const int x = fromUser() ? width() - kSideMargin - kAvatarSize - kAvatarSpacing - bubble.width()
                             : kSideMargin + kAvatarSize + kAvatarSpacing;
    return {QPoint(x, 0), bubble};
}

void ChatBubble::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (fromUser())
        ChatViewPainting::drawAvatar(painter, avatarRect(), Theme::surfaceContainerHigh(), QStringLiteral("person.fill"),
                                     Theme::outline(), devicePixelRatioF());
    else
        ChatViewPainting::drawAssistantAvatar(painter, avatarRect(), devicePixelRatioF());

    const QRect bubble = bubbleRect();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(bubble), 14, 14);
    painter.fillPath(shape, fromUser() ? Theme::secondaryContainer() : Theme::surfaceContainer());
    painter.setPen(fromUser() ? QColor(Qt::white) : Theme::onSurface());
    // The text is drawn inside the padding, which is the same width measure() wrapped it to.
    const QRect textArea = bubble.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
    ChatViewPainting::drawText(painter, m_message.text, font(), textArea,
                               fromUser() ? Qt::AlignRight : Qt::AlignLeft);
}
