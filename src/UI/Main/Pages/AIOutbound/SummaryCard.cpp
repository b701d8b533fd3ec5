/*
 * Shows the call summary in a section card: a main label and, under a soft divider, a source label
 * and the original text. setTask fills these from TaskDetailTexts::summaryContent. The last
 * content shown is cached, so a repeated task skips all widget work, and the three lower widgets
 * appear only when there is an original.
 */
#include "UI/Main/Pages/AIOutbound/SummaryCard.h"

#include "UI/Common/SoftDivider.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/AIOutbound/TaskSectionCard.h"
#include "Utilities/L10n.h"

#include <QLabel>
#include <QVBoxLayout>

SummaryCard::SummaryCard(QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = new TaskSectionCard(TaskDetailTexts::upperCased(L("通话总结")), this);
    outer->addWidget(m_card);
    QVBoxLayout *column = m_card->contentLayout();
    column->setSpacing(8);
    m_main = Theme::label(QString(), Theme::bodyMd(), Theme::onSurface(), m_card, true);
    m_main->setObjectName(QStringLiteral("summaryMain"));
    column->addWidget(m_main);
    m_divider = new SoftDivider(Theme::withAlpha(Theme::outlineVariant(), 0.3), m_card);
    column->addWidget(m_divider);
    QFont sourceFont = Theme::font(10, QFont::DemiBold);
    sourceFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    m_source = Theme::label(QString(), sourceFont, Theme::outline(), m_card);
    m_source->setObjectName(QStringLiteral("summarySource"));
    column->addWidget(m_source);
    m_original = Theme::label(QString(), Theme::font(12), Theme::onSurfaceVariant(), m_card, true);
    m_original->setObjectName(QStringLiteral("summaryOriginal"));
    column->addWidget(m_original);
}

void SummaryCard::setTask(const OutboundTask &task)
{
    const std::optional<TaskDetailTexts::SummaryContent> content = TaskDetailTexts::summaryContent(task);
    // m_shown is an optional of an optional, so "nothing shown yet" differs from "shown with no
    // summary". The first call therefore always applies, even when the content is nullopt and the
    // card has to be hidden.
    if (m_shown && *m_shown == content)
        return;
    m_shown = content;
    setVisible(content.has_value());
    if (!content)
        return;
    m_main->setText(content->main);
    const bool original = content->original.has_value();
    m_source->setText(content->sourceLabel);
    // An absent original empties the label, so no stale text remains behind it while it is hidden.
    m_original->setText(content->original.value_or(QString()));
    m_divider->setVisible(original);
    m_source->setVisible(original);
    m_original->setVisible(original);
}
