#pragma once
#include "Models/OutboundTask.h"
#include "Models/ReferenceDate.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class StatusPill;

// The top of the task detail: the status pill with the schedule or elapsed label, the task's title,
// and its number with the call's length. Updated in place.
class TaskDetailTitleBlock final : public QWidget {
    Q_OBJECT
public:
    explicit TaskDetailTitleBlock(QWidget *parent = nullptr);
    void setTask(const OutboundTask &task, ReferenceDate now);

    StatusPill *pill() const { return m_pill; }
    QWidget *scheduleLabel() const { return m_schedule; }
    QLabel *scheduleText() const { return m_scheduleText; }
    QWidget *elapsedLabel() const { return m_elapsed; }
    QLabel *elapsedText() const { return m_elapsedText; }
    QString elapsedSymbol() const { return m_elapsedSymbol; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *phoneLabel() const { return m_phone; }
    QLabel *durationLabel() const { return m_duration; } // hidden without a duration

private:
    QHBoxLayout *m_statusRow;
    StatusPill *m_pill = nullptr;
    QWidget *m_schedule;
    QLabel *m_scheduleIcon;
    QLabel *m_scheduleText;
    QWidget *m_elapsed;
    QLabel *m_elapsedIcon;
    QLabel *m_elapsedText;
    QString m_elapsedSymbol;
    QLabel *m_title;
    QLabel *m_phone;
    QLabel *m_dot;
    QLabel *m_duration;
};
