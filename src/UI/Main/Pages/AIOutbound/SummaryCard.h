#pragma once
#include "Models/OutboundTask.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailTexts.h"

#include <QWidget>

class QLabel;
class TaskSectionCard;

// "通话总结": the summary in the user's language and, when it differs, the original under its
// language label. Hidden while the task has no summary text.
class SummaryCard final : public QWidget {
    Q_OBJECT
public:
    explicit SummaryCard(QWidget *parent = nullptr);

    void setTask(const OutboundTask &task);

    TaskSectionCard *card() const { return m_card; }
    QLabel *mainLabel() const { return m_main; }
    // Hidden unless an original differs from the translation.
    QLabel *sourceLabel() const { return m_source; }
    QLabel *originalLabel() const { return m_original; }

private:
    TaskSectionCard *m_card;
    QLabel *m_main;
    QWidget *m_divider;
    QLabel *m_source;
    QLabel *m_original;
    std::optional<std::optional<TaskDetailTexts::SummaryContent>> m_shown;
};
