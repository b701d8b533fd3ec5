#include "UI/Meeting/MeetingTimelineView.h"

#include "Models/MeetingDocument.h"
#include "Models/MeetingSegment.h"
#include "Models/Participant.h"
#include "UI/Common/Theme.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Meeting/BilingualBubble.h"
#include "UI/Meeting/MeetingWidgets.h"
#include "Utilities/L10n.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr int kNewTurnScrollMilliseconds = 200;
}

MeetingTimelineView::MeetingTimelineView(MeetingDocument *document, bool isLive, QWidget *parent)
    : QWidget(parent)
    , m_document(document)
    , m_isLive(isLive)
{
    setObjectName(QStringLiteral("meetingTimeline"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("timelineEmptyState"));
    auto *empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(24, 24, 24, 24);
    empty->setSpacing(12);
    empty->addStretch(1);
    empty->addWidget(new SymbolView(QStringLiteral("waveform"), 28, Theme::onSurfaceMuted(), m_empty), 0, Qt::AlignHCenter);
    auto *title = Theme::label(L(isLive ? "meeting.timeline.empty.live" : "meeting.timeline.empty.done"), Theme::bodySm(),
                               Theme::onSurfaceMuted(), m_empty, true);
    title->setObjectName(QStringLiteral("emptyTitle"));
    title->setAlignment(Qt::AlignHCenter);
    empty->addWidget(title);
    if (isLive) {
        auto *hint = Theme::label(L("meeting.timeline.empty.hint"), Theme::font(11),
                                  Theme::withAlpha(Theme::onSurfaceMuted(), 0.7), m_empty, true);
        hint->setObjectName(QStringLiteral("emptyHint"));
        hint->setAlignment(Qt::AlignHCenter);
        empty->addWidget(hint);
    }
    empty->addStretch(1);
    m_stack->addWidget(m_empty);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("timelineScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content = new QWidget(m_scroll);
    m_content->setObjectName(QStringLiteral("timelineContent"));
    m_content->setAutoFillBackground(false);
    m_list = new QVBoxLayout(m_content);
    m_list->setContentsMargins(0, 12, 0, 12);
    m_list->setSpacing(0);
    m_bottomAnchor = new QWidget(m_content);
    m_bottomAnchor->setObjectName(QStringLiteral("bottom-anchor"));
    m_bottomAnchor->setFixedHeight(1);
    m_list->addWidget(m_bottomAnchor);
    m_list->addStretch(1);
    m_scroll->setWidget(m_content);
    m_stack->addWidget(m_scroll);

    QScrollBar *bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, &MeetingTimelineView::onRangeChanged);
    connect(bar, &QScrollBar::valueChanged, this, &MeetingTimelineView::onUserScroll);
    m_scroll->viewport()->installEventFilter(this);

    if (MeetingDocument *doc = m_document) {
        connect(doc, &MeetingDocument::segmentsChanged, this, &MeetingTimelineView::syncSegments);
        // participant(for:) appends while bubbles are built: the list follows once that is done.
        connect(doc, &MeetingDocument::participantsChanged, this, &MeetingTimelineView::syncParticipants,
                Qt::QueuedConnection);
    }
    syncSegments();
}

MeetingTimelineView::~MeetingTimelineView() = default;

bool MeetingTimelineView::showsEmptyState() const
{
    return m_stack->currentWidget() == m_empty;
}

QList<BilingualBubble *> MeetingTimelineView::bubbles() const
{
    QList<BilingualBubble *> result;
    for (const QPointer<BilingualBubble> &bubble : m_order)
        if (bubble)
            result << bubble.data();
    return result;
}

BilingualBubble *MeetingTimelineView::bubbleFor(const QUuid &segmentId) const
{
    return m_bubbles.value(segmentId);
}

void MeetingTimelineView::syncSegments()
{
    const QList<MeetingSegment *> segments = m_document ? m_document->segments() : QList<MeetingSegment *>();

    // Bubbles of turns that left the list go; the others stay as they are.
    QSet<QUuid> present;
    for (MeetingSegment *segment : segments)
        present.insert(segment->id());
    for (auto it = m_bubbles.begin(); it != m_bubbles.end();) {
        if (!present.contains(it.key()) || !it.value() || it.value()->segment() == nullptr) {
            if (BilingualBubble *gone = it.value()) {
                m_list->removeWidget(gone);
                gone->hide();
                gone->deleteLater();
            }
            it = m_bubbles.erase(it);
        } else {
            ++it;
        }
    }

    QList<QPointer<BilingualBubble>> order;
    order.reserve(segments.size());
    for (MeetingSegment *segment : segments) {
        QPointer<BilingualBubble> bubble = m_bubbles.value(segment->id());
        if (!bubble) {
            Participant *participant = m_document->participant(segment->speakerId());
            bubble = new BilingualBubble(segment, participant, m_isLive, m_content);
            m_bubbles.insert(segment->id(), bubble);
        }
        order << bubble;
    }

    // Appending (the common case) only adds at the end; any other change lays the list out anew.
    bool prefix = order.size() >= m_order.size();
    for (qsizetype i = 0; prefix && i < m_order.size(); ++i)
        prefix = m_order.at(i) == order.at(i);
    if (!prefix) {
        for (const QPointer<BilingualBubble> &bubble : std::as_const(order))
            m_list->removeWidget(bubble);
    }
    for (qsizetype i = prefix ? m_order.size() : 0; i < order.size(); ++i) {
        m_list->insertWidget(int(i), order.at(i));
        order.at(i)->show();
    }
    // A turn more or fewer glides to the end; the first turns, and text growing in place, jump.
    m_easeNextScroll = m_stickToBottom && !m_order.isEmpty() && order.size() != m_order.size();
    m_order = order;

    m_stack->setCurrentWidget(segments.isEmpty() ? m_empty : static_cast<QWidget *>(m_scroll));
}

void MeetingTimelineView::syncParticipants()
{
    if (!m_document)
        return;
    for (const QPointer<BilingualBubble> &bubble : std::as_const(m_order)) {
        if (!bubble || !bubble->segment())
            continue;
        Participant *participant = m_document->participant(bubble->segment()->speakerId());
        if (participant != bubble->participant())
            bubble->setParticipant(participant);
    }
}

void MeetingTimelineView::scrollToBottom()
{
    if (m_scrollAnimation)
        m_scrollAnimation->stop();
    setScrollValue(m_scroll->verticalScrollBar()->maximum());
}

void MeetingTimelineView::setScrollValue(int value)
{
    m_scrolling = true;
    m_scroll->verticalScrollBar()->setValue(value);
    m_scrolling = false;
}

void MeetingTimelineView::easeToBottom()
{
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int duration = UiAnimation::duration(kNewTurnScrollMilliseconds);
    if (duration <= 0 || bar->value() == bar->maximum()) {
        scrollToBottom();
        return;
    }
    if (!m_scrollAnimation) {
        m_scrollAnimation = new QVariantAnimation(this);
        m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { setScrollValue(value.toInt()); });
    }
    m_scrollAnimation->stop();
    m_scrollAnimation->setDuration(duration);
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(bar->maximum());
    m_scrollAnimation->start();
}

void MeetingTimelineView::onRangeChanged()
{
    // Growth (new turns, longer text, a translation) never clears following; it only follows.
    if (!m_stickToBottom)
        return;
    const bool gliding = m_scrollAnimation && m_scrollAnimation->state() == QAbstractAnimation::Running;
    if (std::exchange(m_easeNextScroll, false)) {
        easeToBottom();
    } else if (gliding) {
        // More text while gliding: keep the glide and aim at the new end.
        m_scrollAnimation->setEndValue(m_scroll->verticalScrollBar()->maximum());
    } else {
        scrollToBottom();
    }
}

void MeetingTimelineView::onUserScroll(int value)
{
    if (m_scrolling)
        return;
    // The user's own scroll wins over a glide still under way.
    if (m_scrollAnimation)
        m_scrollAnimation->stop();
    // The end is in view when the bottom anchor is: within a pixel of the end.
    m_stickToBottom = value >= m_scroll->verticalScrollBar()->maximum() - 1;
}

bool MeetingTimelineView::eventFilter(QObject *watched, QEvent *event)
{
    // A viewport that grows or shrinks (the error banner comes or goes) keeps the end in view.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_stickToBottom)
        scrollToBottom();
    return QWidget::eventFilter(watched, event);
}
