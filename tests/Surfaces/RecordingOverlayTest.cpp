// The recording overlay and its panel, and the floating pill, against application-state fixtures,
// offscreen.
#include "App/AppServices.h"
#include "App/AppState.h"
#include "support/WiredAppState.h"
#include "Platform/UserDefaults.h"
#include "UI/Common/Contrast.h"
#include "UI/Common/ChipButton.h"
#include "UI/Common/ScreenPlacement.h"
#include "UI/Common/SurfaceStyle.h"
#include "UI/Common/Theme.h"
#include "UI/Common/UiAnimation.h"
#include "UI/RecordingPanel/FlatLineView.h"
#include "UI/FloatingPill/FloatingPillController.h"
#include "UI/FloatingPill/PillContentView.h"
#include "UI/RecordingPanel/AudioBar.h"
#include "UI/RecordingPanel/AudioWaveformView.h"
#include "UI/RecordingPanel/RecordingOverlayView.h"
#include "UI/RecordingPanel/RecordingPanelController.h"
#include "Utilities/BuildSettings.h"
#include "Utilities/L10n.h"
#include "support/RecordingUrlOpener.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QVariantAnimation>

using namespace RecordingOverlayModel;

namespace {

// The text of the error that puts the overlay into the upgrade-card state; several tests reuse it.
const QString quotaText = QStringLiteral("You've used all your minutes. Upgrade your plan for more.");

// Each test gets its own temporary defaults file and state; the destructor unfreezes animations so
// later tests run them normally.
class OverlayTest : public ::testing::Test {
protected:
    // The top slot's fades jump to their end: what a state shows is there at once.
    OverlayTest()
        : defaults(dir.path() + QStringLiteral("/defaults.json"))
        , state(defaults)
    {
        UiAnimation::setFrozen(true);
    }
    ~OverlayTest() override { UiAnimation::setFrozen(false); }

    // Built lazily so tests can shape the state first; stopping only counts in stops, and the
    // green colour is handed to the view.
    RecordingOverlayView &overlay()
    {
        if (!m_view) {
            m_view = std::make_unique<RecordingOverlayView>(state, [this] { ++stops; }, QColor(Qt::green),
                                                            AppServices::shellActions());
            m_view->show();
        }
        return *m_view;
    }

    QTemporaryDir dir;
    UserDefaults defaults;
    testing_support::WiredAppState state;
    int stops = 0;
    std::unique_ptr<RecordingOverlayView> m_view;
};

TEST_F(OverlayTest, TopSlotFollowsTheState)
{
    RecordingOverlayView &view = overlay();
    EXPECT_EQ(view.topSlot(), TopSlot::nothing);

    state.setIsRecording(true);
    // The transcript is 41 characters long; only the last 40 are shown, so the leading X is cut.
    state.setCurrentTranscript(QStringLiteral("X") + QString(40, QLatin1Char('t')));
    EXPECT_EQ(view.topSlot(), TopSlot::liveTranscript);
    EXPECT_TRUE(view.transcriptLabel()->isVisible());
    EXPECT_EQ(view.transcriptLabel()->text(), QString(40, QLatin1Char('t')));

    // With both a pending fair-use warning and a referral reward, the toast takes the slot and the
    // transcript hides.
    state.setFairUseWarningPending(true);
    state.setInviteRewardJustGranted(59);
    EXPECT_EQ(view.topSlot(), TopSlot::referralToast);
    EXPECT_TRUE(view.toastLabel()->isVisible());
    EXPECT_FALSE(view.transcriptLabel()->isVisible());
    EXPECT_EQ(view.toastLabel()->text(), referralToastText(59));

    // A reward of 0 clears the toast, and the pending banner takes its place.
    state.setInviteRewardJustGranted(0);
    EXPECT_EQ(view.topSlot(), TopSlot::fairUseBanner);
    EXPECT_TRUE(view.bannerLabel()->isVisible());
    // Dismissing clears the pending flag in the state, so the slot falls back to the live
    // transcript.
    QTest::mouseClick(view.bannerDismissButton(), Qt::LeftButton);
    EXPECT_FALSE(state.fairUseWarningPending());
    EXPECT_EQ(view.topSlot(), TopSlot::liveTranscript);
}

TEST_F(OverlayTest, TheTopElementFadesOutBeforeTheNextFadesIn)
{
    RecordingOverlayView &view = overlay();
    // This test needs real fades, so it unfreezes the animations the fixture froze; the destructor
    // freezes nothing again.
    UiAnimation::setFrozen(false);
    QVariantAnimation *fade = view.topFade();
    QGraphicsOpacityEffect *opacity = view.topOpacity();
    state.setIsRecording(true);

    // In: the transcript appears transparent and fades in.
    state.setCurrentTranscript(QStringLiteral("hello"));
    // Without an earlier element there is nothing to fade out, so the shown slot changes at once.
    EXPECT_EQ(view.shownTopSlot(), TopSlot::liveTranscript);
    EXPECT_TRUE(view.transcriptLabel()->isVisible());
    EXPECT_EQ(fade->state(), QAbstractAnimation::Running);
    EXPECT_EQ(fade->duration(), 200);
    EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::InOutQuad);
    EXPECT_TRUE(opacity->isEnabled());
    EXPECT_DOUBLE_EQ(opacity->opacity(), 0.0);
    // The animation is driven by setting its time by hand; at the end the opacity effect is
    // switched off so the label draws normally.
    fade->setCurrentTime(fade->duration());
    EXPECT_FALSE(opacity->isEnabled());

    // Out: the toast is asked for; the transcript stays while it fades out, then the toast fades in.
    state.setInviteRewardJustGranted(59);
    EXPECT_EQ(view.topSlot(), TopSlot::referralToast);
    // The requested slot changes at once, but the shown slot keeps the transcript until it has
    // faded out.
    EXPECT_EQ(view.shownTopSlot(), TopSlot::liveTranscript);
    EXPECT_TRUE(view.transcriptLabel()->isVisible());
    EXPECT_FALSE(view.toastLabel()->isVisible());
    EXPECT_EQ(fade->state(), QAbstractAnimation::Running);
    EXPECT_DOUBLE_EQ(opacity->opacity(), 1.0);
    // Halfway through the 200 ms, the opacity lies strictly between 0 and 1.
    fade->setCurrentTime(100);
    EXPECT_LT(opacity->opacity(), 1.0);
    EXPECT_GT(opacity->opacity(), 0.0);
    // At the end of the fade-out the slot swaps to the toast and restarts the same animation to
    // fade it in from 0.
    fade->setCurrentTime(fade->duration());
    EXPECT_EQ(view.shownTopSlot(), TopSlot::referralToast);
    EXPECT_TRUE(view.toastLabel()->isVisible());
    EXPECT_FALSE(view.transcriptLabel()->isVisible());
    EXPECT_EQ(fade->state(), QAbstractAnimation::Running) << "and now the toast fades in";
    EXPECT_DOUBLE_EQ(opacity->opacity(), 0.0);
    fade->setCurrentTime(fade->duration());

    // Out to nothing: the toast fades, then the slot closes.
    state.setInviteRewardJustGranted(0);
    state.setCurrentTranscript(QString());
    state.setIsRecording(false);
    ASSERT_EQ(view.topSlot(), TopSlot::nothing);
    EXPECT_TRUE(view.toastLabel()->isVisible());
    // With nothing to fade in afterwards, the animation stops and the effect is disabled.
    fade->setCurrentTime(fade->duration());
    EXPECT_EQ(view.shownTopSlot(), TopSlot::nothing);
    EXPECT_FALSE(view.toastLabel()->isVisible());
    EXPECT_FALSE(opacity->isEnabled());
    EXPECT_EQ(fade->state(), QAbstractAnimation::Stopped);
}

TEST_F(OverlayTest, OutsideTextIsShownAsPlainText)
{
    RecordingOverlayView &view = overlay();
    const QString markup = QStringLiteral("<b>bold</b> <img src=x>");
    // Markup in error text must appear literally; the same holds for transcript, toast, banner and
    // upgrade-card labels.
    state.setErrorMessage(markup);
    EXPECT_EQ(view.topSlot(), TopSlot::errorText);
    EXPECT_EQ(view.errorLabel()->text(), markup);
    EXPECT_EQ(view.errorLabel()->textFormat(), Qt::PlainText);
    state.setErrorMessage(markup + QStringLiteral(" Upgrade"));
    EXPECT_EQ(view.upgradeCardLabel()->textFormat(), Qt::PlainText);
    state.setErrorMessage(std::nullopt);
    state.setCurrentTranscript(markup);
    EXPECT_EQ(view.transcriptLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.toastLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.bannerLabel()->textFormat(), Qt::PlainText);
}

// The error line and the upgrade card's text hold each line they show at the label's own height
// for its width, two lines at most; a longer text ends its second line with "…".
TEST_F(OverlayTest, TopTextsShowUpToTwoWholeLinesAndEllipsizeTheRest)
{
    RecordingOverlayView &view = overlay();
    const QString longError = QStringLiteral(
        "The recognition service closed the connection unexpectedly while the recording was still running, "
        "and everything said after that moment could not be transcribed.");
    const struct {
        QString message;
        QLabel *label;
        bool elided;
    } cases[] = {
        {QStringLiteral("Upgrade to go on."), view.upgradeCardLabel(), false},
        {quotaText, view.upgradeCardLabel(), false},
        {QStringLiteral("Network lost."), view.errorLabel(), false},
        {QStringLiteral("The connection was lost before the recording ended; try again."), view.errorLabel(), false},
        {longError, view.errorLabel(), true},
        {longError + QStringLiteral(" Upgrade"), view.upgradeCardLabel(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        state.setErrorMessage(c.message);
        QLabel *label = c.label;
        ASSERT_TRUE(label->isVisible());
        // The label is at least as tall as its text needs, and no taller than two lines plus 2
        // pixels.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_LE(label->height(), 2 * QFontMetrics(label->font()).height() + 2);
        const QString shown = label->text();
        EXPECT_EQ(shown.endsWith(QChar(0x2026)), c.elided) << shown.toStdString();
        if (c.elided)
            EXPECT_TRUE(c.message.startsWith(shown.chopped(1).trimmed())) << shown.toStdString();
        else
            EXPECT_EQ(shown, c.message);
    }
}

// The upgrade card keeps the waveform and the stop button while recording; once recording ends the
// bottom row empties, and polishing brings a flat line without touching the top slot.
TEST_F(OverlayTest, UpgradeCardStandsAloneOnceRecordingStopped)
{
    RecordingOverlayView &view = overlay();
    state.setIsRecording(true);
    state.setErrorMessage(quotaText);
    EXPECT_EQ(view.topSlot(), TopSlot::upgradeCard);
    EXPECT_EQ(view.bottomRow(), BottomRow::waveform);
    EXPECT_TRUE(view.stopButton()->isVisible());

    state.setIsRecording(false);
    EXPECT_EQ(view.bottomRow(), BottomRow::nothing);
    EXPECT_FALSE(view.waveform()->isVisible());
    EXPECT_FALSE(view.stopButton()->isVisible());

    state.setIsPolishing(true);
    EXPECT_EQ(view.bottomRow(), BottomRow::polishingLine);
    EXPECT_TRUE(view.flatLine()->isVisible());
    EXPECT_EQ(view.topSlot(), TopSlot::upgradeCard);
}

// A success message shows as plain error text, with no upgrade chip.
TEST_F(OverlayTest, PaymentConfirmationIsNoUpgradeCard)
{
    RecordingOverlayView &view = overlay();
    state.setErrorMessage(QStringLiteral("Upgraded to Pro!"));
    EXPECT_EQ(view.topSlot(), TopSlot::errorText);
    EXPECT_FALSE(view.upgradeChip()->isVisible());
    EXPECT_EQ(view.errorLabel()->text(), QStringLiteral("Upgraded to Pro!"));
}

// The message slot shows a confirmation in the primary colour and an error in red, whichever came
// before it.
TEST_F(OverlayTest, ConfirmationShowsInThePrimaryColourAndErrorsStayRed)
{
    RecordingOverlayView &view = overlay();
    const auto shown = [&view] { return view.errorLabel()->palette().color(QPalette::WindowText); };
    // Red in the shade of it that reads on the overlay.
    const QColor red = SurfaceStyle::textShade(SurfaceStyle::withAlpha(SurfaceStyle::red(), 0.9), SurfaceStyle::windowBackground(&view));
    EXPECT_GE(Contrast::ratio(red, SurfaceStyle::windowBackground(&view)), 4.5);

    state.setConfirmationMessage(QStringLiteral("Upgraded to Pro!"));
    EXPECT_TRUE(state.errorMessageIsConfirmation());
    EXPECT_EQ(view.topSlot(), TopSlot::errorText);
    EXPECT_EQ(view.errorLabel()->text(), QStringLiteral("Upgraded to Pro!"));
    EXPECT_EQ(shown(), Theme::primary());

    // An error after a confirmation clears the confirmation flag and turns the text red.
    state.setErrorMessage(QStringLiteral("Network error"));
    EXPECT_FALSE(state.errorMessageIsConfirmation());
    EXPECT_EQ(shown(), red);

    state.setConfirmationMessage(QStringLiteral("Upgraded to Plus!"));
    EXPECT_EQ(shown(), Theme::primary());
    // Clearing the message also clears the confirmation flag, so the slot empties.
    state.setErrorMessage(std::nullopt);
    EXPECT_FALSE(state.errorMessageIsConfirmation());
    EXPECT_EQ(view.topSlot(), TopSlot::nothing);

    // The same text set as an error is an error.
    state.setErrorMessage(QStringLiteral("Upgraded to Pro!"));
    EXPECT_EQ(shown(), red);
}

TEST_F(OverlayTest, UpgradeChipOpensThePaymentPageAndKeepsTheError)
{
    RecordingUrlOpener opener;
    RecordingOverlayView &view = overlay();
    state.setErrorMessage(quotaText);
    // The quota message shows the chip with its localized label.
    ASSERT_TRUE(view.upgradeChip()->isVisible());
    EXPECT_EQ(view.upgradeChip()->text(), L("upgrade.cta.button"));

    QTest::mouseClick(view.upgradeChip(), Qt::LeftButton);
    // The user id is changed between the two clicks, so each URL shows the id current at its own
    // click.
    state.setUserId(QStringLiteral("user-42"));
    QTest::mouseClick(view.upgradeChip(), Qt::LeftButton);

    ASSERT_EQ(opener.opened.size(), 2);
    // The expected path is the pay URL's string with "/pay.html" appended.
    const QString expectedPath = QUrl(BuildSettings::payUrl().toString() + QStringLiteral("/pay.html")).path();
    for (const QUrl &url : opener.opened) {
        EXPECT_EQ(url.host(), BuildSettings::payUrl().host());
        EXPECT_EQ(url.path(), expectedPath);
        const QUrlQuery query(url);
        const auto items = query.queryItems(QUrl::FullyDecoded);
        // The query holds exactly two items, in this order: the user id, then a fixed callback
        // URL.
        ASSERT_EQ(items.size(), 2);
        EXPECT_EQ(items.at(0).first, QStringLiteral("userId"));
        EXPECT_EQ(items.at(1), qMakePair(QStringLiteral("callback"), QStringLiteral("talwen://payment-success")));
    }
    EXPECT_EQ(QUrlQuery(opener.opened.at(0)).queryItemValue(QStringLiteral("userId")), AppState::anonymousUserId());
    EXPECT_EQ(QUrlQuery(opener.opened.at(1)).queryItemValue(QStringLiteral("userId")), QStringLiteral("user-42"));
    // Opening the payment page leaves the error in place and does not run the stop action.
    EXPECT_EQ(state.errorMessage(), quotaText);
    EXPECT_EQ(stops, 0);
}

TEST_F(OverlayTest, DismissClearsTheErrorText)
{
    RecordingOverlayView &view = overlay();
    state.setErrorMessage(quotaText);
    // The upgrade card's own dismiss button clears the message in the state.
    QTest::mouseClick(view.upgradeDismissButton(), Qt::LeftButton);
    EXPECT_EQ(state.errorMessage(), std::nullopt);
    EXPECT_EQ(view.topSlot(), TopSlot::nothing);
}

TEST_F(OverlayTest, StopButtonRunsTheStopActionIfAny)
{
    RecordingOverlayView &view = overlay();
    state.setIsRecording(true);
    QTest::mouseClick(view.stopButton(), Qt::LeftButton);
    EXPECT_EQ(stops, 1);
    // An empty function removes the action, so further clicks do nothing.
    view.setOnStop({});
    QTest::mouseClick(view.stopButton(), Qt::LeftButton);
    EXPECT_EQ(stops, 1);
}

TEST_F(OverlayTest, WaveformBarsFollowTheLevel)
{
    RecordingOverlayView &view = overlay();
    AudioWaveformView *wave = view.waveform();
    EXPECT_EQ(wave->barCount(), 28);
    // 28 bars in a 180 × 40 view.
    EXPECT_EQ(wave->size(), QSize(180, 40));
    // A new row rests until the level first changes.
    for (double h : wave->targetHeights())
        EXPECT_EQ(h, AudioBar::restingHeight);

    // A level this low gives every bar 2 pixels.
    state.setAudioLevel(0.019f);
    for (double h : wave->targetHeights())
        EXPECT_EQ(AudioBar::pixelHeight(h), 2.0);

    state.setAudioLevel(0.2f);
    const auto &heights = wave->targetHeights();
    // The middle bar's allowed range, 14.4 to 33.6, is twice the first bar's, 7.2 to 16.8; the
    // 1e-4 margins allow for floating-point rounding.
    EXPECT_GE(AudioBar::pixelHeight(heights[14]), 14.4 - 1e-4);
    EXPECT_LE(AudioBar::pixelHeight(heights[14]), 33.6 + 1e-4);
    EXPECT_GE(AudioBar::pixelHeight(heights[0]), 7.2 - 1e-4);
    EXPECT_LE(AudioBar::pixelHeight(heights[0]), 16.8 + 1e-4);

    state.setAudioLevel(1.0f);
    for (double h : wave->targetHeights()) {
        // At full level every bar lies between 36 pixels and the view's 40-pixel height.
        EXPECT_GE(AudioBar::pixelHeight(h), 36.0 - 1e-4);
        EXPECT_LE(AudioBar::pixelHeight(h), 40.0);
    }
    // The drawn bars reach their heights within the 80 ms animation.
    QTest::qWait(200);
    EXPECT_EQ(wave->drawnHeights(), wave->targetHeights());

    // The bar colour follows the current mode.
    state.setCurrentMode(TranscriptionMode::direct);
    EXPECT_EQ(wave->color(), SurfaceStyle::modeColor(TranscriptionMode::direct));
}

TEST_F(OverlayTest, PanelIsBuiltOnceAndTakesANewStopAction)
{
    RecordingPanelController controller;
    // A show without an action leaves the new panel with no stop action.
    controller.show(state); // for an error text: no stop action
    QWidget *panel = controller.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(controller.appState(), &state);
    EXPECT_FALSE(controller.view()->hasStopAction());

    int stopped = 0;
    controller.show(state, [&stopped] { ++stopped; });
    // A second show reuses the same panel and installs the new action.
    EXPECT_EQ(controller.panel(), panel);
    state.setIsRecording(true);
    QTest::mouseClick(controller.view()->stopButton(), Qt::LeftButton);
    EXPECT_EQ(stopped, 1);

    // Showing again without an action keeps the one the panel has.
    controller.show(state);
    QTest::mouseClick(controller.view()->stopButton(), Qt::LeftButton);
    EXPECT_EQ(stopped, 2);

    // Closing destroys the panel; the next show builds a fresh one, which again has no stop
    // action.
    controller.closePanel();
    EXPECT_EQ(controller.panel(), nullptr);
    controller.show(state);
    EXPECT_NE(controller.panel(), nullptr);
    EXPECT_FALSE(controller.view()->hasStopAction());
}

TEST_F(OverlayTest, PanelIsANonActivatingWindowAtTheBottomCentre)
{
    RecordingPanelController controller;
    controller.show(state, [] {});
    QWidget *panel = controller.panel();
    EXPECT_TRUE(panel->isWindow());
    // The panel floats on top without taking focus or activating its window, so typing continues
    // in the app in front.
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(panel->windowType(), Qt::Tool);
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect place = ScreenPlacement::recordingPanelFrame(available, QSize(380, 90));
    // The window manager answers each move on its own time: wait for the answer, bounded.
    testing_support::waitUntil([&] { return panel->geometry() == place; }, std::chrono::seconds(2));
    EXPECT_EQ(panel->geometry(), place);

    // A two-line upgrade card over the waveform grows the panel upward, never below its place.
    state.setIsRecording(true);
    state.setErrorMessage(quotaText);
    // The panel gets taller while its bottom edge stays at the computed place.
    testing_support::waitUntil([&] { return panel->height() > 90 && panel->geometry().bottom() == place.bottom(); },
                               std::chrono::seconds(2));
    EXPECT_GT(panel->height(), 90);
    EXPECT_EQ(panel->geometry().bottom(), place.bottom());
}

TEST(FloatingPill, ShownOnceWithTheFirstHandler)
{
    FloatingPillController pill;
    int first = 0, second = 0;
    pill.show(nullptr, [&first] { ++first; });
    QWidget *window = pill.window();
    ASSERT_NE(window, nullptr);
    // A second show reuses the window and ignores the new handler.
    pill.show(nullptr, [&second] { ++second; });
    EXPECT_EQ(pill.window(), window);

    // The press itself acts; the release does nothing more.
    QTest::mousePress(pill.pillView(), Qt::LeftButton, {}, QPoint(16, 16));
    EXPECT_EQ(first, 1);
    QTest::mouseRelease(pill.pillView(), Qt::LeftButton, {}, QPoint(16, 16));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(pill.pillView()->accessibleName(), QStringLiteral("Talwen"));
}

TEST(FloatingPill, OnlyThePrimaryButtonToggles)
{
    FloatingPillController pill;
    int taps = 0;
    pill.show(nullptr, [&taps] { ++taps; });
    const struct {
        Qt::MouseButton button;
        int taps;
    } rows[] = {
        {Qt::LeftButton, 1}, {Qt::RightButton, 0}, {Qt::MiddleButton, 0}, {Qt::BackButton, 0}, {Qt::ForwardButton, 0},
    };
    for (const auto &row : rows) {
        taps = 0;
        QTest::mousePress(pill.pillView(), row.button, {}, QPoint(16, 16));
        QTest::mouseRelease(pill.pillView(), row.button, {}, QPoint(16, 16));
        // A failure prints the button's numeric value.
        EXPECT_EQ(taps, row.taps) << int(row.button);
    }
}

TEST(FloatingPill, FloatsWithoutFocusAtTheBottomCentre)
{
    FloatingPillController pill;
    pill.show(nullptr, [] {});
    QWidget *window = pill.window();
    EXPECT_EQ(window->windowType(), Qt::Tool);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    // The pill window takes no keyboard focus, on top of its non-activating window flags.
    EXPECT_EQ(window->focusPolicy(), Qt::NoFocus);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window->geometry(), ScreenPlacement::pillFrame(available));

    pill.showModeLabel(QStringLiteral("Direct"));
    QWidget *label = pill.labelWindow();
    ASSERT_NE(label, nullptr);
    // The label window lets input pass through and never takes focus.
    EXPECT_TRUE(label->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(label->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(label->geometry(), ScreenPlacement::modeLabelFrame(window->geometry()));
    EXPECT_EQ(pill.labelText()->text(), QStringLiteral("Direct"));
    EXPECT_EQ(pill.labelText()->textFormat(), Qt::PlainText);

    // A later call reuses the same label in place.
    pill.showModeLabel(QStringLiteral("Translate"));
    EXPECT_EQ(pill.labelWindow(), label);
    EXPECT_EQ(pill.labelText()->text(), QStringLiteral("Translate"));
}

TEST(FloatingPill, LabelBeforeThePillSitsAtTheScreenOrigin)
{
    FloatingPillController pill;
    pill.showModeLabel(QStringLiteral("Polish"));
    ASSERT_NE(pill.labelWindow(), nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // With no pill to anchor to, the 140 × 28 label sits flush with the screen's left and bottom
    // edges; for example, a screen 800 high from y 0 gives y = 799 + 1 − 28 = 772.
    EXPECT_EQ(pill.labelWindow()->geometry(), QRect(screen.left(), screen.bottom() + 1 - 28, 140, 28));
}

} // namespace
