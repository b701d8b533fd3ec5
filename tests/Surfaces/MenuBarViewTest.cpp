// The menu-bar panel and its cards against application-state fixtures, offscreen.
#include "App/AppServices.h"
#include "Utilities/AppNotifications.h"
#include "App/AppState.h"
#include "support/WiredAppState.h"
#include "Models/Language.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "UI/Common/Contrast.h"
#include "UI/Common/ChipButton.h"
#include "UI/Common/ScaleFadeEffect.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Common/SurfaceStyle.h"
#include "UI/MenuBar/FooterButton.h"
#include "UI/MenuBar/MainWindowLocator.h"
#include "UI/MenuBar/MenuBarController.h"
#include "UI/MenuBar/MenuBarView.h"
#include "UI/MenuBar/ModeCard.h"
#include "UI/MenuBar/TranslateCard.h"
#include "Utilities/BuildSettings.h"
#include "Utilities/L10n.h"
#include "support/RecordingUrlOpener.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

class MenuBarViewTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so dir exists before its path names the defaults
    // file and defaults exists before state reads it; the view, declared last, is destroyed first,
    // before the state and defaults it was built on.
    MenuBarViewTest()
        : defaults(dir.path() + QStringLiteral("/defaults.json"))
        , state(defaults)
    {
        // Every test starts signed out with no quota at all; the first test's "3 min left" and the
        // no-quota cases rely on this reset.
        state.setUserQuota(std::nullopt);
    }

    // Only the plan, the registered flag and the month key are set; all other fields keep their
    // defaults, so each test sets just the seconds it checks.
    static UserQuota registered(UserPlan plan)
    {
        UserQuota quota;
        quota.plan = plan;
        quota.registered = true;
        quota.monthKey = QStringLiteral("2026-01");
        return quota;
    }

    // The panel is built on first use, so a test can shape the state before construction. The
    // first action counts payment-page openings, the second counts setup runs, and the third is
    // left empty. show() runs here once, which is why setupRuns is already 1 in the
    // first-appearance test.
    MenuBarView &view()
    {
        if (!m_view) {
            m_view = std::make_unique<MenuBarView>(state, MenuBarActions{[this] { ++paymentPageOpened; },
                                                                          [this] { ++setupRuns; }, {},
                                                                          AppServices::shellActions()});
            m_view->show();
        }
        return *m_view;
    }

    // Reads the WindowText role the tests compare against style colours, so a colour set any other
    // way would not be seen.
    static QColor textColor(const QLabel *label) { return label->palette().color(QPalette::WindowText); }

    QTemporaryDir dir;
    UserDefaults defaults;
    testing_support::WiredAppState state;
    int paymentPageOpened = 0;
    int setupRuns = 0;
    // Owned here rather than on the stack so view() can create it lazily and the fixture tears it
    // down before the state.
    std::unique_ptr<MenuBarView> m_view;
};

TEST_F(MenuBarViewTest, SignedOutWithoutQuotaShowsThreeMinutesAndTheUpgradeButton)
{
    MenuBarView &panel = view();
    // The panel has a fixed width of 280; the tray placement test below uses the same width.
    EXPECT_EQ(panel.width(), 280);
    EXPECT_TRUE(panel.quotaLabel()->isVisible());
    EXPECT_EQ(panel.quotaLabel()->text(), QStringLiteral("3 min left"));
    EXPECT_TRUE(panel.upgradeButton()->isVisible());
    EXPECT_EQ(panel.upgradeButton()->text(), L("action.upgrade"));
    EXPECT_FALSE(panel.planBadge()->isVisible());
    // Signed out, no card shows its own figure; the only figure is the header's.
    for (QLabel *remaining : {panel.polishCard()->remainingLabel(), panel.directCard()->remainingLabel(),
                              panel.translateCard()->remainingLabel()})
        EXPECT_FALSE(remaining->isVisible());

    // The click goes through the first MenuBarActions callback and nothing else, so the counter
    // moves from 0 to exactly 1.
    QTest::mouseClick(panel.upgradeButton(), Qt::LeftButton);
    EXPECT_EQ(paymentPageOpened, 1);
}

TEST_F(MenuBarViewTest, SignedInFreeShowsFiguresPerCardAndNoneInTheHeader)
{
    state.setIsAuthenticated(true);
    UserQuota quota = registered(UserPlan::free);
    // The three values are seconds used. Resetting them to zero below shows polish at 10 min and
    // translate at 5 min, so the 600 and 300 here use those up exactly; direct's 3600 − 59 leaves
    // 59 s.
    quota.modeSeconds = UserQuota::ModeSeconds{3600 - 59, 300, 600}; // direct 59 s left, translate and polish none
    state.setUserQuota(quota);
    MenuBarView &panel = view();

    EXPECT_FALSE(panel.quotaLabel()->isVisible());
    EXPECT_TRUE(panel.upgradeButton()->isVisible());
    EXPECT_FALSE(panel.planBadge()->isVisible());

    EXPECT_EQ(panel.directCard()->remainingLabel()->text(), QStringLiteral("59s"));
    // A card with time left shows its figure in the card's secondary text colour, not in a warning
    // colour.
    EXPECT_EQ(textColor(panel.directCard()->remainingLabel()), SurfaceStyle::secondaryText(panel.directCard()));
    for (QLabel *exhausted : {panel.polishCard()->remainingLabel(), panel.translateCard()->remainingLabel()}) {
        EXPECT_TRUE(exhausted->isVisible());
        EXPECT_EQ(exhausted->text(), L("quota.upgrade"));
        // The orange in the shade of it that reads on the card.
        EXPECT_EQ(textColor(exhausted), SurfaceStyle::textShade(SurfaceStyle::orange(), SurfaceStyle::controlBackground(panel.polishCard())));
        // 4.5 is the WCAG minimum contrast for normal text, checked against the card background
        // that the shade was computed for.
        EXPECT_GE(Contrast::ratio(textColor(exhausted), SurfaceStyle::controlBackground(panel.polishCard())), 4.5);
        // Plain text keeps the label from reading translated strings as markup.
        EXPECT_EQ(exhausted->textFormat(), Qt::PlainText);
    }

    // A quota refresh while the panel is open updates it in place.
    quota.modeSeconds = UserQuota::ModeSeconds{0, 0, 0};
    // The open panel must react to the state's quota change itself; no new view is built.
    state.setUserQuota(quota);
    EXPECT_EQ(panel.polishCard()->remainingLabel()->text(), QStringLiteral("10 min"));
    EXPECT_EQ(textColor(panel.polishCard()->remainingLabel()), SurfaceStyle::secondaryText(panel.polishCard()));
    EXPECT_EQ(panel.translateCard()->remainingLabel()->text(), QStringLiteral("5 min"));
}

TEST_F(MenuBarViewTest, SignedInWithoutQuotaShowsNoFigureAnywhere)
{
    // The fixture left the quota empty, so this is signed in with nothing to show.
    state.setIsAuthenticated(true);
    MenuBarView &panel = view();
    EXPECT_FALSE(panel.quotaLabel()->isVisible());
    EXPECT_FALSE(panel.polishCard()->remainingLabel()->isVisible());
    EXPECT_FALSE(panel.translateCard()->remainingLabel()->isVisible());
}

TEST_F(MenuBarViewTest, ProWithPaidRemainderShowsMinutesAndTheBadge)
{
    state.setIsAuthenticated(true);
    state.setUserPlan(UserPlan::pro);
    UserQuota quota = registered(UserPlan::pro);
    // 125 × 60 + 59 = 7559 s; the header shows "125 min left", so the 59 leftover seconds are
    // dropped rather than rounded up.
    quota.paidRemainingSeconds = 125 * 60 + 59;
    state.setUserQuota(quota);
    MenuBarView &panel = view();
    EXPECT_EQ(panel.quotaLabel()->text(), QStringLiteral("125 min left"));
    EXPECT_TRUE(panel.quotaLabel()->isVisible());
    EXPECT_TRUE(panel.planBadge()->isVisible());
    EXPECT_EQ(panel.planBadge()->text(), QStringLiteral("Pro"));
    // The brand green in the shade of it that reads on the panel.
    EXPECT_EQ(textColor(panel.planBadge()), SurfaceStyle::textShade(SurfaceStyle::talwenGreen(), SurfaceStyle::windowBackground(&panel)));
    // Same WCAG 4.5 floor as the cards, measured against the window background the green shade was
    // chosen for.
    EXPECT_GE(Contrast::ratio(textColor(panel.planBadge()), SurfaceStyle::windowBackground(&panel)), 4.5);
    EXPECT_FALSE(panel.upgradeButton()->isVisible());
    // A paid plan shows its remainder in the header only, so the cards hide their figures.
    EXPECT_FALSE(panel.polishCard()->remainingLabel()->isVisible());

    // Signing out puts the upgrade button back at once.
    state.setIsAuthenticated(false);
    EXPECT_FALSE(panel.planBadge()->isVisible());
    EXPECT_TRUE(panel.upgradeButton()->isVisible());
}

TEST_F(MenuBarViewTest, CardsSelectTheirModeAndTheSelectedOneChangesNothing)
{
    MenuBarView &panel = view();
    // Polish is the default mode of a fresh state, so its card starts checked.
    EXPECT_EQ(panel.polishCard()->statusSymbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(panel.directCard()->statusSymbol(), QStringLiteral("circle"));
    // Counts actual mode changes, to show that clicking the already selected card emits nothing.
    QSignalSpy modeChanges(&state, &AppState::currentModeChanged);

    QTest::mouseClick(panel.polishCard(), Qt::LeftButton);
    EXPECT_EQ(modeChanges.count(), 0);

    // The click lands on a child label, so hits anywhere inside a card must reach the card.
    QTest::mouseClick(panel.directCard()->descriptionLabel(), Qt::LeftButton);
    EXPECT_EQ(state.currentMode(), TranscriptionMode::direct);
    EXPECT_EQ(panel.directCard()->statusSymbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(panel.polishCard()->statusSymbol(), QStringLiteral("circle"));

    QTest::mouseClick(panel.translateCard()->titleLabel(), Qt::LeftButton);
    EXPECT_EQ(state.currentMode(), TranscriptionMode::translate);
    EXPECT_EQ(panel.translateCard()->statusSymbol(), QStringLiteral("checkmark.circle.fill"));
    // Two changes, direct then translate; the first click on polish added none.
    EXPECT_EQ(modeChanges.count(), 2);
}

TEST_F(MenuBarViewTest, ChoosingALanguageStoresItWithoutChangingTheMode)
{
    MenuBarView &panel = view();
    TranslateCard *card = panel.translateCard();
    // A fresh state targets English, shown as an arrow followed by the upper-case code.
    EXPECT_EQ(card->languageButton()->text(), QStringLiteral("\u2192 EN"));
    QMenu *menu = card->languageMenu();
    // One menu entry per supported target language, English first.
    ASSERT_EQ(menu->actions().size(), Language::supportedTargets().size());
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("English"));

    // Entries are found by the language code stored in their data, not by their visible name.
    QAction *japanese = nullptr;
    for (QAction *action : menu->actions())
        if (action->data().toString() == QStringLiteral("ja"))
            japanese = action;
    ASSERT_NE(japanese, nullptr);
    japanese->trigger();

    EXPECT_EQ(state.translateTargetLanguage(), QStringLiteral("ja"));
    // The choice is written to the defaults under translateTargetLanguage right away, not only
    // held in memory.
    EXPECT_EQ(defaults.stringValue(QStringLiteral("translateTargetLanguage")), QStringLiteral("ja"));
    EXPECT_EQ(state.currentMode(), TranscriptionMode::polish);
    EXPECT_EQ(card->languageButton()->text(), QStringLiteral("\u2192 JA"));
    // The icon serves as the check mark: only the chosen entry has one. A failure prints the
    // entry's text.
    for (QAction *action : card->languageMenu()->actions())
        EXPECT_EQ(!action->icon().isNull(), action->data().toString() == QStringLiteral("ja")) << action->text().toStdString();
}

TEST_F(MenuBarViewTest, UnknownStoredCodeShowsEnglishLabelAndNoCheckMark)
{
    // An unknown code is written straight to the file and read back through a new UserDefaults, as
    // on a restart.
    defaults.setString(QStringLiteral("translateTargetLanguage"), QStringLiteral("xx"));
    UserDefaults reread(defaults.filePath());
    testing_support::WiredAppState restarted(reread);
    // Built on the stack with empty actions, away from the fixture's view, so only the reread
    // state is shown.
    MenuBarView panel(restarted, MenuBarActions{});
    // With an unknown code the button falls back to EN, but no entry is marked checked.
    EXPECT_EQ(panel.translateCard()->languageButton()->text(), QStringLiteral("\u2192 EN"));
    for (QAction *action : panel.translateCard()->languageMenu()->actions())
        EXPECT_TRUE(action->icon().isNull()) << action->text().toStdString();
}

// Targets change at once on hover while the drawn values animate towards them. At rest the
// selected card has its mode colour at width 2; hovering another card moves a width-2 green border
// to it and shrinks it to 0.98, while the selected card drops to the separator colour at 1.5.
TEST_F(MenuBarViewTest, HoverMovesTheColouredBorder)
{
    MenuBarView &panel = view();
    ModeCard *polish = panel.polishCard();
    ModeCard *direct = panel.directCard();
    EXPECT_EQ(polish->targetBorder(), (CardStyle::Border{SurfaceStyle::modeColor(TranscriptionMode::polish), 2}));

    // The local, scene and global positions are all (5, 5); sending the event directly enters the
    // card without a real pointer.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(direct, &enter);
    EXPECT_EQ(panel.hoveringMode(), TranscriptionMode::direct);
    EXPECT_EQ(direct->targetBorder(), (CardStyle::Border{SurfaceStyle::talwenGreen(), 2}));
    EXPECT_EQ(direct->targetScale(), 0.98);
    EXPECT_EQ(polish->targetBorder().width, 1.5);
    EXPECT_EQ(polish->targetBorder().color, SurfaceStyle::separator(polish));

    // A plain Leave event undoes all of it: no hovered mode, the selected card's border returns,
    // and the scale goes back to 1.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(direct, &leave);
    EXPECT_EQ(panel.hoveringMode(), std::nullopt);
    EXPECT_EQ(polish->targetBorder(), (CardStyle::Border{SurfaceStyle::modeColor(TranscriptionMode::polish), 2}));
    EXPECT_EQ(direct->targetScale(), 1.0);
    // The drawn border reaches the rule's within the 0.12 s animation.
    QTest::qWait(250);
    EXPECT_EQ(polish->drawnBorder().width, 2);
    EXPECT_EQ(direct->drawnBorder().width, 1.5);
}

TEST_F(MenuBarViewTest, AHoveredCardShrinksAsAWholeWithItsLabelsAndIcon)
{
    // Frozen animations make the drawn scale equal the target at once, so no waiting is needed.
    UiAnimation::setFrozen(true);
    MenuBarView &panel = view();
    ModeCard *direct = panel.directCard();
    // The scale is drawn by an effect over the whole card, so its child labels and icon shrink too.
    auto *effect = qobject_cast<ScaleFadeEffect *>(direct->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->scale(), 1.0);

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(direct, &enter);
    EXPECT_EQ(direct->drawnScale(), 0.98);
    // The effect's scale follows the card's drawn scale, 0.98 while hovered.
    EXPECT_EQ(effect->scale(), 0.98);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(direct, &leave);
    EXPECT_EQ(effect->scale(), 1.0);
    UiAnimation::setFrozen(false);
}

TEST_F(MenuBarViewTest, MeetingAndSettingsRowsRaiseTheMainWindowAndPost)
{
    // A titled window that is not the main one must stay hidden when a row is clicked.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Other"));
    QWidget mainWindow;
    mainWindow.setObjectName(QStringLiteral("main"));
    QStringList posted;
    QObject context;
    // Each observer captures its own name by value; context ties both observers to this test's
    // scope.
    for (const QString &name : {talwenOpenMeetingPage, talwenOpenSettingsPage})
        NotificationCenter::defaultCenter().addObserver(name, &context, [&posted, &mainWindow, name](const QVariant &object) {
            // The window is forward before the page switch is asked for.
            EXPECT_TRUE(mainWindow.isVisible());
            // Both pages are posted with no object attached.
            EXPECT_FALSE(object.isValid());
            posted << name;
        });
    MenuBarView &panel = view();

    QTest::mouseClick(panel.meetingRow(), Qt::LeftButton);
    EXPECT_EQ(posted, QStringList{talwenOpenMeetingPage});
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_FALSE(other.isVisible());

    // Hidden again so the settings click must raise it itself; the observer then checks it is
    // visible before the post.
    mainWindow.hide();
    QTest::mouseClick(panel.settingsRow(), Qt::LeftButton);
    EXPECT_EQ(posted, (QStringList{talwenOpenMeetingPage, talwenOpenSettingsPage}));
    // The rows take their texts from localized keys.
    EXPECT_EQ(panel.meetingRow()->title(), L("meeting.page.title"));
    EXPECT_EQ(panel.meetingRow()->subtitle(), L("meeting.menu.subtitle"));
    EXPECT_EQ(panel.settingsRow()->symbol(), QStringLiteral("gear"));
}

// No windows exist here; locating the main window finds nothing, yet the notification is still
// posted.
TEST_F(MenuBarViewTest, RowsPostEvenWithoutAWindowToRaise)
{
    QStringList posted;
    QObject context;
    NotificationCenter::defaultCenter().addObserver(talwenOpenSettingsPage, &context,
                                                    [&posted](const QVariant &) { posted << talwenOpenSettingsPage; });
    MenuBarView &panel = view();
    QTest::mouseClick(panel.settingsRow(), Qt::LeftButton);
    EXPECT_EQ(posted.size(), 1);
}

// The opener collects in opened the URLs the panel asks to open, so the test can check them.
TEST_F(MenuBarViewTest, PrivacyRowOpensTheDocumentationPage)
{
    RecordingUrlOpener opener;
    MenuBarView &panel = view();
    EXPECT_EQ(panel.privacyRow()->symbol(), QStringLiteral("lock.fill"));
    QTest::mouseClick(panel.privacyRow(), Qt::LeftButton);
    ASSERT_EQ(opener.opened.size(), 1);
    // Only the path and the host are compared; the host comes from the configured docs URL.
    EXPECT_EQ(opener.opened.at(0).path(), QStringLiteral("/docs/privacy-mode"));
    EXPECT_EQ(opener.opened.at(0).host(), BuildSettings::docsUrl().host());
}

TEST_F(MenuBarViewTest, NoiseRowTwiceReturnsToTheStoredValue)
{
    MenuBarView &panel = view();
    // Noise cancellation starts on in a fresh state, shown by the badge symbol and the "on" title.
    FooterButton *noise = panel.noiseRow();
    EXPECT_EQ(noise->symbol(), QStringLiteral("waveform.badge.minus"));
    EXPECT_EQ(noise->title(), L("menu.noise_on"));

    QTest::mouseClick(noise, Qt::LeftButton);
    EXPECT_FALSE(state.noiseCancellation());
    EXPECT_EQ(noise->symbol(), QStringLiteral("waveform"));
    EXPECT_EQ(noise->title(), L("menu.noise_off"));
    // A fresh UserDefaults on the same file sees false, so the toggle writes to disk at once.
    EXPECT_EQ(UserDefaults(defaults.filePath()).boolValue(QStringLiteral("noiseCancellation")), false);

    QTest::mouseClick(noise, Qt::LeftButton);
    EXPECT_TRUE(state.noiseCancellation());
    EXPECT_EQ(noise->symbol(), QStringLiteral("waveform.badge.minus"));
    EXPECT_EQ(noise->title(), L("menu.noise_on"));

    // The value survives a restart.
    UserDefaults reread(defaults.filePath());
    EXPECT_EQ(reread.boolValue(QStringLiteral("noiseCancellation")), true);
    // A third click turns it off again; a new state built on a reread file must start off.
    QTest::mouseClick(noise, Qt::LeftButton);
    UserDefaults again(defaults.filePath());
    testing_support::WiredAppState restarted(again);
    EXPECT_FALSE(restarted.noiseCancellation());
}

TEST_F(MenuBarViewTest, FirstAppearanceRunsTheSetupOnce)
{
    MenuBarView &panel = view();
    // The setup ran when view() first showed the panel.
    EXPECT_EQ(setupRuns, 1);
    panel.hide();
    panel.show();
    // Hiding and showing again does not count as a first appearance.
    EXPECT_EQ(setupRuns, 1);
}

// Precedence: the object name beats the window title, the title beats any plain window, and a
// Qt::Tool window is never chosen, so the last call finds nothing.
TEST(MainWindowLocator, IdentifierThenTitleThenAnyFocusableWindow)
{
    QWidget tool(nullptr, Qt::Tool);
    QWidget plain;
    QWidget titled;
    titled.setWindowTitle(QStringLiteral("Talwen"));
    QWidget identified;
    identified.setObjectName(QStringLiteral("main-window"));
    EXPECT_EQ(MainWindowLocator::find({&tool, &plain, &titled, &identified}), &identified);
    EXPECT_EQ(MainWindowLocator::find({&tool, &plain, &titled}), &titled);
    EXPECT_EQ(MainWindowLocator::find({&tool, &plain}), &plain);
    EXPECT_EQ(MainWindowLocator::find({&tool}), nullptr);
}

TEST(MenuBarController, TrayIconFollowsTheModeAndRecording)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.path() + QStringLiteral("/d.json"));
    testing_support::WiredAppState state(defaults);
    QStringList refreshed;
    // Only the third action is set: it receives the id whose quota is to be refreshed.
    MenuBarController controller(state, MenuBarActions{{}, {}, [&refreshed](const QString &id) { refreshed << id; }, {}});
    // A fresh state shows polish, not recording.
    EXPECT_EQ(controller.shownMode(), TranscriptionMode::polish);
    EXPECT_FALSE(controller.shownRecording());
    state.setCurrentMode(TranscriptionMode::translate);
    state.setIsRecording(true);
    // The icon follows the state's signals with no explicit call.
    EXPECT_EQ(controller.shownMode(), TranscriptionMode::translate);
    EXPECT_TRUE(controller.shownRecording());
    EXPECT_FALSE(controller.trayIcon()->icon().isNull());

    // Every opening refreshes the quota of the signed-in user, else of the anonymous one.
    controller.showPanel();
    EXPECT_TRUE(controller.panel()->isVisible());
    controller.panel()->hide();
    state.setUserId(QStringLiteral("user-7"));
    controller.showPanel();
    // Before sign-in the anonymous id is refreshed, after it the user's own; each opening makes
    // one call.
    EXPECT_EQ(refreshed, (QStringList{AppState::anonymousUserId(), QStringLiteral("user-7")}));
}

TEST(MenuBarController, PanelGoesUnderTheIconOrAboveItInsideTheScreen)
{
    // The available area starts at y 24, below a 24-pixel top bar.
    const QRect available(0, 24, 1280, 776);
    const QSize size(280, 420);
    // A tray at the top right: under the icon, pushed left to stay on screen.
    EXPECT_EQ(MenuBarController::panelPosition(QRect(1250, 0, 24, 24), size, available), QPoint(1000, 28));
    // A tray at the bottom: above the icon.
    EXPECT_EQ(MenuBarController::panelPosition(QRect(600, 776, 24, 24), size, QRect(0, 0, 1280, 776)),
              QPoint(472, 776 - 4 - 420));
}

} // namespace
