/*
 * Builds the main window's content as one child widget, swapped whenever the onboarding flag or
 * the signed-in state changes. Each rebuild resets the cached sidebar, banner and page pointers so
 * later calls do not touch widgets that are about to be deleted. In the signed-in layout, page
 * switches rebuild the page inside a fixed page area. AppState signals drive the banner slot: a
 * payment message first, then the plan-migration banner, else none. SheetHost presents three
 * sheets from AppState flags and stays raised above whichever screen is current.
 */
#include "UI/Main/MainAppView.h"

#include "Utilities/AppNotifications.h"
#include "App/AppState.h"
#include "App/SessionController.h"
#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "UI/Common/BannerSlot.h"
#include "UI/Common/QuotaExhaustedSheet.h"
#include "UI/Common/SheetHost.h"
#include "UI/Common/Theme.h"
#include "UI/Login/LoginView.h"
#include "UI/Main/Pages/AIOutboundPage.h"
#include "UI/Main/Pages/DictionaryPage.h"
#include "UI/Main/Pages/MeetingPage.h"
#include "UI/Main/Pages/SettingsPage.h"
#include "UI/Main/Pages/TranslationCallPage.h"
#include "UI/Main/Pages/VoiceInputPage.h"
#include "UI/Main/PaymentSuccessBanner.h"
#include "UI/Main/PlanMigrationBanner.h"
#include "UI/Main/ProUpgradePromptView.h"
#include "UI/Main/SidebarView.h"
#include "UI/Onboarding/OnboardingView.h"
#include "UI/Main/Pages/Settings/UsageDetailsView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// Defaults key recording that the user dismissed the plan-migration banner; once true it keeps the
// banner hidden.
const QString planMigrationBannerDismissed = QStringLiteral("planMigrationBannerDismissed");
// Product identifier that the upgrade prompt's confirm action passes to openPaymentPage.
const QString proMonthlyProduct = QStringLiteral("com.talwen.pro.monthly");
} // namespace

MainAppView::Screen MainAppView::screenFor(bool isOnboarding, bool isSignedIn)
{
    // Onboarding is checked first, so a signed-in user who has not finished onboarding still sees
    // onboarding.
    if (isOnboarding)
        return Screen::onboarding;
    return isSignedIn ? Screen::layout : Screen::signIn;
}

MainAppView::MainAppView(AppState &appState, SessionController &sessionController, AuthManager &authManager,
                         AuthSession &authSession, AppPage currentPage, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_sessionController(sessionController)
    , m_authManager(authManager)
    , m_authSession(authSession)
    , m_currentPage(currentPage)
    , m_screen(screenFor(appState.isOnboarding(), authSession.isSignedIn()))
{
    setObjectName(QStringLiteral("MainAppView"));
    setMinimumSize(minimumWidth, minimumHeight);
    Theme::pinLightPalette(this);
    // The window paints its own background: on an X server what nothing paints is black at first,
    // then stale pixels, wherever a page leaves its background to its parent.
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Created before any screen widget and never added to the layout; updateScreen raises it after
    // each rebuild so sheets stay above the new screen.
    m_sheetHost = new SheetHost(this);

    // Either change re-evaluates screenFor; updateScreen does nothing if the screen stays the
    // same.
    connect(&appState, &AppState::isOnboardingChanged, this, &MainAppView::updateScreen);
    connect(&authSession, &AuthSession::isSignedInChanged, this, &MainAppView::updateScreen);
    // A payment message change animates the banner; a quota change updates it without animation.
    connect(&appState, &AppState::paymentSuccessMessageChanged, this, [this] { updateBanner(true); });
    connect(&appState, &AppState::userQuotaChanged, this, [this] { updateBanner(false); });

    auto &center = NotificationCenter::defaultCenter();
    // Notifications from elsewhere switch the page through setCurrentPage, so the sidebar and
    // currentPageChanged stay in step.
    center.addObserver(talwenOpenSettingsPage, this, [this](const QVariant &) { setCurrentPage(AppPage::settings); });
    center.addObserver(talwenOpenMeetingPage, this, [this](const QVariant &) { setCurrentPage(AppPage::meeting); });

    m_screen = screenFor(appState.isOnboarding(), authSession.isSignedIn());
    // The builders fill m_sidebar, m_bannerSlot and m_pageArea as a side effect when they build
    // the layout.
    m_screenWidget = m_screen == Screen::onboarding ? buildOnboarding() : m_screen == Screen::signIn ? buildSignIn() : buildLayout();
    layout->addWidget(m_screenWidget);
    // Bound after the screen widget exists, so the sheets sit above it from the start.
    bindSheets();
}

MainAppView::~MainAppView() = default;

SidebarView *MainAppView::sidebar() const
{
    return m_sidebar;
}

BannerSlot *MainAppView::bannerSlot() const
{
    return m_bannerSlot;
}

void MainAppView::updateScreen()
{
    const Screen screen = screenFor(m_appState.isOnboarding(), m_authSession.isSignedIn());
    // A destroyed screen widget turns the QPointer null, which forces a rebuild even when the
    // screen is unchanged.
    if (screen == m_screen && m_screenWidget)
        return;
    m_screen = screen;
    if (m_screenWidget) {
        m_screenWidget->hide();
        // Deletion is deferred because this can run inside the old screen's own call chain.
        // OnboardingView's onComplete sets the flag whose signal lands here, and deleting it at
        // once would destroy the caller.
        m_screenWidget->deleteLater();
    }
    // Cleared at once because the QPointers only go null once the deferred deletion runs.
    // updateBanner and showPage test them and must not reach into the old layout.
    m_sidebar = nullptr;
    m_bannerSlot = nullptr;
    m_pageArea = nullptr;
    m_pageView = nullptr;
    // Reset so a freshly built banner slot receives its banner again instead of being skipped as
    // already shown.
    m_bannerKind = BannerKind::none;
    m_screenWidget = screen == Screen::onboarding ? buildOnboarding() : screen == Screen::signIn ? buildSignIn() : buildLayout();
    layout()->addWidget(m_screenWidget);
    m_screenWidget->show();
    // The new screen widget is added after the sheet host and would otherwise cover it.
    m_sheetHost->raise();
    Q_EMIT screenChanged(screen);
}

QWidget *MainAppView::buildOnboarding()
{
    // Held weakly so callbacks that outlive the controller do nothing instead of calling into a
    // destroyed object.
    QPointer<SessionController> controller(&m_sessionController);
    OnboardingView::Callbacks callbacks;
    callbacks.onUpdateRecordSpec = [controller](const HotkeySpec &spec) {
        if (controller)
            controller->updateRecordHotkey(spec);
    };
    callbacks.onUpdateModeSpec = [controller](const HotkeySpec &spec) {
        if (controller)
            controller->updateModeHotkey(spec);
    };
    callbacks.onPauseHotkey = [controller] {
        if (controller)
            controller->pauseHotkey();
    };
    callbacks.onResumeHotkey = [controller] {
        if (controller)
            controller->resumeHotkey();
    };
    // Clearing the flag emits isOnboardingChanged, which replaces this onboarding view through
    // updateScreen.
    callbacks.onComplete = [this] { m_appState.setIsOnboarding(false); };
    OnboardingView::Environment environment;
    environment.sessionController = controller;
    return new OnboardingView(m_appState, m_authManager, m_authSession, std::move(callbacks), std::move(environment), this);
}

QWidget *MainAppView::buildSignIn()
{
    return new LoginView(m_appState, m_authSession, m_authManager, {}, this);
}

QWidget *MainAppView::buildLayout()
{
    auto *root = new QWidget(this);
    root->setObjectName(QStringLiteral("signedInLayout"));
    auto *row = new QHBoxLayout(root);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The sidebar starts on m_currentPage, so a page chosen while another screen showed appears
    // here.
    m_sidebar = new SidebarView(m_appState, m_authManager, m_authSession, m_currentPage, root);
    connect(m_sidebar, &SidebarView::pageSelected, this, &MainAppView::setCurrentPage);
    row->addWidget(m_sidebar);

    auto *column = new QWidget(root);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_bannerSlot = new BannerSlot(column);
    stack->addWidget(m_bannerSlot);
    m_pageArea = new QWidget(column);
    m_pageArea->setObjectName(QStringLiteral("pageArea"));
    m_pageArea->setAutoFillBackground(true); // under every page, as the window's own
    auto *area = new QVBoxLayout(m_pageArea);
    area->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the page area all remaining height; the banner slot takes only its own size.
    stack->addWidget(m_pageArea, 1);
    row->addWidget(column, 1);

    // Runs after m_bannerSlot and m_pageArea are set, because both methods return early while
    // those are null.
    updateBanner(false);
    showPage();
    return root;
}

QWidget *MainAppView::buildPage(AppPage page)
{
    switch (page) {
    case AppPage::translationCall:
        // Pages are created without a parent; showPage reparents each one into the page area.
        return new TranslationCallPage(m_appState, m_sessionController);
    case AppPage::aiOutbound:
        return new AIOutboundPage(m_appState, m_sessionController);
    case AppPage::voiceInput:
        return new VoiceInputPage(m_appState, m_sessionController);
    case AppPage::meeting:
        return new MeetingPage(m_appState, m_sessionController, m_authSession, m_authManager);
    case AppPage::dictionary:
        return new DictionaryPage(m_appState);
    case AppPage::settings:
        return new SettingsPage(m_appState, m_sessionController, m_authManager, m_authSession);
    }
    // Reached only for a value outside the enum; an empty widget keeps showPage from receiving
    // null.
    return new QWidget;
}

void MainAppView::setCurrentPage(AppPage page)
{
    // Choosing the current page again rebuilds nothing and emits nothing.
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    // Outside the signed-in layout there is no sidebar. The page is only recorded here, and
    // buildLayout shows it later.
    if (m_sidebar)
        m_sidebar->setCurrentPage(page);
    showPage();
    Q_EMIT currentPageChanged(page);
}

void MainAppView::showPage()
{
    // No page area exists outside the signed-in layout, so nothing is built.
    if (!m_pageArea)
        return;
    if (m_pageView) {
        // The page may be the sender of what switched pages: it goes once that returns.
        m_pageView->hide();
        m_pageView->deleteLater();
    }
    m_pageView = buildPage(m_currentPage);
    // The area's accessible name follows the page title on every switch.
    m_pageArea->setAccessibleName(AppPages::title(m_currentPage));
    m_pageView->setParent(m_pageArea);
    m_pageArea->layout()->addWidget(m_pageView);
    m_pageView->show();
}

bool MainAppView::shouldShowPlanMigrationBanner() const
{
    const std::optional<UserQuota> quota = m_appState.userQuota();
    // Needs a quota that names a former plan and no stored dismissal; a missing defaults entry
    // counts as not dismissed.
    return quota && quota->planMigratedFrom && !m_appState.defaults().boolValue(planMigrationBannerDismissed).value_or(false);
}

void MainAppView::dismissPlanMigrationBanner()
{
    // The stored flag keeps the banner away for later quotas. Clearing planMigratedFrom in the
    // cached quota also removes the migration from what AppState holds.
    m_appState.defaults().setBool(planMigrationBannerDismissed, true);
    if (std::optional<UserQuota> quota = m_appState.userQuota()) {
        quota->planMigratedFrom = std::nullopt;
        m_appState.setUserQuota(quota);
    }
}

void MainAppView::updateBanner(bool animated)
{
    // Outside the signed-in layout there is no slot to fill.
    if (!m_bannerSlot)
        return;
    // Precedence: a payment message, then the migration banner, then no banner.
    const std::optional<QString> message = m_appState.paymentSuccessMessage();
    if (message) {
        // Skips the rebuild when the same message already shows; a different message replaces the
        // banner.
        if (m_bannerKind == BannerKind::payment && m_bannerMessage == *message)
            return;
        m_bannerKind = BannerKind::payment;
        m_bannerMessage = *message;
        // The banner's close action clears the message in AppState. That change comes back through
        // paymentSuccessMessageChanged as updateBanner(true), which then shows the migration
        // banner or slides the slot empty.
        m_bannerSlot->setBanner(new PaymentSuccessBanner(*message, [this] { m_appState.setPaymentSuccessMessage(std::nullopt); }), animated);
        return;
    }
    // Forgotten so that a later identical payment message counts as new.
    m_bannerMessage.clear();
    if (shouldShowPlanMigrationBanner()) {
        if (m_bannerKind == BannerKind::migration)
            return;
        // The plan-migration banner comes and goes without the slide.
        m_bannerKind = BannerKind::migration;
        m_bannerSlot->setBanner(new PlanMigrationBanner([this] { dismissPlanMigrationBanner(); }), false);
        return;
    }
    // Only a payment banner leaves with the slide. Example: a payment banner shows and its message
    // clears with animated true, so it slides out; a migration banner leaving never animates.
    const bool wasPayment = m_bannerKind == BannerKind::payment;
    if (m_bannerKind == BannerKind::none)
        return;
    m_bannerKind = BannerKind::none;
    m_bannerSlot->setBanner(nullptr, animated && wasPayment);
}

void MainAppView::bindSheets()
{
    // The state is captured as a raw pointer and the controller as a QPointer. The lambdas test
    // the controller before use.
    AppState *state = &m_appState;
    QPointer<SessionController> controller(&m_sessionController);
    // Bound in this order: flags set together present one after another in it.
    m_sheetHost->bind(state, &AppState::showingProUpgradePromptChanged,
                      SheetHost::Binding{[state] { return state->showingProUpgradePrompt(); },
                                         [state] { state->setShowingProUpgradePrompt(false); },
                                         [state, controller] {
                                             // Confirming closes the prompt before opening the
                                             // payment page; cancelling only closes it.
                                             return new ProUpgradePromptView(
                                                 [state, controller] {
                                                     state->setShowingProUpgradePrompt(false);
                                                     if (controller)
                                                         controller->openPaymentPage(proMonthlyProduct);
                                                 },
                                                 [state] { state->setShowingProUpgradePrompt(false); });
                                         },
                                         ProUpgradePromptView::preferredSize()});
    m_sheetHost->bind(state, &AppState::showingUsageDetailsChanged,
                      SheetHost::Binding{[state] { return state->showingUsageDetails(); },
                                         [state] { state->setShowingUsageDetails(false); },
                                         [this, state] {
                                             // Captures this to pass the referenced state and
                                             // controller to the usage view.
                                             return new UsageDetailsView(m_appState, m_sessionController,
                                                                         [state] { state->setShowingUsageDetails(false); });
                                         },
                                         UsageDetailsView::preferredSize()});
    m_sheetHost->bind(state, &AppState::quotaExhaustedBucketChanged,
                      SheetHost::Binding{[state] { return state->quotaExhaustedBucket().has_value(); },
                                         [state] { state->setQuotaExhaustedBucket(std::nullopt); },
                                         [state, controller] {
                                             return new QuotaExhaustedSheet(
                                                 state->quotaExhaustedBucket().value_or(QuotaBucket::voice),
                                                 [state, controller] {
                                                     state->setQuotaExhaustedBucket(std::nullopt);
                                                     if (controller)
                                                         controller->openPaymentPage();
                                                 },
                                                 [state] { state->setQuotaExhaustedBucket(std::nullopt); });
                                         },
                                         QuotaExhaustedSheet::preferredSize(),
                                         [state] {
                                             // The fifth binding field gives the bucket's raw
                                             // value, or an empty string when no bucket is set.
                                             const std::optional<QuotaBucket> bucket = state->quotaExhaustedBucket();
                                             return bucket ? QuotaBuckets::rawValue(*bucket) : QString();
                                         }});
}

void MainAppView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fills with the theme surface on every paint, under whatever the current screen leaves
    // unpainted.
    painter.fillRect(rect(), Theme::surface());
}
