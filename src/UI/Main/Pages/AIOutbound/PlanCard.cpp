/*
 * Wraps the plan's rows in a titled section card. The constructor builds the card and its row list
 * once, and each setTask replaces every row with the ones from TaskDetailTexts::planRows.
 */
#include "UI/Main/Pages/AIOutbound/PlanCard.h"

#include "UI/Main/Pages/AIOutbound/DetailRowList.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailTexts.h"
#include "UI/Main/Pages/AIOutbound/TaskSectionCard.h"
#include "Utilities/L10n.h"

#include <QVBoxLayout>

PlanCard::PlanCard(QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The one card title that is not upper-cased.
    m_card = new TaskSectionCard(L("任务计划"), this);
    outer->addWidget(m_card);
    // The row list is parented to the card and added to the card's content layout, so it lays out
    // inside the card's body.
    m_rows = new DetailRowList(DetailRowList::kPlanLabelWidth, m_card);
    m_card->contentLayout()->addWidget(m_rows);
}

void PlanCard::setTask(const OutboundTask &task)
{
    m_rows->setRows(TaskDetailTexts::planRows(task));
}
