#pragma once
#include "UI/Main/Pages/AIOutbound/TaskDetailTexts.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

// The label-and-value rows of the plan card and the brief card: the label in a column of fixed
// width, the value wrapping beside it, a faint divider below every row not marked last. The rows
// are built anew only when what they show changed.
class DetailRowList final : public QWidget {
    Q_OBJECT
public:
    // Plan rows use a 64 wide label column, brief rows an 80 wide one.
    static constexpr int kPlanLabelWidth = 64;
    static constexpr int kBriefLabelWidth = 80;

    DetailRowList(int labelWidth, QWidget *parent = nullptr);

    void setRows(const QList<TaskDetailTexts::DetailRow> &rows);
    QList<TaskDetailTexts::DetailRow> rows() const { return m_rows; }

    // What is on screen, for tests: each row's value label and whether a divider follows it.
    QList<QLabel *> valueLabels() const;
    QList<bool> dividers() const;

private:
    QWidget *buildRow(const TaskDetailTexts::DetailRow &row, QWidget *parent);

    int m_labelWidth;
    QVBoxLayout *m_column;
    QWidget *m_host = nullptr;
    QList<TaskDetailTexts::DetailRow> m_rows;
    bool m_built = false;
};
