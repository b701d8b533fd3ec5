/*
 * Builds the calling banner once and afterwards only updates its text. The constructor puts a
 * tinted panel at the start of a row with a trailing stretch. Inside the panel it lays out the
 * icon, the fixed header and a wrapping progress label. setTask asks TaskDetailTexts for the
 * progress line and sets it only when it changed.
 */
#include "UI/Main/Pages/AIOutbound/LiveProgressBanner.h"

#include "UI/Common/Theme.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailTexts.h"
#include "UI/Main/Pages/AIOutbound/TintedPanel.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QLabel>

LiveProgressBanner::LiveProgressBanner(QWidget *parent)
    : QWidget(parent)
{
    // The row spans the column, so the panel's wrapped text is measured at the width it gets.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_panel = new TintedPanel({Theme::withAlpha(Theme::secondaryContainer(), 0.08),
                               Theme::withAlpha(Theme::secondaryContainer(), 0.3), 1, 8},
                              this);
    m_panel->setObjectName(QStringLiteral("liveProgressBanner"));
    row->addWidget(m_panel);
    // The stretch takes the leftover width, so the panel stays as narrow as its content until the
    // text needs the full row and wraps.
    row->addStretch(1);

    auto *line = new QHBoxLayout(m_panel);
    line->setContentsMargins(12, 12, 12, 12);
    line->setSpacing(8);
    line->addWidget(TintedPanel::symbolLabel(QStringLiteral("info.circle.fill"), 12, Theme::secondaryContainer(), m_panel),
                    0, Qt::AlignVCenter);
    m_header = Theme::label(TaskDetailTexts::upperCased(L("实时进度")) + QLatin1Char(':'), Theme::labelSm(),
                            Theme::secondaryContainer(), m_panel);
    line->addWidget(m_header, 0, Qt::AlignVCenter);
    m_progress = Theme::label(QString(), Theme::font(12), Theme::onSurfaceVariant(), m_panel, true);
    m_progress->setObjectName(QStringLiteral("liveProgressText"));
    line->addWidget(m_progress, 1, Qt::AlignVCenter);
}

void LiveProgressBanner::setTask(const OutboundTask &task)
{
    const QString text = TaskDetailTexts::liveProgressText(task);
    // Comparing with the label's own text means no copy of the last task needs to be kept here.
    if (m_progress->text() != text)
        m_progress->setText(text);
}
