#pragma once
#include "Models/OutboundTask.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailTexts.h"
#include "UI/Main/Pages/AIOutbound/TintedPanel.h"

class QLabel;

// The done body's opening: a check mark on a green circle, "任务完成" and one line.
class SuccessBanner final : public TintedPanel {
    Q_OBJECT
public:
    explicit SuccessBanner(QWidget *parent = nullptr);
};

// The opening of the uncertain, partial and failed bodies: a header in the status's accent and
// the explanation (the summaries, or the status's own text), and for a failed call its length.
class ExplanationBanner final : public TintedPanel {
    Q_OBJECT
public:
    ExplanationBanner(TaskDetailTexts::Explanation kind, QWidget *parent = nullptr);

    void setTask(const OutboundTask &task);

    TaskDetailTexts::Explanation kind() const { return m_kind; }
    QLabel *headerLabel() const { return m_header; }
    QLabel *explanationLabel() const { return m_explanation; }
    // The failed banner's duration line; hidden without a duration (and for the other kinds).
    QLabel *durationLabel() const { return m_duration; }

private:
    TaskDetailTexts::Explanation m_kind;
    QLabel *m_header;
    QLabel *m_explanation;
    QLabel *m_duration;
};

// The cancelled body's opening: "任务已取消" and, below it, the summary when there is one.
class CancelledLine final : public QWidget {
    Q_OBJECT
public:
    explicit CancelledLine(QWidget *parent = nullptr);

    void setTask(const OutboundTask &task);

    QLabel *textLabel() const { return m_text; }
    QLabel *summaryLabel() const { return m_summary; }

private:
    QLabel *m_text;
    QLabel *m_summary;
};
