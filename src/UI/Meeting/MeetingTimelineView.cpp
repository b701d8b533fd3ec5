#include "UI/Meeting/MeetingTimelineView.h"

#include "Models/MeetingDocument.h"
#include "Models/MeetingSegment.h"
#include "Models/Participant.h"
#include "UI/Common/LazyColumn.h"
#include "UI/Common/LazyListView.h"
#include "UI/Common/Theme.h"
#include "UI/Meeting/BilingualBubble.h"
#include "UI/Meeting/MeetingWidgets.h"
#include "Utilities/L10n.h"

#include <QLabel>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kNewTurnScrollMilliseconds = 200;

// Lines of `text` at about `advance` pixels a character in `width`: a guess for turns never built,
// close enough that the scroll bar does not mislead; a built bubble is measured exactly.
int estimatedLines(const QString &text, qreal advance, int width)
{
    if (text.isEmpty())
        return 1;
    return std::max(1, int(std::ceil(qreal(text.size()) * advance / std::max(40, width))));
}
} // namespace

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
                                  Theme::onSurfaceMuted(), m_empty, true);
        hint->setObjectName(QStringLiteral("emptyHint"));
        hint->setAlignment(Qt::AlignHCenter);
        empty->addWidget(hint);
    }
    empty->addStretch(1);
    m_stack->addWidget(m_empty);

    m_list = new LazyListView(this);
    m_list->setObjectName(QStringLiteral("timelineScroll"));
    // Scrolled by keys, with nothing focusable inside: a Tab stop that says what it holds.
    m_list->setAccessibleName(L("meeting.timeline.name"));
    LazyColumn *column = m_list->column();
    column->setObjectName(QStringLiteral("timelineContent"));
    // 12 above and below the bubbles, and the 1-point bottom anchor after the last one.
    column->setContentsMargins(0, 12, 0, 12 + 1);
    column->setSpacing(0);
    column->setRowBuilder([this](const QUuid &id, QWidget *parent) { return buildBubble(id, parent); });
    column->setHeightEstimate([this](const QUuid &id, int width) { return estimateHeight(id, width); });
    m_stack->addWidget(m_list);

    if (MeetingDocument *doc = m_document) {
        connect(doc, &MeetingDocument::segmentsChanged, this, &MeetingTimelineView::syncSegments);
        // participant(for:) appends while bubbles are built: the list follows once that is done.
        connect(doc, &MeetingDocument::participantsChanged, this, &MeetingTimelineView::syncParticipants,
                Qt::QueuedConnection);
    }
    syncSegments();
}

MeetingTimelineView::~MeetingTimelineView() = default;

QScrollArea *MeetingTimelineView::scrollArea() const
{
    return m_list;
}

bool MeetingTimelineView::stickToBottom() const
{
    return m_list->sticksToEnd();
}

bool MeetingTimelineView::showsEmptyState() const
{
    return m_stack->currentWidget() == m_empty;
}

qsizetype MeetingTimelineView::rowCount() const
{
    return m_list->column()->count();
}

QList<BilingualBubble *> MeetingTimelineView::bubbles() const
{
    QList<BilingualBubble *> result;
    for (QWidget *row : m_list->column()->builtRows())
        if (auto *bubble = qobject_cast<BilingualBubble *>(row))
            result << bubble;
    return result;
}

BilingualBubble *MeetingTimelineView::bubbleFor(const QUuid &segmentId) const
{
    return qobject_cast<BilingualBubble *>(m_list->column()->rowWidget(segmentId));
}

void MeetingTimelineView::scrollToSegment(const QUuid &segmentId)
{
    m_list->scrollToKey(segmentId);
}

QWidget *MeetingTimelineView::buildBubble(const QUuid &segmentId, QWidget *parent)
{
    MeetingSegment *segment = m_segments.value(segmentId);
    if (!segment || !m_document)
        return nullptr;
    Participant *participant = m_document->participant(segment->speakerId());
    return new BilingualBubble(segment, participant, m_isLive, parent);
}

int MeetingTimelineView::estimateHeight(const QUuid &segmentId, int width) const
{
    // The bubble's fixed parts: 10 above and below, the 56-point speaker column and 16 on each
    // side and between the columns, the divider; the avatar with its language under it at least.
    constexpr int kChrome = 10 + 10 + 1;
    constexpr int kSpeakerColumn = 28 + 4 + 12;
    const MeetingSegment *segment = m_segments.value(segmentId);
    if (!segment)
        return kChrome + kSpeakerColumn;
    const int textWidth = width - 16 - 56 - 16 - 16;
    const int original = estimatedLines(segment->displayOriginal(), 12, textWidth) * 17;
    const std::optional<QString> translated = segment->translatedText();
    const int translation =
        translated && !translated->isEmpty() ? estimatedLines(*translated, 9, textWidth) * 20 : 14;
    const int live = m_isLive && !segment->isFinal() ? 12 + 6 : 0;
    return kChrome + std::max(kSpeakerColumn, live + original + 6 + translation);
}

void MeetingTimelineView::watch(MeetingSegment *segment)
{
    const QUuid id = segment->id();
    if (!m_segments.contains(id) && (!segment->isFinal() || !segment->translatedText().has_value())) {
        // A turn still under way changes its height as its text and translation arrive, built
        // or not; a finished one (the whole of a reviewed meeting) no longer does.
        const auto changed = [this, id] { m_list->column()->rowChanged(id); };
        connect(segment, &MeetingSegment::displayOriginalChanged, this, changed);
        connect(segment, &MeetingSegment::translatedTextChanged, this, changed);
        connect(segment, &MeetingSegment::isFinalChanged, this, changed);
    }
}

void MeetingTimelineView::syncSegments()
{
    const QList<MeetingSegment *> segments = m_document ? m_document->segments() : QList<MeetingSegment *>();
    const quint64 replacements = m_document ? m_document->segmentsReplacements() : 0;

    // A turn more or fewer glides to the end; the first turns, and text growing in place, jump.
    if (m_list->sticksToEnd() && m_shownCount > 0 && segments.size() != m_shownCount)
        m_list->glideOnNextGrowth(kNewTurnScrollMilliseconds);

    if (replacements == m_seenReplacements && segments.size() >= m_shownCount && m_list->column()->count() == m_shownCount) {
        // Turns were only appended (a live meeting, one at a time): the new ones join the end,
        // without walking the turns already listed.
        QList<QUuid> added;
        for (qsizetype i = m_shownCount; i < segments.size(); ++i) {
            MeetingSegment *segment = segments.at(i);
            watch(segment);
            m_segments.insert(segment->id(), segment);
            added << segment->id();
        }
        m_shownCount = segments.size();
        m_list->column()->appendKeys(added);
    } else {
        QList<QUuid> keys;
        keys.reserve(segments.size());
        QHash<QUuid, QPointer<MeetingSegment>> known;
        known.reserve(segments.size());
        for (MeetingSegment *segment : segments) {
            watch(segment);
            keys << segment->id();
            known.insert(segment->id(), segment);
        }
        m_segments = known;
        m_seenReplacements = replacements;
        m_shownCount = segments.size();
        m_list->column()->setKeys(keys);
    }

    m_stack->setCurrentWidget(segments.isEmpty() ? m_empty : static_cast<QWidget *>(m_list));
}

void MeetingTimelineView::syncParticipants()
{
    if (!m_document)
        return;
    for (BilingualBubble *bubble : bubbles()) {
        if (!bubble->segment())
            continue;
        Participant *participant = m_document->participant(bubble->segment()->speakerId());
        if (participant != bubble->participant())
            bubble->setParticipant(participant);
    }
}
