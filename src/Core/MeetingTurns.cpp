/*
 * Turns streaming recognition events into the meeting's turns, keeping at most one open turn per
 * speaker. Partials show live text; final chunks append original text, settle the turn's language
 * and close every other speaker's open turn. Each speaker's latest activity reschedules an idle
 * timer that closes its turn after the coordinator's delay. Closing a turn sends its text to the
 * tail translator, or removes it from the current meeting when it holds no final text. The
 * open-turn map holds guarded pointers, so a destroyed segment reads as no open turn.
 */
#include "Core/MeetingTurns.h"

#include "Core/MeetingCoordinator.h"
#include "Core/MeetingTailTranslator.h"
#include "Models/LanguageDetection.h"
#include "Models/MeetingDocument.h"
#include "Models/MeetingSegment.h"
#include "Utilities/DebugLog.h"
#include "Utilities/Graphemes.h"

#include <algorithm>

MeetingTurns::MeetingTurns(MeetingCoordinator &owner)
    : m_owner(owner)
{
}

// Null when the speaker has no open turn or its segment was destroyed.
MeetingSegment *MeetingTurns::openSegment(const QString &speakerId) const
{
    return m_openSegmentBySpeaker.value(speakerId).data();
}

// Forgets open turns and drops the idle timer handles; no turn is closed or translated here.
void MeetingTurns::reset()
{
    m_openSegmentBySpeaker.clear();
    m_idleFinalizeTasks.clear();
}

void MeetingTurns::apply(const MeetingStreamEvent &event, MeetingDocument *meeting)
{
    switch (event.kind) {
    case MeetingStreamEvent::Kind::partial: {
        // Opens a turn for the speaker at times 0 when it has none, so the live text has somewhere
        // to show.
        MeetingSegment *segment = openOrCreateSegment(event.speakerId, event.language, 0, 0, meeting);
        segment->setLivePartial(event.text);
        segment->setIsFinal(false);
        break;
    }
    case MeetingStreamEvent::Kind::partialCleared:
        if (MeetingSegment *segment = openSegment(event.speakerId))
            segment->setLivePartial(QString());
        break;
    // An endpoint sends the turn's new text for translation but leaves it open; silence, another
    // speaker's final text or closeAll closes it.
    case MeetingStreamEvent::Kind::endpoint:
        if (MeetingSegment *segment = openSegment(event.speakerId)) {
            segment->setLivePartial(QString());
            m_owner.m_tail->translateTail(segment);
        }
        scheduleIdleFinalize(event.speakerId);
        break;
    case MeetingStreamEvent::Kind::translatedChunk:
        appendTranslatedChunk(event);
        break;
    case MeetingStreamEvent::Kind::finalChunk:
        applyFinalChunk(event, meeting);
        break;
    case MeetingStreamEvent::Kind::error:
        break; // the coordinator's
    }
}

void MeetingTurns::appendTranslatedChunk(const MeetingStreamEvent &event)
{
    MeetingSegment *segment = openSegment(event.speakerId);
    if (!segment)
        return;
    const QString text = Graphemes::trimHorizontal(event.text);
    if (text.isEmpty())
        return;
    MeetingTailTranslator::appendTranslation(*segment, text);
    // The whole original counts as translated, so the tail translator finds nothing left to send.
    segment->setTranslatedPrefixLength(Graphemes::count(segment->originalText()));
}

void MeetingTurns::applyFinalChunk(const MeetingStreamEvent &event, MeetingDocument *meeting)
{
    const QString &id = event.speakerId;
    MeetingSegment *segment = openOrCreateSegment(id, event.language, event.startMs, event.endMs, meeting);
    segment->setOriginalText(segment->originalText() + event.text);
    // max keeps the end from moving back when a chunk ends earlier than one already applied.
    segment->setEndMs(std::max<std::int64_t>(segment->endMs(), event.endMs));
    segment->setLivePartial(QString());

    // The script decides over the service's language whenever it gives an answer.
    if (const std::optional<QString> guess = detectLanguageFromCharacters(segment->originalText()))
        segment->setDetectedLanguage(*guess);
    else if (event.language)
        segment->setDetectedLanguage(*event.language);

    const QString language = segment->detectedLanguage();
    // An empty or "auto" language would match any target by prefix, so both are excluded; a
    // translation already present is kept.
    if (MeetingTailTranslator::sameLanguage(language, meeting->targetLanguage()) && !language.isEmpty()
        && language != QLatin1String("auto") && !segment->translatedText()) {
        segment->setTranslatedText(QString());
        segment->setTranslatedPrefixLength(Graphemes::count(segment->originalText()));
    }

    closeOtherSpeakers(id);
    scheduleIdleFinalize(id);
}

void MeetingTurns::closeOtherSpeakers(const QString &speakerId)
{
    // Final text of one speaker ends the turns of all the others.
    const auto open = m_openSegmentBySpeaker;
    for (auto it = open.cbegin(); it != open.cend(); ++it) {
        MeetingSegment *other = it.value();
        if (it.key() == speakerId || !other || other->isFinal())
            continue;
        vlog(QStringLiteral("MeetingCoord: speaker change → finalize ") + it.key() + QStringLiteral(" (current=") +
             speakerId + QLatin1Char(')'));
        // Its idle timer is dropped too, so it cannot fire for a turn already closed.
        m_idleFinalizeTasks.erase(it.key());
        m_openSegmentBySpeaker.remove(it.key());
        closeSegment(other);
    }
}

MeetingSegment *MeetingTurns::openOrCreateSegment(const QString &speakerId, const std::optional<QString> &language,
                                                  std::int64_t startMs, std::int64_t endMs, MeetingDocument *meeting)
{
    if (MeetingSegment *existing = openSegment(speakerId))
        return existing;
    meeting->participant(speakerId);
    const QString segmentLanguage = language.value_or(QStringLiteral("auto"));
    // The first language the service names, other than "auto", becomes the meeting's primary
    // language.
    if (!meeting->primaryLanguage() && language && *language != QLatin1String("auto"))
        meeting->setPrimaryLanguage(*language);
    auto *segment = new MeetingSegment(speakerId, segmentLanguage, QString(), startMs, endMs, false);
    meeting->appendSegment(segment);
    m_openSegmentBySpeaker.insert(speakerId, segment);
    return segment;
}

void MeetingTurns::scheduleIdleFinalize(const QString &speakerId)
{
    // Replacing the handle cancels the pending timer.
    m_idleFinalizeTasks[speakerId] = m_owner.m_timers->after(
        MeetingCoordinator::idleFinalizeDelay, [owner = QPointer<MeetingCoordinator>(&m_owner), speakerId] {
            // The guarded owner keeps the callback from touching a coordinator destroyed before
            // the timer fired.
            if (owner)
                owner->m_turns->finalizeIdleSegment(speakerId);
        });
}

void MeetingTurns::finalizeIdleSegment(const QString &speakerId)
{
    // The timer's own handle goes here, while its callback runs: the timer source allows that.
    m_idleFinalizeTasks.erase(speakerId);
    // take both returns and removes the entry, so a second call finds nothing and returns.
    const QPointer<MeetingSegment> segment = m_openSegmentBySpeaker.take(speakerId);
    if (!segment)
        return;
    vlog(QStringLiteral("MeetingCoord: idle finalize ") + speakerId + QStringLiteral(" (12s silence)"));
    closeSegment(segment);
}

void MeetingTurns::closeAll()
{
    m_idleFinalizeTasks.clear();
    // Copied and cleared first, so while turns are closed none of them is still listed as open.
    const QList<QPointer<MeetingSegment>> open = m_openSegmentBySpeaker.values();
    m_openSegmentBySpeaker.clear();
    for (const QPointer<MeetingSegment> &segment : open)
        if (segment)
            closeSegment(segment);
}

void MeetingTurns::closeSegment(MeetingSegment *segment)
{
    segment->setLivePartial(QString());
    segment->setIsFinal(true);
    // A turn closed with no final text is removed rather than kept empty.
    if (!segment->originalText().isEmpty())
        m_owner.m_tail->translateTail(segment);
    else
        removeGhostSegment(segment);
}

void MeetingTurns::removeGhostSegment(MeetingSegment *segment)
{
    // Stopping the task makes a pending translateChunk return without applying its answer.
    if (const MeetingSegment::TaskHandle task = segment->translateTask()) {
        task->request_stop();
        segment->setTranslateTask(nullptr);
    }
    // Only the current meeting is searched, by segment id.
    MeetingDocument *meeting = m_owner.m_currentMeeting;
    if (!meeting)
        return;
    QList<MeetingSegment *> segments = meeting->segments();
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (segments.at(i)->id() == segment->id()) {
            const QString speakerId = segment->speakerId();
            segments.removeAt(i);
            // The list is edited as a copy and set back whole on the meeting.
            meeting->setSegments(segments);
            vlog(QStringLiteral("MeetingCoord: dropped empty ghost segment for speaker ") + speakerId);
            return;
        }
    }
}
