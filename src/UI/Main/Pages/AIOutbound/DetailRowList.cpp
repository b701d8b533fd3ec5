/*
 * Lays out label-and-value rows in one column for the plan and brief cards. setRows builds all
 * rows into a fresh host widget and swaps it in. It does so only on the first call or when the
 * rows differ from the stored ones. buildRow makes each row with its fixed-width label, wrapping
 * value and optional divider. valueLabels and dividers read the rows back by object name.
 */
#include "UI/Main/Pages/AIOutbound/DetailRowList.h"

#include "UI/Common/SoftDivider.h"
#include "UI/Common/Theme.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

DetailRowList::DetailRowList(int labelWidth, QWidget *parent)
    : QWidget(parent)
    , m_labelWidth(labelWidth)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

void DetailRowList::setRows(const QList<TaskDetailTexts::DetailRow> &rows)
{
    // m_built lets the first call build even for an empty list, which equals the default m_rows.
    // After that, equal rows are skipped.
    if (m_built && rows == m_rows)
        return;
    m_built = true;
    m_rows = rows;
    // The old host leaves the layout and hides at once; deleteLater frees it and its rows once
    // control returns to the event loop.
    if (m_host) {
        m_column->removeWidget(m_host);
        m_host->hide();
        m_host->deleteLater();
    }
    m_host = new QWidget(this);
    auto *column = new QVBoxLayout(m_host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const TaskDetailTexts::DetailRow &row : rows)
        column->addWidget(buildRow(row, m_host));
    m_column->addWidget(m_host);
}

QWidget *DetailRowList::buildRow(const TaskDetailTexts::DetailRow &row, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(QStringLiteral("detailRow"));
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 10, 0, 10);
    line->setSpacing(12);
    // The label key is translated anew on every build and fixed to the width given at
    // construction, for example 64 with kPlanLabelWidth.
    QLabel *label = Theme::label(L(row.labelKey), Theme::font(12), Theme::outline(), widget);
    label->setFixedWidth(m_labelWidth);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    line->addWidget(label, 0, Qt::AlignTop);
    // The value wraps onto as many lines as it needs and is never cut.
    QLabel *value = Theme::label(row.value, Theme::font(13, QFont::DemiBold), Theme::onSurface(), widget, true);
    value->setObjectName(QStringLiteral("rowValue"));
    value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    line->addWidget(value, 1, Qt::AlignTop);
    column->addLayout(line);
    // The divider follows the row's isLast flag, not its position in the list, so the caller
    // decides where dividers go.
    if (!row.isLast) {
        auto *divider = new SoftDivider(Theme::withAlpha(Theme::outlineVariant(), 0.4), widget);
        divider->setObjectName(QStringLiteral("rowDivider"));
        column->addWidget(divider);
    }
    return widget;
}

QList<QLabel *> DetailRowList::valueLabels() const
{
    QList<QLabel *> labels;
    if (!m_host)
        return labels;
    // One value label per direct detailRow child, in build order; an empty list before the first
    // setRows.
    for (QWidget *row : m_host->findChildren<QWidget *>(QStringLiteral("detailRow"), Qt::FindDirectChildrenOnly))
        labels << row->findChild<QLabel *>(QStringLiteral("rowValue"));
    return labels;
}

QList<bool> DetailRowList::dividers() const
{
    QList<bool> result;
    if (!m_host)
        return result;
    for (QWidget *row : m_host->findChildren<QWidget *>(QStringLiteral("detailRow"), Qt::FindDirectChildrenOnly))
        result << (row->findChild<QWidget *>(QStringLiteral("rowDivider")) != nullptr);
    return result;
}
