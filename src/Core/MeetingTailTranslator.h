#pragma once
#include "Models/MeetingSegment.h"

#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <cstdint>

class MeetingCoordinator;
class MeetingDocument;

// Translates what a turn has said since its last translation, a chunk at a time, into the
// target language of the turn's meeting; a turn already in that language needs none. Answers
// that come after the meeting was stored go into its file. Part of MeetingCoordinator.
class MeetingTailTranslator {
public:
    explicit MeetingTailTranslator(MeetingCoordinator &owner);

    // Sends the next chunk of the turn's untranslated tail, or marks the turn for another round
    // when a chunk is still on its way.
    void translateTail(MeetingSegment *segment);

    // Whether text in `language` needs no translation into `target` (one code is a prefix of the
    // other, in any case).
    static bool sameLanguage(const QString &language, const QString &target);
    // Appends a translated piece to the turn's translation, a space between the two.
    static void appendTranslation(MeetingSegment &segment, const QString &text);
    // See MeetingCoordinator::takeTranslatableChunk.
    static QString takeTranslatableChunk(const QString &text, int maxChars);

private:
    static QCoro::Task<> translateChunk(QPointer<MeetingCoordinator> owner, QPointer<MeetingSegment> segment,
                                        QPointer<MeetingDocument> meeting, MeetingSegment::TaskHandle handle,
                                        QString chunk, QString target, QString userId, std::int64_t end);
    // A translation that did not come: the turn is marked when it has none yet.
    static void noteFailure(const QPointer<MeetingCoordinator> &owner, MeetingSegment &segment);
    // A translation that came: appended, the meeting's file updated when it was stored already.
    static void applyAnswer(const QPointer<MeetingCoordinator> &owner, MeetingSegment &segment,
                            MeetingDocument *meeting, const QString &answer, const QString &userId, std::int64_t end);

    MeetingCoordinator &m_owner;
};
