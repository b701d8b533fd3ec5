/*
 * Builds a practice step from a PracticeStepModel: a title, an instruction block with the
 * mode-switch chord (translate kind only), and a test block with the record chord, the sample
 * sentence and a scrolling result box. The constructor lays out every widget once and keeps
 * pointers to the ones that change. refresh() rewrites their text, chords and visibility from the
 * model and its AppState, and runs each time the model emits changed. Showing the view calls
 * appear() on the model unless it is already active, and a hide the application itself causes
 * calls disappear().
 */
#include "UI/Onboarding/PracticeStepView.h"

#include "App/AppState.h"
#include "UI/Common/HotkeyVisual.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Onboarding/OnboardingStyle.h"
#include "UI/Onboarding/PracticeStepModel.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// A rounded rectangle behind its child: fill, and an optional inner outline.
class Panel final : public QWidget {
public:
    // A stroke with zero alpha means no outline at all, not a transparent 1 px pen.
    Panel(QColor fill, QColor stroke, qreal radius, QWidget *parent)
        : QWidget(parent), m_fill(std::move(fill)), m_stroke(std::move(stroke)), m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(m_fill);
        painter.setPen(m_stroke.alpha() ? QPen(m_stroke, 1) : QPen(Qt::NoPen));
        // Insetting by half a pixel puts a 1 px pen on pixel centres inside the widget, so the
        // outline is not clipped at its edges.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }

private:
    QColor m_fill;
    QColor m_stroke;
    qreal m_radius;
};

// The localization key is "mode." followed by the mode's raw value.
QString localizedModeName(TranscriptionMode mode)
{
    return L(QStringLiteral("mode.") + TranscriptionModes::rawValue(mode));
}

} // namespace

PracticeStepView::PracticeStepView(PracticeStepModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    // The kind decides which parts exist: the polish kind never creates m_instructions,
    // m_modeChord, m_currentMode or m_targetName, so they stay null, and refresh() touches them
    // only in its translate branch.
    const bool translate = model->kind() == PracticeStepModel::Kind::translate;
    setObjectName(translate ? QStringLiteral("TranslateTestStepView") : QStringLiteral("PolishTestStepView"));
    // Reparenting makes the view the model's owner, so the model is destroyed with the view.
    m_model->setParent(this);
    using namespace OnboardingStyle;
    const QColor green = talwenGreen();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->setAlignment(Qt::AlignCenter);
    m_title = label(QString(), OnboardingStyle::font(28, QFont::Bold), primaryText(this), this);
    m_title->setObjectName(QStringLiteral("practiceTitle"));
    column->addWidget(m_title);

    // refresh() hides this block once the model shows the test.
    if (translate) {
        m_instructions = new QWidget(this);
        auto *steps = new QVBoxLayout(m_instructions);
        steps->setContentsMargins(0, 0, 0, 0);
        steps->setSpacing(20);
        steps->addWidget(label(L("按下面的快捷键，循环切到「翻译」模式"), OnboardingStyle::font(15), secondaryText(this), m_instructions));
        // Built with an empty spec; refresh() sets the real mode hotkey.
        m_modeChord = new HotkeyVisual(HotkeySpec(), HotkeyVisual::Size::large, false, m_instructions);
        auto *chordRow = new QHBoxLayout;
        chordRow->setContentsMargins(0, 6, 0, 6);
        chordRow->addWidget(m_modeChord, 0, Qt::AlignHCenter);
        steps->addLayout(chordRow);
        m_currentMode = label(QString(), OnboardingStyle::font(16, QFont::DemiBold), secondaryText(this), m_instructions);
        m_currentMode->setObjectName(QStringLiteral("practiceCurrentMode"));
        steps->addWidget(m_currentMode);
        column->addWidget(m_instructions);
    }

    m_test = new QWidget(this);
    auto *test = new QVBoxLayout(m_test);
    test->setContentsMargins(0, 0, 0, 0);
    test->setSpacing(20);
    if (translate) {
        // Shows the current target language, which refresh() writes into m_targetName.
        auto *banner = new Panel(withAlpha(green, 0.08), Qt::transparent, 6, m_test);
        auto *bannerRow = new QHBoxLayout(banner);
        bannerRow->setContentsMargins(12, 6, 12, 6);
        bannerRow->setSpacing(8);
        bannerRow->addWidget(symbol(QStringLiteral("info.circle.fill"), 13, green, banner));
        bannerRow->addWidget(label(L("当前翻译目标："), OnboardingStyle::font(13), secondaryText(this), banner, Qt::AlignLeft, false));
        m_targetName = label(QString(), OnboardingStyle::font(13, QFont::DemiBold), primaryText(this), banner, Qt::AlignLeft, false);
        bannerRow->addWidget(m_targetName);
        bannerRow->addWidget(label(L("· 在菜单栏的翻译卡片上可以更换目标语言"), OnboardingStyle::font(12), secondaryText(this), banner, Qt::AlignLeft, false));
        test->addWidget(banner, 0, Qt::AlignHCenter);
    }
    auto *hotkeyRow = new QHBoxLayout;
    hotkeyRow->setSpacing(14);
    m_recordChord = new HotkeyVisual(HotkeySpec(), HotkeyVisual::Size::medium, false, m_test);
    m_recordChord->setObjectName(QStringLiteral("practiceRecordChord"));
    hotkeyRow->addWidget(m_recordChord, 0, Qt::AlignVCenter);
    // Stretch 1 lets the instruction take the width the chord leaves.
    m_instruction = label(QString(), OnboardingStyle::font(15), secondaryText(this), m_test, Qt::AlignLeft | Qt::AlignVCenter);
    hotkeyRow->addWidget(m_instruction, 1);
    test->addLayout(hotkeyRow);

    const QColor sampleFill = withAlpha(green, 0.08);
    auto *sample = new Panel(sampleFill, Qt::transparent, 8, m_test);
    auto *sampleRow = new QVBoxLayout(sample);
    sampleRow->setContentsMargins(14, 14, 14, 14);
    sampleRow->addWidget(label(PracticeStepModel::sampleSentence(model->kind()), OnboardingStyle::font(16, QFont::Medium),
                               OnboardingStyle::textShade(green, this, sampleFill), sample, Qt::AlignLeft));
    test->addWidget(sample);

    auto *resultGroup = new QVBoxLayout;
    resultGroup->setSpacing(6);
    m_resultLabel = label(QString(), OnboardingStyle::font(13), secondaryText(this), m_test, Qt::AlignLeft);
    resultGroup->addWidget(m_resultLabel);
    // A Base-coloured box with a grey outline at 30% alpha. Its fixed height (100 for translate,
    // 110 for polish) makes a long result scroll instead of growing the step.
    auto *box = new Panel(palette().color(QPalette::Base), withAlpha(QColor(142, 142, 147), 0.3), 8, m_test);
    box->setFixedHeight(translate ? 100 : 110);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(1, 1, 1, 1);
    // The scroll area and its viewport draw no background, so the Panel's rounded fill shows
    // behind the text. With word wrap and no horizontal bar, the text scrolls only vertically.
    auto *scroll = new QScrollArea(box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Plain text keeps dictated text that looks like markup from being rendered as rich text.
    // setWidget below gives the scroll area ownership of the label.
    m_result = new QLabel;
    m_result->setObjectName(QStringLiteral("practiceResult"));
    m_result->setTextFormat(Qt::PlainText);
    m_result->setWordWrap(true);
    m_result->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_result->setFont(OnboardingStyle::font(14));
    m_result->setContentsMargins(13, 13, 13, 13);
    // The label can be selected with the mouse, yet the loop below still keeps it from taking the
    // focus.
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_result->setAutoFillBackground(false);
    scroll->setWidget(m_result);
    m_result->setAutoFillBackground(false); // the box's own fill shows through
    boxLayout->addWidget(scroll);
    resultGroup->addWidget(box);
    test->addLayout(resultGroup);
    column->addWidget(m_test);

    // Whatever the user clicks here, the keyboard focus stays off this step: a dictation's paste
    // goes to the window that had the focus, and it must never be this one.
    for (QWidget *child : findChildren<QWidget *>())
        child->setFocusPolicy(Qt::NoFocus);
    // findChildren covers only the children that exist at this point.
    setFocusPolicy(Qt::NoFocus);

    connect(m_model, &PracticeStepModel::changed, this, &PracticeStepView::refresh);
    // The first refresh() makes the widgets match the model before it emits any change.
    refresh();
}

PracticeStepView::~PracticeStepView() = default;

QString PracticeStepView::shownResult() const
{
    return m_result->text();
}

QString PracticeStepView::shownTitle() const
{
    return m_title->text();
}

bool PracticeStepView::showsInstructions() const
{
    // False for the polish kind, where m_instructions is null.
    return m_instructions && !m_instructions->isHidden();
}

void PracticeStepView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // This guard stops a second show while the model is already active from calling appear()
    // again.
    if (!m_model->isActive())
        m_model->appear();
}

void PracticeStepView::hideEvent(QHideEvent *event)
{
    // A spontaneous hide comes from the window system, such as minimizing, so only a hide the
    // application causes ends the model's session.
    if (!event->spontaneous())
        m_model->disappear();
    QWidget::hideEvent(event);
}

void PracticeStepView::refresh()
{
    using namespace OnboardingStyle;
    const AppState &state = m_model->appState();
    const bool translate = m_model->kind() == PracticeStepModel::Kind::translate;
    // This switch shows either the instructions or the test, never both, for the translate kind.
    const bool test = m_model->showsTest();
    if (translate) {
        m_title->setText(test ? L("翻译模式测试") : L("切换到翻译模式"));
        m_instructions->setVisible(!test);
        m_modeChord->setSpec(state.modeHotkeySpec());
        m_currentMode->setText(L("当前模式：") + localizedModeName(state.currentMode()));
        const QString target = PracticeStepModel::targetName(state.translateTargetLanguage());
        m_targetName->setText(target);
        // The result heading names the same target as the banner.
        m_resultLabel->setText(L("翻译结果（") + target + L("）："));
    } else {
        m_title->setText(L("润色模式测试"));
        m_resultLabel->setText(L("润色后的结果："));
    }
    m_test->setVisible(test);
    m_recordChord->setSpec(state.hotkeySpec());
    m_recordChord->setActive(state.isRecording());
    m_instruction->setText(PracticeStepModel::hotkeyInstruction(state.hotkeySpec()));
    m_result->setText(m_model->displayText());
    QPalette palette = m_result->palette();
    // The text stays in the secondary colour until the model has a final result, even while
    // displayText() already shows something.
    palette.setColor(QPalette::WindowText, m_model->finalResult().isEmpty() ? secondaryText(this) : primaryText(this));
    m_result->setPalette(palette);
}
