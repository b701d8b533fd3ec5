#pragma once
#include "Models/OutboundTask.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailTexts.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

class BriefingPanel;
class DecisionOptionCard;
class TaskDetailModel;
class TranscriptCard;
class QVBoxLayout;

// The part of the task detail that follows the task's status: one column of members, chosen by
// TaskDetailTexts::bodyMembers. While the members stay the same each is updated in place (so a
// new turn only adds a bubble); a different list of members builds the column anew.
class TaskDetailBody final : public QWidget {
    Q_OBJECT
public:
    TaskDetailBody(TaskDetailModel &model, QWidget *parent = nullptr);

    void setTask(const OutboundTask &task);

    QList<TaskDetailTexts::Member> members() const { return m_members; }
    QWidget *memberWidget(TaskDetailTexts::Member member) const { return m_widgets.value(member); }
    TranscriptCard *transcriptCard() const;
    BriefingPanel *briefingPanel() const;
    QList<DecisionOptionCard *> optionCards() const;

private:
    QWidget *buildMember(TaskDetailTexts::Member member);
    void updateMember(TaskDetailTexts::Member member, QWidget *widget, const OutboundTask &task);
    void fillOptions(QWidget *host, const QList<OutboundTask::DecisionOption> &options);

    TaskDetailModel &m_model;
    QVBoxLayout *m_column;
    QList<TaskDetailTexts::Member> m_members;
    QMap<TaskDetailTexts::Member, QPointer<QWidget>> m_widgets;
    std::optional<QList<OutboundTask::DecisionOption>> m_shownOptions;
    QList<QPointer<DecisionOptionCard>> m_optionCards;
};
