#pragma once
#include "Models/OutboundTask.h"

#include <QWidget>

class DetailRowList;
class TaskSectionCard;

// "任务计划" of a task not dialled yet: the plan's target, objective, language and remarks.
class PlanCard final : public QWidget {
    Q_OBJECT
public:
    explicit PlanCard(QWidget *parent = nullptr);

    void setTask(const OutboundTask &task);

    TaskSectionCard *card() const { return m_card; }
    DetailRowList *rows() const { return m_rows; }

private:
    TaskSectionCard *m_card;
    DetailRowList *m_rows;
};
