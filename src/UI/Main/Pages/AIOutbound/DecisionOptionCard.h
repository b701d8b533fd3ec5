#pragma once
#include "Models/OutboundTask.h"

#include <QWidget>

class KitButton;
class QLabel;

// One option the call agent offers when a task needs the user's decision: its symbol, title and
// detail, and the button that chooses it.
class DecisionOptionCard final : public QWidget {
    Q_OBJECT
public:
    explicit DecisionOptionCard(const OutboundTask::DecisionOption &option, QWidget *parent = nullptr);

    const OutboundTask::DecisionOption &option() const { return m_option; }
    // The symbol of this option, and of any option id: an exact match of a known id, else a plain
    // dot ("Retry" and "retry " are not "retry").
    QString iconName() const;
    static QString iconName(const QString &optionId);
    // The choose button's text: a literal for the platform's own translation, not a table key.
    static QString chooseTitle();
    KitButton *chooseButton() const { return m_choose; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *detailLabel() const { return m_detail; } // none without a detail

Q_SIGNALS:
    void chosen(const OutboundTask::DecisionOption &option);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OutboundTask::DecisionOption m_option;
    QLabel *m_title;
    QLabel *m_detail = nullptr;
    KitButton *m_choose;
};
