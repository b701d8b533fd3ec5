#pragma once
#include "Models/OutboundTask.h"

#include <QWidget>

class QLabel;
class TaskSectionCard;

// A small grey chip of the audit card: a symbol and a text.
class AuditChip final : public QWidget {
    Q_OBJECT
public:
    AuditChip(const QString &symbol, const QString &text, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QLabel *m_text;
};

// "智能复审": how strong the evidence was and how the callee cooperated (as chips), each audited
// fact with its verdict marker and evidence, and what the user still has to do.
class AuditCard final : public QWidget {
    Q_OBJECT
public:
    explicit AuditCard(QWidget *parent = nullptr);

    void setTask(const OutboundTask &task);

    TaskSectionCard *card() const { return m_card; }
    QWidget *chipLine() const { return m_chipLine; }
    QList<AuditChip *> chips() const;
    // Per audited fact, top to bottom: its marker's symbol, its fact and evidence labels.
    QStringList markerSymbols() const;
    QList<QLabel *> factLabels() const;
    QList<QLabel *> evidenceLabels() const; // null for a fact without evidence
    // The "what to do" line; null without one.
    QLabel *actionLabel() const;

private:
    void build(const OutboundTask::AuditVerdict &audit);
    QWidget *itemRow(const OutboundTask::AuditVerdict::Item &item, QWidget *parent);

    TaskSectionCard *m_card;
    QWidget *m_host = nullptr;
    QWidget *m_chipLine = nullptr;
    std::optional<OutboundTask::AuditVerdict> m_shown;
};
