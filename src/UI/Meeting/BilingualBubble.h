#pragma once
#include "Models/MeetingSegment.h"
#include "Models/Participant.h"
#include "UI/Meeting/MeetingPresentation.h"

#include <QPointer>
#include <QWidget>

class LetterAvatar;
class MeetingSegment;
class Participant;
class QLabel;
class SelectableText;

// One speaker turn: the speaker's avatar and detected language beside the original text and,
// under it, the translation or how far it has got. It follows its own segment and participant
// and updates in place.
class BilingualBubble final : public QWidget {
    Q_OBJECT
public:
    // `timelineLive`: the bubble shows the live badge while its segment is not final.
    BilingualBubble(MeetingSegment *segment, Participant *participant, bool timelineLive, QWidget *parent = nullptr);

    MeetingSegment *segment() const { return m_segment; }
    Participant *participant() const { return m_participant; }
    void setParticipant(Participant *participant);

    // The parts tests look at.
    LetterAvatar *avatar() const { return m_avatar; }
    QLabel *languageLabel() const { return m_language; }
    QWidget *liveBadge() const { return m_liveBadge; }
    SelectableText *originalText() const { return m_original; }
    MeetingPresentation::TranslationRow translationRow() const { return m_rowKind; }
    // The widget of the translation row (a SelectableText for a translation).
    QWidget *translationRowWidget() const { return m_row; }
    bool isLive() const;

private:
    void refreshSpeaker();
    void refreshLanguage();
    void refreshLive();
    void refreshOriginal();
    void refreshTranslation();

    QPointer<MeetingSegment> m_segment;
    QPointer<Participant> m_participant;
    bool m_timelineLive;
    LetterAvatar *m_avatar;
    QLabel *m_language;
    QWidget *m_liveBadge;
    SelectableText *m_original;
    QWidget *m_rowHolder;
    QWidget *m_row = nullptr;
    MeetingPresentation::TranslationRow m_rowKind = MeetingPresentation::TranslationRow::recognizing;
    bool m_hasRow = false;
    QMetaObject::Connection m_participantConnections[2];
};
