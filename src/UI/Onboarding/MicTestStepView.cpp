/*
 * Lays out the microphone test: a title, a request to speak, MicLevelBars fed from the model's
 * history, and a status row of icon and text. `historyChanged` sends the whole history to the bars
 * again, and `statusChanged` restyles the row. `showEvent` starts the model's visit and
 * `hideEvent` ends it. The model is reparented to the view, so it and its monitor live as long as
 * the view.
 */
#include "UI/Onboarding/MicTestStepView.h"

#include "UI/Common/SymbolIcon.h"
#include "UI/Onboarding/MicLevelBars.h"
#include "UI/Onboarding/MicTestStepModel.h"
#include "UI/Onboarding/OnboardingStyle.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QVBoxLayout>

MicTestStepView::MicTestStepView(MicTestStepModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("MicTestStepView"));
    m_model->setParent(this);
    using namespace OnboardingStyle;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(label(L("检测麦克风"), OnboardingStyle::font(28, QFont::Bold), primaryText(this), this));
    column->addWidget(label(L("对着麦克风说几句话，看下面的波浪是否在动"), OnboardingStyle::font(16), secondaryText(this), this));
    m_bars = new MicLevelBars(MicTestStepModel::historyLength, this);
    // The bars start from the initial history of zeros, so they rest at the 5 pixel minimum before
    // any level arrives.
    m_bars->setLevels(m_model->history());
    column->addWidget(m_bars, 0, Qt::AlignHCenter);

    auto *status = new QWidget(this);
    auto *row = new QHBoxLayout(status);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(6);
    m_statusIcon = new QLabel(status);
    // The fixed 15 by 15 size matches the 15 pixel symbols that `refreshStatus` puts in it.
    m_statusIcon->setFixedSize(15, 15);
    row->addWidget(m_statusIcon, 0, Qt::AlignVCenter);
    m_statusLabel = label(QString(), OnboardingStyle::font(13), secondaryText(this), status, Qt::AlignHCenter);
    m_statusLabel->setObjectName(QStringLiteral("micTestStatus"));
    row->addWidget(m_statusLabel);
    column->addWidget(status, 0, Qt::AlignHCenter);

    // The whole history is sent each time; `setLevels` eases from the heights drawn now, so a
    // rapid series of updates does not make the bars jump.
    connect(m_model, &MicTestStepModel::historyChanged, m_bars, [this] { m_bars->setLevels(m_model->history()); });
    connect(m_model, &MicTestStepModel::statusChanged, this, &MicTestStepView::refreshStatus);
    refreshStatus();
}

MicTestStepView::~MicTestStepView() = default;

QString MicTestStepView::statusText() const
{
    return m_statusLabel->text();
}

void MicTestStepView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->appear();
    // The status is read again after the visit starts, so the row matches the flags on each show.
    refreshStatus();
}

void MicTestStepView::hideEvent(QHideEvent *event)
{
    m_model->disappear();
    QWidget::hideEvent(event);
}

void MicTestStepView::refreshStatus()
{
    using namespace OnboardingStyle;
    // Three looks are chosen: fault gets an orange triangle and 14 pt text, passed gets a green
    // check, 15 pt medium text and green-shaded colour, and waiting hides the icon and uses 13 pt.
    const MicTestStepModel::Status status = m_model->status();
    m_statusLabel->setText(MicTestStepModel::statusText(status));
    QPalette palette = m_statusLabel->palette();
    switch (status) {
    case MicTestStepModel::Status::fault:
        m_statusIcon->setPixmap(SymbolIcon::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 15, orange(), 2));
        m_statusIcon->show();
        m_statusLabel->setFont(OnboardingStyle::font(14));
        palette.setColor(QPalette::WindowText, secondaryText(this));
        break;
    case MicTestStepModel::Status::passed:
        m_statusIcon->setPixmap(SymbolIcon::pixmap(QStringLiteral("checkmark.circle.fill"), 15, talwenGreen(), 2));
        m_statusIcon->show();
        m_statusLabel->setFont(OnboardingStyle::font(15, QFont::Medium));
        palette.setColor(QPalette::WindowText, OnboardingStyle::textShade(talwenGreen(), this));
        break;
    case MicTestStepModel::Status::waiting:
        m_statusIcon->hide();
        m_statusLabel->setFont(OnboardingStyle::font(13));
        palette.setColor(QPalette::WindowText, secondaryText(this));
        break;
    }
    // The label's palette is copied, changed and set back, so its other colour roles stay as they
    // were.
    m_statusLabel->setPalette(palette);
    // The row follows each text's width (up to 560, then it wraps), not the first one's.
    fitWrapped(m_statusLabel, 560);
}
