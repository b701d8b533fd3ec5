#pragma once
#include "Models/OutboundTask.h"

#include <QWidget>

class DetailRowList;
class EditablePhoneRow;
class TaskDetailModel;
class TaskSectionCard;

// "任务详情" of a finished task: whom it called, for what, in which language, when and for how
// long, and the phone row with which the number is corrected and dialled again.
class TaskBriefCard final : public QWidget {
    Q_OBJECT
public:
    TaskBriefCard(TaskDetailModel &model, QWidget *parent = nullptr);

    void setTask(const OutboundTask &task);

    TaskSectionCard *card() const { return m_card; }
    DetailRowList *rows() const { return m_rows; }
    EditablePhoneRow *phoneRow() const { return m_phone; }

private:
    TaskSectionCard *m_card;
    DetailRowList *m_rows;
    EditablePhoneRow *m_phone;
};
