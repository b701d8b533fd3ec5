/*
 * Implements the meeting object, built either fresh or from a stored snapshot. Each scalar
 * property sits behind a setter that signals only on a real change. The participant and segment
 * lists change through adopt, which reparents new entries and schedules dropped ones for deletion.
 * participant() finds or creates a speaker's participant on demand, and toSnapshot turns the
 * meeting back into the plain form the snapshot constructor reads.
 */
#include "Models/MeetingDocument.h"

#include "Models/MeetingSegment.h"
#include "Models/Participant.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"

#include <QLocale>

MeetingDocument::MeetingDocument(QString targetLanguage, QObject *parent)
    : QObject(parent)
    , m_id(QUuid::createUuid())
    , m_startedAt(QDateTime::currentDateTimeUtc())
    , m_targetLanguage(std::move(targetLanguage))
{
    // m_title is declared before m_startedAt, so it is set here, once the start time exists, and
    // not in the initialiser list.
    m_title = titleFor(m_startedAt);
}

MeetingDocument::MeetingDocument(const MeetingSnapshot &snapshot, QObject *parent)
    : QObject(parent)
    , m_id(snapshot.id)
    , m_serverId(snapshot.serverId)
    , m_title(snapshot.title)
    , m_startedAt(snapshot.startedAt)
    , m_endedAt(snapshot.endedAt)
    , m_durationSeconds(snapshot.durationSeconds)
    , m_primaryLanguage(snapshot.primaryLanguage)
    , m_targetLanguage(snapshot.targetLanguage)
{
    for (const ParticipantSnapshot &p : snapshot.participants) {
        // Stored palette and role strings that map to no known value fall back to green and
        // unassigned rather than failing the load.
        auto *participant = new Participant(p.id, p.speakerId, p.defaultLabel,
                                            bubblePaletteFromRaw(p.palette).value_or(BubblePalette::green), this);
        participant->setCustomLabel(p.customLabel);
        participant->setRole(participantRoleFromRaw(p.role).value_or(ParticipantRole::unassigned));
        m_participants.append(participant);
    }
    for (const SegmentSnapshot &s : snapshot.segments) {
        // Restored turns are created final with no live partial text; only the fields kept in the
        // snapshot come back.
        auto *segment = new MeetingSegment(s.id, s.speakerId, s.detectedLanguage, s.createdAt, s.startMs, s.endMs,
                                           s.originalText, true, this);
        segment->setTranslatedText(s.translatedText);
        segment->setTranslationFailed(s.translationFailed);
        m_segments.append(segment);
    }
}

QString MeetingDocument::titleFor(const QDateTime &time)
{
    // Formats the start in local time with the system locale and the localised date pattern, then
    // fills that date into the localised title format.
    const QString date = QLocale::system().toString(time.toLocalTime(), L("meeting.title.dateformat"));
    return fillFormat(L("meeting.title.format"), {date});
}

void MeetingDocument::setServerId(const std::optional<QString> &serverId)
{
    if (m_serverId == serverId)
        return;
    m_serverId = serverId;
    Q_EMIT serverIdChanged();
}

void MeetingDocument::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

void MeetingDocument::setStartedAt(const QDateTime &time)
{
    if (m_startedAt == time)
        return;
    m_startedAt = time;
    Q_EMIT startedAtChanged();
}

void MeetingDocument::setEndedAt(const std::optional<QDateTime> &time)
{
    if (m_endedAt == time)
        return;
    m_endedAt = time;
    Q_EMIT endedAtChanged();
}

void MeetingDocument::setDurationSeconds(double seconds)
{
    if (m_durationSeconds == seconds)
        return;
    m_durationSeconds = seconds;
    Q_EMIT durationSecondsChanged();
}

void MeetingDocument::setPrimaryLanguage(const std::optional<QString> &language)
{
    if (m_primaryLanguage == language)
        return;
    m_primaryLanguage = language;
    Q_EMIT primaryLanguageChanged();
}

void MeetingDocument::setTargetLanguage(const QString &language)
{
    if (m_targetLanguage == language)
        return;
    m_targetLanguage = language;
    Q_EMIT targetLanguageChanged();
}

template <typename T>
void MeetingDocument::adopt(QList<T *> &current, const QList<T *> &next)
{
    for (T *item : next) {
        // Entries are reparented first, so every object in the new list belongs to this document
        // before the old list is released; null entries are skipped.
        if (item && item->parent() != this)
            item->setParent(this);
    }
    const QList<T *> previous = std::exchange(current, next);
    // Only objects absent from the new list are scheduled for deletion, so a new list that reuses
    // some old entries keeps those alive.
    for (T *item : previous) {
        if (item && !current.contains(item))
            item->deleteLater();
    }
}

void MeetingDocument::setParticipants(const QList<Participant *> &participants)
{
    adopt(m_participants, participants);
    Q_EMIT participantsChanged();
}

void MeetingDocument::setSegments(const QList<MeetingSegment *> &segments)
{
    adopt(m_segments, segments);
    // Only a wholesale replacement bumps this count; appendSegment leaves it alone, which lets
    // readers tell an append from a replacement.
    ++m_segmentsReplacements;
    Q_EMIT segmentsChanged();
}

void MeetingDocument::appendSegment(MeetingSegment *segment)
{
    // The segment must not be null; it is reparented unconditionally and appended without a
    // duplicate check.
    segment->setParent(this);
    m_segments.append(segment);
    Q_EMIT segmentsChanged();
}

Participant *MeetingDocument::participant(const QString &speakerId)
{
    for (Participant *p : m_participants) {
        if (p->speakerId() == speakerId)
            return p;
    }
    // On a miss, the label and colour come from the current list size: with 27 participants n is
    // 27, giving letter 'B' (27 % 26 = 1) and palette index 27 modulo the palette count.
    const auto n = static_cast<std::size_t>(m_participants.size());
    const QString letter = QString(QChar(char16_t(u'A' + n % 26)));
    auto *created = new Participant(speakerId, letter, allBubblePalettes[n % allBubblePalettes.size()], this);
    m_participants.append(created);
    Q_EMIT participantsChanged();
    return created;
}

MeetingSnapshot MeetingDocument::toSnapshot() const
{
    MeetingSnapshot s;
    s.id = m_id;
    s.serverId = m_serverId;
    s.title = m_title;
    s.startedAt = m_startedAt;
    s.endedAt = m_endedAt;
    s.durationSeconds = m_durationSeconds;
    s.primaryLanguage = m_primaryLanguage;
    s.targetLanguage = m_targetLanguage;
    // Role and palette go out as their raw strings. The live-only segment state (live partial,
    // final flag, translated prefix length, task and retranslate flag) is not part of the
    // snapshot.
    for (const Participant *p : m_participants) {
        s.participants.append({p->id(), p->speakerId(), p->defaultLabel(), p->customLabel(), rawValue(p->role()),
                               rawValue(p->palette())});
    }
    for (const MeetingSegment *seg : m_segments) {
        s.segments.append({seg->id(), seg->speakerId(), seg->detectedLanguage(), seg->createdAt(), seg->startMs(),
                           seg->endMs(), seg->originalText(), seg->translatedText(), seg->translationFailed()});
    }
    return s;
}
