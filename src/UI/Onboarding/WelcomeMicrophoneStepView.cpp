/*
 * Builds the welcome step: a large icon, title and subtitle, one row per transcription mode, a
 * divider, the microphone heading with its hint, and a "granted" row. Permission state lives in
 * AppState. refresh() asks the PermissionChecker and writes the answer into AppState. The view
 * follows AppState's hasMicrophonePermissionChanged to show or hide the granted row together with
 * the gap above it. Each non-spontaneous show calls refresh(), so the permission is read again
 * whenever the flow brings the step up.
 */
#include "UI/Onboarding/WelcomeMicrophoneStepView.h"

#include "App/AppState.h"
#include "UI/Onboarding/OnboardingStyle.h"
#include "Utilities/L10n.h"
#include "Utilities/PermissionChecker.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The icon sits in a fixed 28 px column, so the titles of all the rows line up.
QWidget *featureRow(const QString &icon, const QColor &color, const QString &title, const QString &desc, QWidget *parent)
{
    using namespace OnboardingStyle;
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    QLabel *symbolLabel = symbol(icon, 16, color, row);
    symbolLabel->setFixedWidth(28);
    layout->addWidget(symbolLabel, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(title, OnboardingStyle::font(15, QFont::DemiBold), primaryText(row), row, Qt::AlignLeft, false));
    texts->addWidget(label(desc, OnboardingStyle::font(13), secondaryText(row), row, Qt::AlignLeft, false));
    layout->addLayout(texts);
    return row;
}

} // namespace

WelcomeMicrophoneStepView::WelcomeMicrophoneStepView(AppState &appState, PermissionChecker *permissionChecker,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_checker(permissionChecker ? permissionChecker : new PermissionChecker(this))
{
    setObjectName(QStringLiteral("WelcomeMicrophoneStepView"));
    // The given checker is reparented as well, so the view owns it either way.
    m_checker->setParent(this);
    using namespace OnboardingStyle;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // 22 between the parts where there is room; at the window's smallest size the step is taller
    // than its room, and the gaps give way before any text is squeezed.
    column->setSpacing(0);
    column->setAlignment(Qt::AlignCenter);
    // Each call adds a spacer at the layout's current end, so where gap() is called among the
    // addWidget calls sets where the space goes. The Preferred policy lets a spacer shrink below
    // 22.
    const auto gap = [column] { column->addSpacerItem(new QSpacerItem(0, 22, QSizePolicy::Minimum, QSizePolicy::Preferred)); };

    column->addWidget(label(QStringLiteral("🎙️"), OnboardingStyle::font(64), primaryText(this), this));
    gap();
    column->addWidget(label(L("welcome.title"), OnboardingStyle::font(32, QFont::Bold), primaryText(this), this));
    QLabel *subtitle = label(L("welcome.subtitle"), OnboardingStyle::font(16), secondaryText(this), this);
    // The subtitle wraps at 620 px.
    OnboardingStyle::wrapAt(subtitle, 620);
    gap();
    column->addWidget(subtitle, 0, Qt::AlignHCenter);

    auto *features = new QWidget(this);
    auto *featureColumn = new QVBoxLayout(features);
    featureColumn->setContentsMargins(0, 8, 0, 8);
    featureColumn->setSpacing(14);
    // The order of these rows is the order they appear on screen.
    const struct {
        TranscriptionMode mode;
        const char *title;
        const char *desc;
    } rows[] = {
        {TranscriptionMode::polish, "welcome.polish.title", "welcome.polish.desc"},
        {TranscriptionMode::direct, "welcome.direct.title", "welcome.direct.desc"},
        {TranscriptionMode::translate, "welcome.translate.title", "welcome.translate.desc"},
    };
    for (const auto &row : rows)
        featureColumn->addWidget(featureRow(modeSymbol(row.mode), modeColor(row.mode), L(row.title), L(row.desc), features));
    gap();
    column->addWidget(features, 0, Qt::AlignHCenter);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(0,0,0,25); border: none;"));
    auto *dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(40, 0, 40, 0);
    dividerRow->addWidget(divider);
    // With the gap at 521, the divider has one gap above it and two, 44 px, below it.
    gap();
    column->addLayout(dividerRow);

    gap();
    column->addWidget(label(L("mic.title"), OnboardingStyle::font(18, QFont::DemiBold), primaryText(this), this));
    gap();
    column->addWidget(label(hintText(), OnboardingStyle::font(14), secondaryText(this), this));

    m_grantedRow = new QWidget(this);
    m_grantedRow->setObjectName(QStringLiteral("microphoneGranted"));
    auto *granted = new QHBoxLayout(m_grantedRow);
    granted->setContentsMargins(0, 0, 0, 0);
    granted->setSpacing(6);
    granted->addWidget(symbol(QStringLiteral("checkmark.circle.fill"), 15, talwenGreen(), m_grantedRow));
    granted->addWidget(label(L("mic.granted"), OnboardingStyle::font(15, QFont::Medium), OnboardingStyle::textShade(talwenGreen(), this), m_grantedRow, Qt::AlignLeft, false));
    // Kept as a member so updateGrantedRow() can resize it.
    m_grantedGap = new QSpacerItem(0, 22, QSizePolicy::Minimum, QSizePolicy::Preferred);
    column->addSpacerItem(m_grantedGap);
    column->addWidget(m_grantedRow, 0, Qt::AlignHCenter);

    connect(&appState, &AppState::hasMicrophonePermissionChanged, this, &WelcomeMicrophoneStepView::updateGrantedRow);
    // Sets the row for the permission AppState already holds.
    updateGrantedRow();
}

WelcomeMicrophoneStepView::~WelcomeMicrophoneStepView() = default;

QString WelcomeMicrophoneStepView::hintText()
{
    // The hint is built around the localized Continue label, so it names the button as the button
    // reads.
    return QStringLiteral("点击下方「") + L("nav.continue") + QStringLiteral("」开始授权麦克风");
}

void WelcomeMicrophoneStepView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show, such as restoring the window, does not query the permission again.
    if (!event->spontaneous())
        refresh();
}

void WelcomeMicrophoneStepView::refresh()
{
    // The check must run before the read, or the read returns the previous result.
    m_checker->checkMicrophone();
    m_appState.setHasMicrophonePermission(m_checker->hasMicrophonePermission());
}

bool WelcomeMicrophoneStepView::showsGrantedRow() const
{
    return !m_grantedRow->isHidden();
}

void WelcomeMicrophoneStepView::updateGrantedRow()
{
    const bool granted = m_appState.hasMicrophonePermission();
    // The gap above the row goes with it, as a layout's spacing skips a hidden widget.
    m_grantedGap->changeSize(0, granted ? 22 : 0, QSizePolicy::Minimum, QSizePolicy::Preferred);
    // changeSize() on a spacer does not tell the layout on its own, so the layout is invalidated
    // by hand.
    layout()->invalidate();
    m_grantedRow->setVisible(granted);
}
