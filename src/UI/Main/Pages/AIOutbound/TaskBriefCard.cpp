/*
 * Stacks the brief's row list and an editable phone row inside one section card. setTask passes
 * each task on to both, and the rows come from TaskDetailTexts::briefRows with the default
 * QLocale.
 */
#include "UI/Main/Pages/AIOutbound/TaskBriefCard.h"

#include "UI/Main/Pages/AIOutbound/DetailRowList.h"
#include "UI/Main/Pages/AIOutbound/EditablePhoneRow.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailTexts.h"
#include "UI/Main/Pages/AIOutbound/TaskSectionCard.h"
#include "Utilities/L10n.h"

#include <QLocale>
#include <QVBoxLayout>

TaskBriefCard::TaskBriefCard(TaskDetailModel &model, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = new TaskSectionCard(TaskDetailTexts::upperCased(L("任务详情")), this);
    outer->addWidget(m_card);
    m_rows = new DetailRowList(DetailRowList::kBriefLabelWidth, m_card);
    m_card->contentLayout()->addWidget(m_rows);
    // The phone row receives the detail model at construction, while setTask supplies only the
    // task.
    m_phone = new EditablePhoneRow(model, m_card);
    m_card->contentLayout()->addWidget(m_phone);
}

void TaskBriefCard::setTask(const OutboundTask &task)
{
    m_rows->setRows(TaskDetailTexts::briefRows(task, QLocale()));
    m_phone->setTask(task);
}
