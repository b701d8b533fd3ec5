/*
 * Builds and refreshes the column of a task's detail view. bodyMembers decides which members a
 * task shows. When that list changes, setTask tears every widget down and builds a fresh set
 * through buildMember; otherwise it keeps the widgets and only updates them. updateMember routes
 * the task to each widget's own setter, and fillOptions rebuilds the decision cards only when the
 * options differ. Widgets are held through QPointer, so any already deleted are skipped, and
 * choosing an option reaches the model only on a later turn of the event loop.
 */
#include "UI/Main/Pages/AIOutbound/TaskDetailBody.h"

#include "UI/Common/Theme.h"
#include "UI/Main/Pages/AIOutbound/AuditCard.h"
#include "UI/Main/Pages/AIOutbound/BriefingPanel.h"
#include "UI/Main/Pages/AIOutbound/CollectedInfoCard.h"
#include "UI/Main/Pages/AIOutbound/DecisionOptionCard.h"
#include "UI/Main/Pages/AIOutbound/LiveProgressBanner.h"
#include "UI/Main/Pages/AIOutbound/OutcomeBanners.h"
#include "UI/Main/Pages/AIOutbound/PlanCard.h"
#include "UI/Main/Pages/AIOutbound/SummaryCard.h"
#include "UI/Main/Pages/AIOutbound/TaskBriefCard.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailModel.h"
#include "UI/Main/Pages/AIOutbound/TranscriptCard.h"
#include "Utilities/L10n.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

using namespace TaskDetailTexts;

TaskDetailBody::TaskDetailBody(TaskDetailModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("detailBody"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
}

TranscriptCard *TaskDetailBody::transcriptCard() const
{
    // When the transcript is not among the current members, the map returns a null pointer and
    // qobject_cast gives null.
    return qobject_cast<TranscriptCard *>(m_widgets.value(Member::transcript));
}

BriefingPanel *TaskDetailBody::briefingPanel() const
{
    return qobject_cast<BriefingPanel *>(m_widgets.value(Member::briefing));
}

QList<DecisionOptionCard *> TaskDetailBody::optionCards() const
{
    // Cards that have already been destroyed are left out, so callers get only live cards.
    QList<DecisionOptionCard *> cards;
    for (const QPointer<DecisionOptionCard> &card : m_optionCards) {
        if (card)
            cards << card.data();
    }
    return cards;
}

void TaskDetailBody::setTask(const OutboundTask &task)
{
    const QList<Member> members = bodyMembers(task);
    // The lists are compared in order, so the same members in a new order also cause a rebuild.
    if (members != m_members) {
        for (const QPointer<QWidget> &widget : std::as_const(m_widgets)) {
            if (widget) {
                // Removing and hiding the old widget takes it off screen at once, because
                // deleteLater frees it only later.
                m_column->removeWidget(widget);
                widget->hide();
                widget->deleteLater();
            }
        }
        m_widgets.clear();
        // Clearing the cached options makes the new options host fill on its first update, even
        // when the options are the same as before.
        m_shownOptions.reset();
        m_optionCards.clear();
        m_members = members;
        for (Member member : members) {
            QWidget *widget = buildMember(member);
            // Each widget is named after its member, so it can be found by its object name.
            widget->setObjectName(memberName(member));
            m_widgets.insert(member, widget);
            m_column->addWidget(widget);
        }
    }
    // This runs on every call, rebuilt or not, so freshly built widgets get their first content
    // here.
    for (Member member : std::as_const(m_members)) {
        if (QWidget *widget = m_widgets.value(member))
            updateMember(member, widget, task);
    }
}

QWidget *TaskDetailBody::buildMember(Member member)
{
    switch (member) {
    case Member::briefing:
        return new BriefingPanel(this);
    case Member::options: {
        // The host holds only the heading at first; fillOptions adds the cards below it in the
        // same layout.
        auto *host = new QWidget(this);
        auto *column = new QVBoxLayout(host);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        QFont font = Theme::labelSm();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        QLabel *heading = Theme::label(upperCased(L("您希望如何处理？")), font, Theme::outline(), host);
        heading->setObjectName(QStringLiteral("optionsHeading"));
        column->addWidget(heading);
        return host;
    }
    case Member::waiting:
        return Theme::label(L("AI 正在为您生成可选方案…"), Theme::bodySm(), Theme::outline(), this, true);
    case Member::transcript: {
        auto *card = new TranscriptCard(this);
        // The transcript card's choices go straight to the model, and updateMember reads the mode
        // back from the model.
        connect(card, &TranscriptCard::modeChosen, &m_model, &TaskDetailModel::setTranscriptMode);
        connect(card, &TranscriptCard::copyClicked, &m_model, &TaskDetailModel::copyTranscript);
        return card;
    }
    case Member::planCard:
        return new PlanCard(this);
    case Member::liveProgress:
        return new LiveProgressBanner(this);
    case Member::successBanner:
        return new SuccessBanner(this);
    case Member::uncertainBanner:
        return new ExplanationBanner(Explanation::uncertain, this);
    case Member::partialBanner:
        return new ExplanationBanner(Explanation::partial, this);
    case Member::errorBanner:
        return new ExplanationBanner(Explanation::failed, this);
    case Member::cancelledLabel:
        return new CancelledLine(this);
    case Member::taskBrief:
        return new TaskBriefCard(m_model, this);
    case Member::summary:
        return new SummaryCard(this);
    case Member::collectedInfo:
        return new CollectedInfoCard(this);
    case Member::audit:
        return new AuditCard(this);
    }
    // Only an enum value outside the cases above reaches this line, and an empty widget keeps the
    // column valid.
    return new QWidget(this);
}

void TaskDetailBody::updateMember(Member member, QWidget *widget, const OutboundTask &task)
{
    switch (member) {
    case Member::briefing:
        // These casts rely on buildMember having built the matching type for each member, so the
        // two switches must stay in step.
        static_cast<BriefingPanel *>(widget)->setTask(task);
        break;
    case Member::options:
        // A task without options gets an empty list, which removes any cards already shown.
        fillOptions(widget, task.decisionOptions.value_or(QList<OutboundTask::DecisionOption>()));
        break;
    case Member::transcript:
        static_cast<TranscriptCard *>(widget)->setTranscript(task.transcript, m_model.transcriptMode());
        break;
    case Member::planCard:
        static_cast<PlanCard *>(widget)->setTask(task);
        break;
    case Member::liveProgress:
        static_cast<LiveProgressBanner *>(widget)->setTask(task);
        break;
    case Member::uncertainBanner:
    case Member::partialBanner:
    case Member::errorBanner:
        static_cast<ExplanationBanner *>(widget)->setTask(task);
        break;
    case Member::cancelledLabel:
        static_cast<CancelledLine *>(widget)->setTask(task);
        break;
    case Member::taskBrief:
        static_cast<TaskBriefCard *>(widget)->setTask(task);
        break;
    case Member::summary:
        static_cast<SummaryCard *>(widget)->setTask(task);
        break;
    case Member::collectedInfo:
        static_cast<CollectedInfoCard *>(widget)->setTask(task);
        break;
    case Member::audit:
        static_cast<AuditCard *>(widget)->setTask(task);
        break;
    case Member::successBanner:
    // The success banner and the waiting line have no task data to show.
    case Member::waiting:
        break;
    }
}

void TaskDetailBody::fillOptions(QWidget *host, const QList<OutboundTask::DecisionOption> &options)
{
    // When the options are unchanged, the existing cards stay, so a repeated update does not
    // destroy a card the user is pointing at.
    if (m_shownOptions && *m_shownOptions == options)
        return;
    m_shownOptions = options;
    for (const QPointer<DecisionOptionCard> &card : std::as_const(m_optionCards)) {
        if (!card)
            continue;
        host->layout()->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    m_optionCards.clear();
    // The guarded pointer lets the deferred call detect that the model is gone.
    QPointer<TaskDetailModel> model(&m_model);
    for (const OutboundTask::DecisionOption &option : options) {
        auto *card = new DecisionOptionCard(option, host);
        // Run after the click has returned: choosing closes the detail, which takes this card
        // with it, and a widget must not go inside its own signal.
        connect(card, &DecisionOptionCard::chosen, &m_model, [model](const OutboundTask::DecisionOption &chosen) {
            // The model is the context of singleShot, so the call is dropped if the model is
            // deleted first; the inner check covers the same case at run time.
            QTimer::singleShot(0, model, [model, chosen] {
                if (model)
                    model->chooseOption(chosen);
            });
        });
        host->layout()->addWidget(card);
        // The cards are tracked so that the next change of options can remove them.
        m_optionCards << card;
    }
}
