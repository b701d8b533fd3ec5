#pragma once
#include "Models/MeetingStreamEvent.h"
#include "Utilities/TimerSource.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>

class MeetingCoordinator;
class MeetingDocument;
class MeetingSegment;

// Builds the turns of the running meeting from the recognition stream: one open turn per
// speaker, live text while it is spoken, final text appended, and a turn closed when its speaker
// goes quiet, another speaker's final text arrives or the meeting stops. A closed turn with text
// goes to the tail translation; one without is dropped. Part of MeetingCoordinator.
class MeetingTurns {
public:
    explicit MeetingTurns(MeetingCoordinator &owner);

    // Applies one event (all but errors, which the coordinator handles) to the meeting.
    void apply(const MeetingStreamEvent &event, MeetingDocument *meeting);
    // The open turn of a speaker, if any.
    MeetingSegment *openSegment(const QString &speakerId) const;
    int openCount() const { return int(m_openSegmentBySpeaker.size()); }
    // A new meeting starts with no open turn and no pending close.
    void reset();
    // Closes every open turn (the meeting stops).
    void closeAll();
    // Drops the pending closes (the coordinator is going).
    void cancelIdleTimers() { m_idleFinalizeTasks.clear(); }

private:
    void applyFinalChunk(const MeetingStreamEvent &event, MeetingDocument *meeting);
    void appendTranslatedChunk(const MeetingStreamEvent &event);
    void closeOtherSpeakers(const QString &speakerId);
    MeetingSegment *openOrCreateSegment(const QString &speakerId, const std::optional<QString> &language,
                                        std::int64_t startMs, std::int64_t endMs, MeetingDocument *meeting);
    void scheduleIdleFinalize(const QString &speakerId);
    void finalizeIdleSegment(const QString &speakerId);
    // Closes a turn: no live text, final, then translated or, without final text, removed.
    void closeSegment(MeetingSegment *segment);
    void removeGhostSegment(MeetingSegment *segment);

    MeetingCoordinator &m_owner;
    QHash<QString, QPointer<MeetingSegment>> m_openSegmentBySpeaker;
    std::map<QString, TimerSource::HandlePtr> m_idleFinalizeTasks;
};
