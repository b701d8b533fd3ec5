#include "UI/Main/Pages/AIOutbound/LiveProgressBanner.h"

#include "UI/Common/Theme.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailTexts.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QLabel>

LiveProgressBanner::LiveProgressBanner(QWidget *parent)
    : TintedPanel({Theme::withAlpha(Theme::secondaryContainer(), 0.08), Theme::withAlpha(Theme::secondaryContainer(), 0.3), 1, 8},
                  parent)
{
    setObjectName(QStringLiteral("liveProgressBanner"));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(12, 12, 12, 12);
    line->setSpacing(8);
    line->addWidget(symbolLabel(QStringLiteral("info.circle.fill"), 12, Theme::secondaryContainer(), this), 0, Qt::AlignVCenter);
    m_header = Theme::label(TaskDetailTexts::upperCased(L("实时进度")) + QLatin1Char(':'), Theme::labelSm(),
                            Theme::secondaryContainer(), this);
    line->addWidget(m_header, 0, Qt::AlignVCenter);
    // A long turn wraps rather than widening the banner past the column.
    m_progress = Theme::label(QString(), Theme::font(12), Theme::onSurfaceVariant(), this, true);
    m_progress->setObjectName(QStringLiteral("liveProgressText"));
    line->addWidget(m_progress, 1, Qt::AlignVCenter);
}

void LiveProgressBanner::setTask(const OutboundTask &task)
{
    const QString text = TaskDetailTexts::liveProgressText(task);
    if (m_progress->text() != text)
        m_progress->setText(text);
}
