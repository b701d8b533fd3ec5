#pragma once
#include "UI/Common/LineLimitedLabel.h"
#include "Models/OutboundTask.h"
#include "Models/ReferenceDate.h"

#include <QAbstractButton>

class QLabel;
class QVBoxLayout;
class StatusPill;

// One task in the AI call page's list: a stripe in the status colour, the title with the status
// pill, and the phone, language and timing rows. Clicking it opens the task. A card is made for
// one key (id, status, connected): a change of those makes a new card, anything else is updated in
// place by setTask.
class TaskCard final : public QAbstractButton {
    Q_OBJECT
public:
    TaskCard(const OutboundTask &task, ReferenceDate now, QWidget *parent = nullptr);

    QString key() const { return m_key; }
    QUuid taskId() const { return m_taskId; }
    // New texts for the same key (title, number, language, timing against `now`). True when the
    // card's height may have changed (its title or its rows); a text that stays repaints nothing.
    bool setTask(const OutboundTask &task, ReferenceDate now);

    StatusPill *pill() const { return m_pill; }
    // At most three lines, the last one cut with an ellipsis.
    LineLimitedLabel *titleLabel() const { return m_title; }
    QLabel *phoneLabel() const { return m_phone; }
    // Hidden without a plan language.
    QWidget *languageRow() const { return m_languageRow; }
    QLabel *languageLabel() const { return m_language; }
    QLabel *timingLabel() const { return m_timing; }
    QString timingSymbol() const { return m_timingSymbol; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    QWidget *metaRow(const QString &symbol, QLabel *text, bool dim);

    QString m_key;
    QUuid m_taskId;
    QColor m_stripe;
    QVBoxLayout *m_column;
    LineLimitedLabel *m_title;
    StatusPill *m_pill;
    QLabel *m_phone;
    QWidget *m_languageRow;
    QLabel *m_language;
    QLabel *m_timing;
    QString m_timingSymbol;
};
