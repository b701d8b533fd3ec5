/*
 * Shows the task's collected info fields as rows inside a titled section card. setTask compares
 * the field list with the one last shown. When it changed, setTask replaces the whole host widget
 * of rows at once rather than editing rows in place. valueLabels and dividers read those rows back
 * by their object names, which is why every row, value and divider is named.
 */
#include "UI/Main/Pages/AIOutbound/CollectedInfoCard.h"

#include "UI/Common/SoftDivider.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailTexts.h"
#include "UI/Main/Pages/AIOutbound/TaskSectionCard.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CollectedInfoCard::CollectedInfoCard(QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = new TaskSectionCard(TaskDetailTexts::upperCased(L("已收集信息")), this);
    outer->addWidget(m_card);
}

void CollectedInfoCard::setTask(const OutboundTask &task)
{
    // The first call always builds, since m_shown starts empty. An empty field list then gives an
    // empty host, which is still added to the card.
    if (m_shown && *m_shown == task.collectedInfo)
        return;
    m_shown = task.collectedInfo;
    // Taking the old host out of the layout and hiding it first keeps the old rows from showing
    // beside the new ones until deleteLater frees them.
    if (m_host) {
        m_card->contentLayout()->removeWidget(m_host);
        m_host->hide();
        m_host->deleteLater();
    }
    m_host = new QWidget(m_card);
    auto *column = new QVBoxLayout(m_host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QList<OutboundTask::InfoField> &fields = task.collectedInfo;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        auto *row = new QWidget(m_host);
        row->setObjectName(QStringLiteral("infoRow"));
        auto *rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(0);
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 8, 0, 8);
        line->addWidget(Theme::label(fields.at(i).label, Theme::bodySm(), Theme::outline(), row, true), 0, Qt::AlignTop);
        line->addStretch(1);
        QLabel *value = Theme::label(fields.at(i).value, Theme::font(13, QFont::DemiBold), Theme::onSurface(), row, true);
        value->setObjectName(QStringLiteral("infoValue"));
        value->setAlignment(Qt::AlignRight | Qt::AlignTop);
        // Caps the value at 280 wide so a long value wraps under itself instead of crowding the
        // label on the left.
        value->setMaximumWidth(280);
        line->addWidget(value, 0, Qt::AlignTop);
        rowColumn->addLayout(line);
        // Dividers go only between rows: with three fields, rows 0 and 1 get one and row 2 does
        // not.
        if (i + 1 < fields.size()) {
            auto *divider = new SoftDivider(Theme::withAlpha(Theme::outlineVariant(), 0.4), row);
            divider->setObjectName(QStringLiteral("infoDivider"));
            rowColumn->addWidget(divider);
        }
        column->addWidget(row);
    }
    m_card->contentLayout()->addWidget(m_host);
}

QList<QLabel *> CollectedInfoCard::valueLabels() const
{
    QList<QLabel *> labels;
    if (!m_host)
        return labels;
    // Only direct children named infoRow are read, one per field in build order. findChild then
    // looks inside each row for the label named infoValue, which every row gets.
    for (QWidget *row : m_host->findChildren<QWidget *>(QStringLiteral("infoRow"), Qt::FindDirectChildrenOnly))
        labels << row->findChild<QLabel *>(QStringLiteral("infoValue"));
    return labels;
}

QList<bool> CollectedInfoCard::dividers() const
{
    QList<bool> result;
    if (!m_host)
        return result;
    for (QWidget *row : m_host->findChildren<QWidget *>(QStringLiteral("infoRow"), Qt::FindDirectChildrenOnly))
        result << (row->findChild<QWidget *>(QStringLiteral("infoDivider")) != nullptr);
    return result;
}
