#include "UI/Main/Pages/AIOutbound/TaskDetailBody.h"

#include "UI/Common/Theme.h"
#include "UI/Main/Pages/AIOutbound/BriefingPanel.h"
#include "UI/Main/Pages/AIOutbound/DecisionOptionCard.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailModel.h"
#include "UI/Main/Pages/AIOutbound/TranscriptCard.h"
#include "Utilities/L10n.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

using namespace TaskDetailTexts;

namespace {

// Stands where a body member of a later build goes, so the column keeps its order and spacing.
class MemberPlaceholder final : public QWidget {
public:
    MemberPlaceholder(const QString &name, QWidget *parent) : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->addWidget(Theme::label(name, Theme::font(11), Theme::outline(), this));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(Theme::withAlpha(Theme::outlineVariant(), 0.8));
        pen.setStyle(Qt::DashLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

} // namespace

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
    return qobject_cast<TranscriptCard *>(m_widgets.value(Member::transcript));
}

BriefingPanel *TaskDetailBody::briefingPanel() const
{
    return qobject_cast<BriefingPanel *>(m_widgets.value(Member::briefing));
}

QList<DecisionOptionCard *> TaskDetailBody::optionCards() const
{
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
    if (members != m_members) {
        for (const QPointer<QWidget> &widget : std::as_const(m_widgets)) {
            if (widget) {
                m_column->removeWidget(widget);
                widget->hide();
                widget->deleteLater();
            }
        }
        m_widgets.clear();
        m_shownOptions.reset();
        m_optionCards.clear();
        m_members = members;
        for (Member member : members) {
            QWidget *widget = buildMember(member);
            widget->setObjectName(memberName(member));
            m_widgets.insert(member, widget);
            m_column->addWidget(widget);
        }
    }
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
        connect(card, &TranscriptCard::modeChosen, &m_model, &TaskDetailModel::setTranscriptMode);
        connect(card, &TranscriptCard::copyClicked, &m_model, &TaskDetailModel::copyTranscript);
        return card;
    }
    default:
        return new MemberPlaceholder(memberName(member), this);
    }
}

void TaskDetailBody::updateMember(Member member, QWidget *widget, const OutboundTask &task)
{
    switch (member) {
    case Member::briefing:
        static_cast<BriefingPanel *>(widget)->setTask(task);
        break;
    case Member::options:
        fillOptions(widget, task.decisionOptions.value_or(QList<OutboundTask::DecisionOption>()));
        break;
    case Member::transcript:
        static_cast<TranscriptCard *>(widget)->setTranscript(task.transcript, m_model.transcriptMode());
        break;
    default:
        break;
    }
}

void TaskDetailBody::fillOptions(QWidget *host, const QList<OutboundTask::DecisionOption> &options)
{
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
    QPointer<TaskDetailModel> model(&m_model);
    for (const OutboundTask::DecisionOption &option : options) {
        auto *card = new DecisionOptionCard(option, host);
        // Run after the click has returned: choosing closes the detail, which takes this card
        // with it, and a widget must not go inside its own signal.
        connect(card, &DecisionOptionCard::chosen, &m_model, [model](const OutboundTask::DecisionOption &chosen) {
            QTimer::singleShot(0, model, [model, chosen] {
                if (model)
                    model->chooseOption(chosen);
            });
        });
        host->layout()->addWidget(card);
        m_optionCards << card;
    }
}
