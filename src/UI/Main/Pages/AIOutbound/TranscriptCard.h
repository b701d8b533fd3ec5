#pragma once
#include "Models/OutboundTask.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailTexts.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class KitButton;
class LazyColumn;
class QButtonGroup;
class QLabel;
class QVBoxLayout;
class TaskSectionCard;

// One turn of the conversation: the speaker's label above a rounded bubble, the agent's on the
// right, the other side's on the left, each with at least 60 free on the far side. Kept per turn
// id and updated in place.
class TranscriptBubble final : public QWidget {
    Q_OBJECT
public:
    TranscriptBubble(const OutboundTask::Turn &turn, TranscriptMode mode, QWidget *parent = nullptr);

    QUuid turnId() const { return m_turnId; }
    OutboundTask::Speaker speaker() const { return m_speaker; }
    void setTurn(const OutboundTask::Turn &turn, TranscriptMode mode);

    QWidget *bubble() const { return m_bubble; }
    QLabel *speakerLabel() const { return m_speakerLabel; }
    // Hidden when the mode does not show them.
    QLabel *textLabel() const { return m_text; }
    QLabel *translationLabel() const { return m_translation; }

private:
    QUuid m_turnId;
    OutboundTask::Speaker m_speaker;
    QLabel *m_speakerLabel;
    QWidget *m_bubble;
    QLabel *m_text;
    QLabel *m_translation;
    std::optional<TaskDetailTexts::BubbleLines> m_shown;
};

// The three-way choice of the transcript mode.
class TranscriptModePicker final : public QWidget {
    Q_OBJECT
public:
    explicit TranscriptModePicker(QWidget *parent = nullptr);
    void setMode(TranscriptMode mode);
    TranscriptMode mode() const { return m_mode; }
    QAbstractButton *segment(TranscriptMode mode) const;

Q_SIGNALS:
    void modeChosen(TranscriptMode mode);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QButtonGroup *m_group;
    TranscriptMode m_mode = TranscriptMode::bilingual;
};

// The transcript card of the task detail: its title with the number of turns, then either the
// empty look or the mode picker (only when some turn has a translation of its own), the copy
// button and one bubble per turn. The bubbles are built only near the visible part of the detail,
// so a long call refreshes in the time a screenful takes.
class TranscriptCard final : public QWidget {
    Q_OBJECT
public:
    explicit TranscriptCard(QWidget *parent = nullptr);

    void setTranscript(const QList<OutboundTask::Turn> &turns, TranscriptMode mode);

    TaskSectionCard *card() const { return m_card; }
    QWidget *emptyView() const { return m_empty; }
    TranscriptModePicker *picker() const { return m_picker; }
    QAbstractButton *copyButton() const;
    // The number of turns listed, built or not.
    qsizetype rowCount() const;
    // The bubbles built now, in transcript order.
    QList<TranscriptBubble *> bubbles() const;
    LazyColumn *column() const { return m_column; }

Q_SIGNALS:
    void modeChosen(TranscriptMode mode);
    void copyClicked();

private:
    TaskSectionCard *m_card;
    QWidget *m_empty;
    QWidget *m_filled;
    TranscriptModePicker *m_picker;
    KitButton *m_copy;
    QWidget *buildBubble(const QUuid &turnId, QWidget *parent);
    int estimateHeight(const QUuid &turnId, int width) const;

    LazyColumn *m_column;
    TranscriptMode m_mode = TranscriptMode::bilingual;
    QHash<QUuid, OutboundTask::Turn> m_turns;
    // What each turn shows, to tell the turns that changed from those told their texts again.
    QHash<QUuid, std::pair<OutboundTask::Speaker, TaskDetailTexts::BubbleLines>> m_shown;
};
