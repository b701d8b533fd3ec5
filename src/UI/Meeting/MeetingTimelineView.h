#pragma once
#include "Models/MeetingDocument.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class BilingualBubble;
class MeetingDocument;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class QVariantAnimation;

// The scrolling list of a meeting's turns, one bubble per segment keyed by the segment's id and
// updated in place. While the end of the list is in view it follows new text; once the user
// scrolls away from the end it stays where it is until the user scrolls back. Without turns it
// shows an empty state (with a hint on the live screen).
class MeetingTimelineView final : public QWidget {
    Q_OBJECT
public:
    MeetingTimelineView(MeetingDocument *document, bool isLive, QWidget *parent = nullptr);
    ~MeetingTimelineView() override;

    MeetingDocument *document() const { return m_document; }
    bool isLive() const { return m_isLive; }
    bool stickToBottom() const { return m_stickToBottom; }
    // Whether the empty state shows instead of the list.
    bool showsEmptyState() const;

    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *emptyState() const { return m_empty; }
    // The bubbles in list order.
    QList<BilingualBubble *> bubbles() const;
    BilingualBubble *bubbleFor(const QUuid &segmentId) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncSegments();
    void syncParticipants();
    void onRangeChanged();
    void onUserScroll(int value);
    void scrollToBottom();
    void easeToBottom();
    void setScrollValue(int value);

    QPointer<MeetingDocument> m_document;
    const bool m_isLive;
    bool m_stickToBottom = true;
    bool m_scrolling = false;
    bool m_easeNextScroll = false;
    QPointer<QVariantAnimation> m_scrollAnimation;
    QStackedLayout *m_stack;
    QWidget *m_empty;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_list;
    QWidget *m_bottomAnchor;
    QList<QPointer<BilingualBubble>> m_order;
    QHash<QUuid, QPointer<BilingualBubble>> m_bubbles;
};
