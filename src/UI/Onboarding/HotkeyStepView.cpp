/*
 * Builds the hotkey test step's widgets around a HotkeyStepModel that it adopts as a child. The
 * widgets are the title lines, a bobbing hand above the chord's caps, an "unset" label in their
 * place when the mode chord is empty, a question, and two buttons. Button clicks go to the model's
 * `confirm` and `replace`. The model's pressed state lights the caps, and its `specChanged`
 * redraws them. The show and hide events start and end the model's visit, which is where the
 * global hotkeys are paused and resumed.
 */
#include "UI/Onboarding/HotkeyStepView.h"

#include "App/AppState.h"
#include "UI/Common/HotkeyVisual.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/Theme.h"
#include "UI/Onboarding/BobbingSymbol.h"
#include "UI/Onboarding/HotkeyStepModel.h"
#include "UI/Onboarding/OnboardingStyle.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

HotkeyStepView::HotkeyStepView(HotkeyStepModel *model, std::shared_ptr<TimerSource> timers, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    const bool isMode = model->role() == HotkeyRole::cycle;
    setObjectName(isMode ? QStringLiteral("ModeHotkeyStepView") : QStringLiteral("RecordHotkeyStepView"));
    // With the view as its parent, the model is deleted along with the view, so the model's
    // destructor runs even when no hide event came first.
    m_model->setParent(this);
    using namespace OnboardingStyle;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The mode step uses 24 between items because it has one more text line; the record step uses
    // 28.
    column->setSpacing(isMode ? 24 : 28);
    column->setAlignment(Qt::AlignCenter);

    if (isMode) {
        column->addWidget(label(L("同时按下以下按键"), OnboardingStyle::font(28, QFont::Bold), primaryText(this), this));
        column->addWidget(label(L("同时按下这两个键，切换输入模式"), OnboardingStyle::font(15), secondaryText(this), this));
    } else {
        column->addWidget(label(L("按下面的按钮测试您的语音输入快捷键"), OnboardingStyle::font(28, QFont::Bold), primaryText(this), this));
    }

    // The hand above the caps; it bobs up by 4 and back.
    auto *capArea = new QWidget(this);
    auto *capColumn = new QVBoxLayout(capArea);
    capColumn->setContentsMargins(0, 0, 0, 0);
    capColumn->setSpacing(0);
    auto *hand = new BobbingSymbol(QStringLiteral("hand.point.down.fill"), 32, talwenGreen(), BobbingSymbol::Axis::vertical,
                                   0, -4, std::chrono::milliseconds(600), std::move(timers), capArea);
    hand->setObjectName(QStringLiteral("hotkeyHand"));
    capColumn->addWidget(hand, 0, Qt::AlignHCenter);
    // The expression works out to a 4 pixel gap below the 32 pixel hand.
    capColumn->addSpacing(44 - 32 - 8);
    // The caps start from the chord at construction; `refreshChord` replaces it whenever the spec
    // changes or the view is shown.
    m_visual = new HotkeyVisual(m_model->spec(), HotkeyVisual::Size::large, false, capArea);
    m_visual->setObjectName(QStringLiteral("hotkeyCaps"));
    capColumn->addWidget(m_visual, 0, Qt::AlignHCenter);
    // The caps and this label share one column, and `refreshChord` shows exactly one of the two.
    m_unset = label(L("（未设置模式切换快捷键）"), OnboardingStyle::font(13), secondaryText(this), capArea);
    capColumn->addWidget(m_unset, 0, Qt::AlignHCenter);
    column->addWidget(capArea);

    column->addWidget(label(isMode ? L("同时按下这两个键，您能看到按钮变绿吗？") : L("按下时，您是否看到按钮变绿了？"), OnboardingStyle::font(16),
                            secondaryText(this), this));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    buttons->addStretch(1);
    auto *replace = new KitButton(KitButton::Style::outlined, L("没有反应，换个快捷键"), this);
    replace->setObjectName(QStringLiteral("hotkeyReplace"));
    // The plain bordered style: a neutral outline and the text colour, no accent.
    replace->setTint(Theme::outline());
    replace->setTextColor(Theme::onSurface());
    replace->setFont(OnboardingStyle::font(15));
    replace->setPadding(QMargins(18, 9, 18, 9));
    auto *confirm = new KitButton(KitButton::Style::filled, L("是，继续"), this);
    confirm->setObjectName(QStringLiteral("hotkeyConfirm"));
    confirm->setTint(talwenGreen());
    confirm->setFont(OnboardingStyle::font(15, QFont::DemiBold));
    confirm->setPadding(QMargins(18, 9, 18, 9));
    buttons->addWidget(replace);
    buttons->addWidget(confirm);
    buttons->addStretch(1);
    column->addSpacing(8);
    column->addLayout(buttons);

    // The flow may replace this view in answer to a click; it removes it with deleteLater.
    connect(replace, &QAbstractButton::clicked, m_model, &HotkeyStepModel::replace);
    connect(confirm, &QAbstractButton::clicked, m_model, &HotkeyStepModel::confirm);
    // `pressedChanged` carries the new bool, so the caps' active state follows the model directly,
    // without a slot in the view.
    connect(m_model, &HotkeyStepModel::pressedChanged, m_visual, &HotkeyVisual::setActive);
    connect(m_model, &HotkeyStepModel::specChanged, this, &HotkeyStepView::refreshChord);
    // Runs once now so the choice between caps and label is already right before the first show.
    refreshChord();
}

HotkeyStepView::~HotkeyStepView() = default;

HotkeyVisual *HotkeyStepView::visual() const
{
    // Hidden caps are reported as nullptr, which matches the unset state chosen in `refreshChord`.
    return m_visual->isHidden() ? nullptr : m_visual;
}

bool HotkeyStepView::showsUnsetText() const
{
    return !m_unset->isHidden();
}

void HotkeyStepView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshChord();
    // The model's visit starts only after the base show handling; `hideEvent` mirrors this by
    // ending the visit before the base hide handling.
    m_model->appear();
}

void HotkeyStepView::hideEvent(QHideEvent *event)
{
    // `disappear` runs first, so the source is stopped and the hotkeys are resumed before the
    // widget finishes hiding.
    m_model->disappear();
    QWidget::hideEvent(event);
}

void HotkeyStepView::refreshChord()
{
    const HotkeySpec spec = m_model->spec();
    // Only the mode chord may be shown as unset; an empty record chord still gets caps. For
    // example, role cycle with 0 keys hides the caps, shows the label, and makes `visual()` return
    // nullptr.
    const bool unset = m_model->role() == HotkeyRole::cycle && spec.keyCount() == 0;
    // The spec is set even while the caps are hidden, so showing them later needs no second
    // update.
    m_visual->setSpec(spec);
    m_visual->setVisible(!unset);
    m_unset->setVisible(unset);
}
