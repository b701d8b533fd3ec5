#pragma once
#include "Models/MeetingSnapshot.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

class MeetingSegment;
class Participant;

// One meeting: its speakers and its turns. The same object serves the live meeting, the
// reviewed one and every history entry. It owns its participants and segments; an object
// dropped from either list is deleted later, once the event loop runs.
class MeetingDocument : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUuid id READ id CONSTANT)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QDateTime startedAt READ startedAt WRITE setStartedAt NOTIFY startedAtChanged)
    Q_PROPERTY(double durationSeconds READ durationSeconds WRITE setDurationSeconds NOTIFY durationSecondsChanged)
    Q_PROPERTY(QString targetLanguage READ targetLanguage WRITE setTargetLanguage NOTIFY targetLanguageChanged)
public:
    // A new meeting that starts now, titled with the localised date.
    explicit MeetingDocument(QString targetLanguage, QObject *parent = nullptr);
    // A meeting read back from its disk form: every turn is closed and keeps no live text.
    explicit MeetingDocument(const MeetingSnapshot &snapshot, QObject *parent = nullptr);

    QUuid id() const { return m_id; }

    std::optional<QString> serverId() const { return m_serverId; }
    void setServerId(const std::optional<QString> &serverId);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QDateTime startedAt() const { return m_startedAt; }
    void setStartedAt(const QDateTime &time);
    std::optional<QDateTime> endedAt() const { return m_endedAt; }
    void setEndedAt(const std::optional<QDateTime> &time);
    double durationSeconds() const { return m_durationSeconds; }
    void setDurationSeconds(double seconds);
    std::optional<QString> primaryLanguage() const { return m_primaryLanguage; }
    void setPrimaryLanguage(const std::optional<QString> &language);
    QString targetLanguage() const { return m_targetLanguage; }
    void setTargetLanguage(const QString &language);

    // Both lists notify on every write, appends included.
    const QList<Participant *> &participants() const { return m_participants; }
    void setParticipants(const QList<Participant *> &participants);
    const QList<MeetingSegment *> &segments() const { return m_segments; }
    void setSegments(const QList<MeetingSegment *> &segments);
    void appendSegment(MeetingSegment *segment);
    // Counts the times the whole segment list was replaced: a reader that saw the same count and
    // now sees a longer list knows that segments were only appended.
    quint64 segmentsReplacements() const { return m_segmentsReplacements; }

    // The participant of a speaker id, made and appended on first sight with the next letter
    // (A…Z, then A again) and the next palette colour.
    Participant *participant(const QString &speakerId);

    MeetingSnapshot toSnapshot() const;

    // The title of a meeting that starts at `time`, from the localised format and date pattern.
    static QString titleFor(const QDateTime &time);

Q_SIGNALS:
    void serverIdChanged();
    void titleChanged();
    void startedAtChanged();
    void endedAtChanged();
    void durationSecondsChanged();
    void primaryLanguageChanged();
    void targetLanguageChanged();
    void participantsChanged();
    void segmentsChanged();

private:
    template <typename T>
    void adopt(QList<T *> &current, const QList<T *> &next);

    quint64 m_segmentsReplacements = 0;
    const QUuid m_id;
    std::optional<QString> m_serverId;
    QString m_title;
    QDateTime m_startedAt;
    std::optional<QDateTime> m_endedAt;
    double m_durationSeconds = 0;
    std::optional<QString> m_primaryLanguage;
    QString m_targetLanguage;
    QList<Participant *> m_participants;
    QList<MeetingSegment *> m_segments;
};
