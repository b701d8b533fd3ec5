#pragma once
#include "Models/MeetingDocument.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class BilingualBubble;
class LazyListView;
class MeetingDocument;
class MeetingSegment;
class QLabel;
class QScrollArea;
class QStackedLayout;

// The scrolling list of a meeting's turns, one bubble per segment keyed by the segment's id and
// updated in place. Only the bubbles near the visible part are built, so a long meeting costs what
// a screenful costs. While the end of the list is in view it follows new text; once the user
// scrolls away from the end it stays where it is until the user scrolls back. Without turns it
// shows an empty state (with a hint on the live screen).
class MeetingTimelineView final : public QWidget {
    Q_OBJECT
public:
    MeetingTimelineView(MeetingDocument *document, bool isLive, QWidget *parent = nullptr);
    ~MeetingTimelineView() override;

    MeetingDocument *document() const { return m_document; }
    bool isLive() const { return m_isLive; }
    bool stickToBottom() const;
    // Whether the empty state shows instead of the list.
    bool showsEmptyState() const;

    QScrollArea *scrollArea() const;
    LazyListView *listView() const { return m_list; }
    QWidget *emptyState() const { return m_empty; }
    // The number of turns listed, built or not.
    qsizetype rowCount() const;
    // The bubbles built now (those near the visible part), in list order.
    QList<BilingualBubble *> bubbles() const;
    // The bubble of a turn while it is built.
    BilingualBubble *bubbleFor(const QUuid &segmentId) const;
    // Brings a turn into view (its top at the top of the view).
    void scrollToSegment(const QUuid &segmentId);

private:
    void syncSegments();
    // Follows a turn still under way as it grows (once per turn).
    void watch(MeetingSegment *segment);
    void syncParticipants();
    QWidget *buildBubble(const QUuid &segmentId, QWidget *parent);
    int estimateHeight(const QUuid &segmentId, int width) const;

    QPointer<MeetingDocument> m_document;
    const bool m_isLive;
    QStackedLayout *m_stack;
    QWidget *m_empty;
    LazyListView *m_list;
    QHash<QUuid, QPointer<MeetingSegment>> m_segments;
    qsizetype m_shownCount = 0;
    quint64 m_seenReplacements = 0;
};
