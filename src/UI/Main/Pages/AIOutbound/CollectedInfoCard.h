#pragma once
#include "Models/OutboundTask.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;
class TaskSectionCard;

// "已收集信息": one row per item the call collected, the label on the left and the value at the
// trailing edge, a faint divider between rows.
class CollectedInfoCard final : public QWidget {
    Q_OBJECT
public:
    explicit CollectedInfoCard(QWidget *parent = nullptr);

    void setTask(const OutboundTask &task);

    TaskSectionCard *card() const { return m_card; }
    // Per row: its value label, and whether a divider follows it.
    QList<QLabel *> valueLabels() const;
    QList<bool> dividers() const;

private:
    TaskSectionCard *m_card;
    QWidget *m_host = nullptr;
    std::optional<QList<OutboundTask::InfoField>> m_shown;
};
