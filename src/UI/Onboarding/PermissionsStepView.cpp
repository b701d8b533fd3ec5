/*
 * Builds the page for one permission (icon, title, description, a granted row and a grant button,
 * plus a tutorial mock and hint for accessibility) and keeps it in step with a PermissionChecker
 * it owns. Showing the page reads the permission and, for accessibility, starts the checker's
 * polling; hiding stops it, so polling runs only while the page is visible. Every read or grant
 * goes through setGranted, which redraws only on a change, and each is paired with a write into
 * AppState. The microphone button runs a coroutine that requests access and applies the answer
 * only if the page still exists.
 */
#include "UI/Onboarding/PermissionsStepView.h"

#include "App/AppState.h"
#include "Platform/NotificationCenter.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Onboarding/AccessibilityTutorialMock.h"
#include "UI/Onboarding/OnboardingStyle.h"
#include "Utilities/AppNotifications.h"
#include "Utilities/DetachedTask.h"
#include "Utilities/L10n.h"
#include "Utilities/PermissionChecker.h"

#include <QHBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Builds a localisation key from the permission's prefix: accessibility with "title" gives
// "acc.title", and every other type uses the "mic." prefix.
QString key(PermissionType type, const char *suffix)
{
    return (type == PermissionType::accessibility ? QStringLiteral("acc.") : QStringLiteral("mic.")) + QLatin1String(suffix);
}

// Asks the checker for microphone access without blocking the page. A checker already gone or an
// exception counts as refused, and the answer is dropped if the view was destroyed in the
// meantime.
QCoro::Task<> requestMicrophone(QPointer<PermissionsStepView> view, QPointer<PermissionChecker> checker,
                                std::function<void(bool)> apply)
{
    bool granted = false;
    try {
        if (checker)
            granted = co_await checker->requestMicrophone();
    } catch (...) {
        granted = false;
    }
    if (view)
        apply(granted);
}
} // namespace

PermissionsStepView::PermissionsStepView(AppState &appState, PermissionType type, PermissionChecker *permissionChecker,
                                         std::shared_ptr<TimerSource> timers, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_type(type)
    , m_checker(permissionChecker ? permissionChecker : new PermissionChecker(this))
    , m_timers(std::move(timers))
{
    setObjectName(QStringLiteral("PermissionsStepView"));
    // A null checker was replaced by one parented here, and a given one is reparented now. Either
    // way the page owns it, so the destructor can always call stopPolling on it.
    m_checker->setParent(this);
    using namespace OnboardingStyle;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->setAlignment(Qt::AlignCenter);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("permissionIcon"));
    m_icon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addWidget(label(L(key(type, "title")), OnboardingStyle::font(24, QFont::Bold), primaryText(this), this));
    QLabel *description = label(L(key(type, "desc")), OnboardingStyle::font(15), secondaryText(this), this);
    wrapAt(description, 560);
    column->addWidget(description, 0, Qt::AlignHCenter);

    m_grantedRow = new QWidget(this);
    m_grantedRow->setObjectName(QStringLiteral("permissionGranted"));
    auto *row = new QHBoxLayout(m_grantedRow);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(6);
    row->addWidget(symbol(QStringLiteral("checkmark.circle.fill"), 14, talwenGreen(), m_grantedRow));
    row->addWidget(label(L(key(type, "granted")), OnboardingStyle::font(14, QFont::Medium), OnboardingStyle::textShade(talwenGreen(), this), m_grantedRow, Qt::AlignLeft, false));
    column->addWidget(m_grantedRow, 0, Qt::AlignHCenter);

    m_button = new KitButton(KitButton::Style::filled, L(key(type, "button")), this);
    m_button->setObjectName(QStringLiteral("permissionGrantButton"));
    m_button->setTint(talwenGreen());
    m_button->setFont(OnboardingStyle::font(15, QFont::DemiBold));
    m_button->setPadding(QMargins(20, 9, 20, 9));
    // The minimum width is the text width plus 48, which covers the two 20-pixel side paddings
    // with 8 to spare, so the button never squeezes its label.
    m_button->setMinimumWidth(QFontMetrics(m_button->font()).horizontalAdvance(m_button->text()) + 48);
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    connect(m_button, &QAbstractButton::clicked, this, &PermissionsStepView::handleGrant);

    // Only the accessibility page has the mock and hint. On the microphone page m_mock and m_hint
    // stay null, which refresh checks for.
    if (type == PermissionType::accessibility) {
        m_mock = new AccessibilityTutorialMock(m_timers, this);
        column->addWidget(m_mock, 0, Qt::AlignHCenter);
        m_hint = label(L("acc.hint"), OnboardingStyle::font(11), secondaryText(this), this);
        wrapAt(m_hint, 420);
        column->addWidget(m_hint, 0, Qt::AlignHCenter);
    }
    // Draws the not-granted state up front. m_isGranted starts false, so setGranted(false) would
    // see no change and never call refresh.
    refresh();
}

PermissionsStepView::~PermissionsStepView()
{
    // Polling may still be running if the page is destroyed while shown without a hide event
    // first.
    m_checker->stopPolling();
}

void PermissionsStepView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // m_appeared stops repeated show events from starting a second poll. hideEvent clears it, so
    // the next show reads the permission again.
    if (!m_appeared)
        appear();
}

void PermissionsStepView::hideEvent(QHideEvent *event)
{
    if (m_appeared)
        disappear();
    QWidget::hideEvent(event);
}

void PermissionsStepView::appear()
{
    m_appeared = true;
    checkPermission();
    if (m_type != PermissionType::accessibility)
        return;
    // No system prompt exists here; the poll announces the grant, also one that is already there,
    // so the hotkey monitor restarts once the page has been seen.
    QPointer<PermissionsStepView> self(this);
    m_checker->startPollingAccessibility(pollInterval, [self] {
        if (self)
            self->onAccessibilityGranted();
    });
}

void PermissionsStepView::disappear()
{
    m_appeared = false;
    m_checker->stopPolling();
}

void PermissionsStepView::checkPermission()
{
    // The checker refreshes its cached state first, then the page and AppState take it. AppState
    // is written even when setGranted saw no change.
    if (m_type == PermissionType::accessibility) {
        m_checker->checkAccessibility();
        setGranted(m_checker->hasAccessibilityPermission());
        m_appState.setHasAccessibilityPermission(m_isGranted);
    } else {
        m_checker->checkMicrophone();
        setGranted(m_checker->hasMicrophonePermission());
        m_appState.setHasMicrophonePermission(m_isGranted);
    }
}

void PermissionsStepView::onAccessibilityGranted()
{
    // Runs each time the checker calls back. setGranted ignores a repeat, but AppState is set and
    // the notification is posted on every call.
    setGranted(true);
    m_appState.setHasAccessibilityPermission(true);
    NotificationCenter::defaultCenter().post(talwenAccessibilityGranted);
}

void PermissionsStepView::handleGrant()
{
    // Accessibility cannot be requested from here, so the button only opens the settings and the
    // poll picks up any change. The microphone gets a real request.
    if (m_type == PermissionType::accessibility) {
        m_checker->openAccessibilitySettings();
        return;
    }
    QPointer<PermissionsStepView> self(this);
    requestMicrophone(self, m_checker, [self](bool granted) {
        if (!self)
            return;
        self->setGranted(granted);
        self->m_appState.setHasMicrophonePermission(granted);
    });
}

void PermissionsStepView::setGranted(bool granted)
{
    // Skipping equal values keeps refresh from rebuilding the icon on every check.
    if (m_isGranted == granted)
        return;
    m_isGranted = granted;
    refresh();
}

void PermissionsStepView::refresh()
{
    using namespace OnboardingStyle;
    const QString symbolName = m_type == PermissionType::accessibility ? QStringLiteral("hand.raised.fill") : QStringLiteral("mic.fill");
    // The icon is green when granted and orange otherwise, and the state is also exposed as the
    // dynamic property "granted".
    m_icon->setPixmap(SymbolIcon::pixmap(symbolName, 48, m_isGranted ? talwenGreen() : orange(), 2));
    m_icon->setFixedSize(48, 48);
    m_icon->setProperty("granted", m_isGranted);
    // Granted shows the confirmation row and hides the button, mock and hint; not granted is the
    // reverse.
    m_grantedRow->setVisible(m_isGranted);
    m_button->setVisible(!m_isGranted);
    if (m_mock)
        m_mock->setVisible(!m_isGranted);
    if (m_hint)
        m_hint->setVisible(!m_isGranted);
}
