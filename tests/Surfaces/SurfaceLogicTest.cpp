// The rules behind the surfaces, checked without any window.
#include "UI/Common/ScreenPlacement.h"
#include "UI/Common/SurfaceStyle.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/MenuBar/CardStyle.h"
#include "UI/MenuBar/MenuBarPresentation.h"
#include "UI/RecordingPanel/AudioBar.h"
#include "UI/RecordingPanel/RecordingOverlayModel.h"
#include "Utilities/L10n.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QUrlQuery>

using namespace RecordingOverlayModel;

namespace {

// Short names for the three modes keep the case tables below readable.
constexpr auto polish = TranscriptionMode::polish;
constexpr auto direct = TranscriptionMode::direct;
constexpr auto translate = TranscriptionMode::translate;
// Black at alpha 30 of 255. It is passed to CardStyle::border as the plain edge colour, and the
// table expects it back, at width 1.5, whenever the card is not the one being emphasised.
const QColor separator(0, 0, 0, 30);

TEST(CardBorderRule, FirstMatchingRowDecides)
{
    struct Case {
        TranscriptionMode card;
        bool selected;
        std::optional<TranscriptionMode> hovering;
        QColor color;
        qreal width;
    };
    const QColor green = SurfaceStyle::talwenGreen();
    // The rows fit one ordered rule: hovering this card gives green at 2; hovering another card
    // gives the separator at 1.5, even when this card is selected; with no hover, a selected card
    // gets its mode colour at 2; anything else gets the separator at 1.5.
    const Case cases[] = {
        {polish, true, std::nullopt, SurfaceStyle::modeColor(polish), 2},
        {polish, true, polish, green, 2},
        {polish, true, direct, separator, 1.5},  // another card is hovered
        {direct, false, direct, green, 2},        // hovered but not selected
        {direct, false, std::nullopt, separator, 1.5},
        {translate, true, std::nullopt, SurfaceStyle::modeColor(translate), 2},
        {translate, false, polish, separator, 1.5},
    };
    for (const Case &c : cases) {
        const CardStyle::Border border = CardStyle::border(c.card, c.selected, c.hovering, separator);
        EXPECT_EQ(border.color, c.color) << int(c.card) << c.selected;
        EXPECT_EQ(border.width, c.width) << int(c.card) << c.selected;
    }
    // Only the hovered card shrinks, to 0.98. Another hovered card or no hover leaves the scale at
    // 1.0, so exact equality on these constants holds.
    EXPECT_EQ(CardStyle::scale(direct, direct), 0.98);
    EXPECT_EQ(CardStyle::scale(polish, direct), 1.0);
    EXPECT_EQ(CardStyle::scale(polish, std::nullopt), 1.0);
}

TEST(CardStyle, LanguageLabelFallsBackToEnglish)
{
    // The label comes from a lookup and is not the code upper-cased: "tl" gives "FIL". Any miss
    // falls back to EN, including an unknown code, an empty string and the upper-case "JA".
    EXPECT_EQ(CardStyle::languageMenuLabel(QStringLiteral("ja")), QStringLiteral("\u2192 JA"));
    EXPECT_EQ(CardStyle::languageMenuLabel(QStringLiteral("tl")), QStringLiteral("\u2192 FIL"));
    EXPECT_EQ(CardStyle::languageMenuLabel(QStringLiteral("xx")), QStringLiteral("\u2192 EN"));
    EXPECT_EQ(CardStyle::languageMenuLabel(QString()), QStringLiteral("\u2192 EN"));
    EXPECT_EQ(CardStyle::languageMenuLabel(QStringLiteral("JA")), QStringLiteral("\u2192 EN")); // codes are exact
}

TEST(CardStyle, OnlyTheUpgradeTextCountsAsExhausted)
{
    // Only the localized quota.upgrade text counts. Remaining-time strings such as "59s" or "3
    // min" do not.
    EXPECT_TRUE(CardStyle::isExhaustedText(L("quota.upgrade")));
    EXPECT_FALSE(CardStyle::isExhaustedText(QStringLiteral("59s")));
    EXPECT_FALSE(CardStyle::isExhaustedText(QStringLiteral("3 min")));
}

TEST(MenuBarPresentation, BadgeOnlyForSignedInPayingPlans)
{
    // A badge exists only when signed in on a paying plan. The free plan, or being signed out even
    // on pro, yields an empty result.
    EXPECT_EQ(MenuBarPresentation::planBadge(true, UserPlan::pro), QStringLiteral("Pro"));
    EXPECT_EQ(MenuBarPresentation::planBadge(true, UserPlan::plus), QStringLiteral("Plus"));
    EXPECT_FALSE(MenuBarPresentation::planBadge(true, UserPlan::free));
    EXPECT_FALSE(MenuBarPresentation::planBadge(false, UserPlan::pro));
}

TEST(MenuBarPresentation, PrivacyPageAndTraySymbols)
{
    // The docs path is joined with one slash whether or not the base ends in one. An empty base
    // gives an empty URL.
    EXPECT_EQ(MenuBarPresentation::privacyPageUrl(QUrl(QStringLiteral("https://talwen.app"))),
              QUrl(QStringLiteral("https://talwen.app/docs/privacy-mode")));
    EXPECT_EQ(MenuBarPresentation::privacyPageUrl(QUrl(QStringLiteral("https://talwen.app/"))),
              QUrl(QStringLiteral("https://talwen.app/docs/privacy-mode")));
    EXPECT_TRUE(MenuBarPresentation::privacyPageUrl(QUrl()).isEmpty());
    // Each transcription mode maps to its own symbol name, which must also be one of the drawings
    // checked in SymbolIcons below.
    EXPECT_EQ(MenuBarPresentation::traySymbol(polish), QStringLiteral("sparkles"));
    EXPECT_EQ(MenuBarPresentation::traySymbol(direct), QStringLiteral("mic.fill"));
    EXPECT_EQ(MenuBarPresentation::traySymbol(translate), QStringLiteral("globe"));
}

TEST(OverlayTopSlot, PriorityTable)
{
    const QString quotaText = QStringLiteral("You've used all your minutes. Upgrade your plan for more.");
    struct Case {
        qint64 reward;
        bool fairUse;
        std::optional<QString> error;
        QString transcript;
        TopSlot expected;
    };
    // The rows fit this priority: a positive reward wins over everything; then a pending fair-use
    // warning; then an error that is an upgrade prompt; then any other present error, even an
    // empty one; then a non-empty transcript; else nothing. A negative reward counts as none.
    const Case cases[] = {
        {0, false, std::nullopt, QString(), TopSlot::nothing},
        {59, true, quotaText, QStringLiteral("hi"), TopSlot::referralToast}, // 59 s still shows, with 0 minutes
        {1, false, std::nullopt, QString(), TopSlot::referralToast},
        {0, true, quotaText, QStringLiteral("hi"), TopSlot::fairUseBanner},
        {0, false, quotaText, QStringLiteral("hi"), TopSlot::upgradeCard},
        {0, false, QStringLiteral("Please upgrade the app"), QStringLiteral("hi"), TopSlot::errorText},
        {0, false, QStringLiteral("Upgraded to Pro!"), QString(), TopSlot::errorText},
        {0, false, QString(), QStringLiteral("hi"), TopSlot::errorText}, // an empty error text is still present
        {0, false, std::nullopt, QStringLiteral("hi"), TopSlot::liveTranscript},
        {-5, false, std::nullopt, QString(), TopSlot::nothing},
    };
    for (const Case &c : cases) {
        Inputs inputs;
        // The reward is in seconds, so 59 still counts as positive even though the toast shows 0
        // whole minutes.
        inputs.inviteRewardJustGranted = c.reward;
        inputs.fairUseWarningPending = c.fairUse;
        inputs.errorMessage = c.error;
        inputs.displayTranscript = c.transcript;
        EXPECT_EQ(topSlot(inputs), c.expected) << c.reward << c.fairUse << c.error.value_or(QStringLiteral("-")).toStdString();
    }
}

TEST(OverlayBottomRow, PolishingFirstThenTheLoneUpgradeCard)
{
    const QString quotaText = QStringLiteral("You've used all your minutes. Upgrade your plan for more.");
    struct Case {
        bool polishing;
        bool recording;
        std::optional<QString> error;
        BottomRow expected;
    };
    // Polishing always shows the polishing line. Otherwise, only a stopped overlay with an
    // upgrade-prompt error hides the bottom row. Recording keeps the waveform under that error,
    // and other errors keep it too.
    const Case cases[] = {
        {false, true, std::nullopt, BottomRow::waveform},
        {false, false, std::nullopt, BottomRow::waveform},
        {false, false, quotaText, BottomRow::nothing},
        {false, true, quotaText, BottomRow::waveform},
        {true, false, quotaText, BottomRow::polishingLine},
        {true, false, QStringLiteral("Network error"), BottomRow::polishingLine},
        {false, false, QStringLiteral("Network error"), BottomRow::waveform},
        {false, false, QStringLiteral("Upgraded to Plus!"), BottomRow::waveform},
    };
    for (const Case &c : cases) {
        Inputs inputs;
        inputs.isPolishing = c.polishing;
        inputs.isRecording = c.recording;
        inputs.errorMessage = c.error;
        EXPECT_EQ(bottomRow(inputs), c.expected) << c.polishing << c.recording;
    }
}

TEST(OverlayUpgradePrompt, CaseSensitiveButNotForConfirmations)
{
    // The match is case-sensitive on "Upgrade", so "NoUpgradesLeft" counts and "please upgrade"
    // does not. No message means no prompt.
    EXPECT_TRUE(isUpgradePrompt(QStringLiteral("You've used all your minutes. Upgrade your plan for more.")));
    EXPECT_TRUE(isUpgradePrompt(QStringLiteral("NoUpgradesLeft")));
    EXPECT_FALSE(isUpgradePrompt(QStringLiteral("please upgrade")));
    EXPECT_FALSE(isUpgradePrompt(std::nullopt));
    // Confirmations beginning with "Upgraded to" also contain "Upgrade", so they must be excluded
    // explicitly.
    EXPECT_FALSE(isUpgradePrompt(QStringLiteral("Upgraded to Pro!")));
    EXPECT_FALSE(isUpgradePrompt(QStringLiteral("Upgraded to Plus!")));
    // Only the confirmation's own beginning is left out.
    EXPECT_TRUE(isUpgradePrompt(QStringLiteral("Not upgraded. Upgraded to nothing; Upgrade now")));
}

TEST(OverlayTranscript, LastFortyCharacters)
{
    const QString forty = QString(40, QLatin1Char('a'));
    // 41 characters lose their first one; exactly 40 or fewer are returned unchanged, and empty
    // stays empty.
    EXPECT_EQ(transcriptTail(QStringLiteral("X") + forty), forty);
    EXPECT_EQ(transcriptTail(forty), forty);
    EXPECT_EQ(transcriptTail(QStringLiteral("short")), QStringLiteral("short"));
    EXPECT_EQ(transcriptTail(QString()), QString());
    // Characters are what the reader sees: an emoji flag or a surrogate pair is one.
    const QString flag = QStringLiteral("\U0001F1EF\U0001F1F5");
    // "X", the flag and 39 b's make 41 visible characters. The flag is two surrogate pairs, four
    // UTF-16 units, yet it counts as one, so only the "X" is cut.
    const QString withEmoji = QStringLiteral("X") + flag + QString(39, QLatin1Char('b'));
    EXPECT_EQ(transcriptTail(withEmoji), flag + QString(39, QLatin1Char('b')));
}

TEST(OverlayReferralToast, WholeMinutesInTheFormat)
{
    // 59 s is 0 whole minutes; the table's format takes the number.
    EXPECT_TRUE(L("referral.toast.granted").contains(QStringLiteral("%d")));
    // Seconds become whole minutes rounded down: 59 gives 0, and 659 gives 10 because 659/60 is
    // 10.98.
    EXPECT_EQ(referralToastText(59), QString(L("referral.toast.granted")).replace(QStringLiteral("%d"), QStringLiteral("0")));
    EXPECT_EQ(referralToastText(659), QString(L("referral.toast.granted")).replace(QStringLiteral("%d"), QStringLiteral("10")));
}

TEST(OverlayPaymentPage, UserIdAndCallbackInOrder)
{
    const QUrl page = paymentPageUrl(QUrl(QStringLiteral("https://pay.example.test")), QStringLiteral("u-1"));
    // The page name is appended to the origin, then userId and callback are added in that order.
    EXPECT_EQ(page.toString(QUrl::FullyEncoded),
              QStringLiteral("https://pay.example.test/pay.html?userId=u-1&callback=talwen://payment-success"));
    // A user id cannot add query items of its own.
    const QUrl odd = paymentPageUrl(QUrl(QStringLiteral("https://pay.example.test")), QStringLiteral("a&plan=pro#x"));
    const QUrlQuery query(odd);
    // The ampersand, equals sign and hash in the id are encoded, so exactly two query items remain
    // and the id decodes back unchanged.
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 2);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("userId"), QUrl::FullyDecoded), QStringLiteral("a&plan=pro#x"));
    // An empty origin gives an empty URL instead of a relative page.
    EXPECT_TRUE(paymentPageUrl(QUrl(), QStringLiteral("u")).isEmpty());
    // The page name is appended to the origin's text as it stands.
    EXPECT_EQ(paymentPageUrl(QUrl(QStringLiteral("http://127.0.0.1:9/base/")), QStringLiteral("u")).path(),
              QStringLiteral("/base//pay.html"));
}

TEST(AudioBarRule, HeightBounds)
{
    // Quiet input: every bar rests at 2 px.
    for (int i = 0; i < 28; ++i) {
        // Level 0.019 is treated as quiet. Every bar returns the resting height, which pixelHeight
        // maps to 2 px whatever the random factor.
        EXPECT_EQ(AudioBar::nextHeight(0.019f, i, 28, 1.4), AudioBar::restingHeight);
        EXPECT_EQ(AudioBar::pixelHeight(AudioBar::nextHeight(0.019f, i, 28, 1.4)), 2.0);
    }
    // Level 0.2: the middle bar 14.4…33.6 px, the first 7.2…16.8 px.
    EXPECT_NEAR(AudioBar::pixelHeight(AudioBar::nextHeight(0.2f, 14, 28, 0.6)), 14.4, 1e-4);
    EXPECT_NEAR(AudioBar::pixelHeight(AudioBar::nextHeight(0.2f, 14, 28, 1.4)), 33.6, 1e-4);
    EXPECT_NEAR(AudioBar::pixelHeight(AudioBar::nextHeight(0.2f, 0, 28, 0.6)), 7.2, 1e-4);
    EXPECT_NEAR(AudioBar::pixelHeight(AudioBar::nextHeight(0.2f, 0, 28, 1.4)), 16.8, 1e-4);
    // Full level: 36…40 px everywhere; the cap of 1 gives 40.
    for (int i = 0; i < 28; ++i) {
        for (double r : {0.6, 1.0, 1.4}) {
            const double px = AudioBar::pixelHeight(AudioBar::nextHeight(1.0f, i, 28, r));
            EXPECT_GE(px, 36.0 - 1e-4);
            EXPECT_LE(px, 40.0);
        }
    }
    // A full-level middle bar at factor 1.4 would exceed the maximum, so it is capped at 1.0,
    // which pixelHeight maps to 40 px.
    EXPECT_EQ(AudioBar::nextHeight(1.0f, 14, 28, 1.4), 1.0);
    // Degenerate inputs stay in bounds.
    EXPECT_EQ(AudioBar::nextHeight(std::numeric_limits<float>::quiet_NaN(), 3, 28, 1.0), AudioBar::restingHeight);
    EXPECT_EQ(AudioBar::nextHeight(0.5f, 0, 0, 1.0), 1.0);
    for (int i = 0; i < 1000; ++i) {
        // The factor is random, so a thousand draws stand in for checking its range of 0.6 to 1.4.
        const double r = AudioBar::randomFactor();
        ASSERT_GE(r, 0.6);
        ASSERT_LE(r, 1.4);
    }
}

TEST(ScreenPlacement, BottomUpPositionsInQtCoordinates)
{
    // A 1280 × 800 screen with a 24 px panel on top and 40 px at the bottom.
    const QRect screen(0, 0, 1280, 800);
    const QRect available(0, 24, 1280, 736);
    const QRect pill = ScreenPlacement::pillFrame(available);
    // The pill is 32 px, centred horizontally, 16 px above the available bottom: x = 640 - 16 =
    // 624, y = 760 - 16 - 32 = 712.
    EXPECT_EQ(pill, QRect(624, 24 + 736 - 16 - 32, 32, 32));
    EXPECT_EQ(pill.bottom() + 1, 760 - 16);
    const QRect label = ScreenPlacement::modeLabelFrame(pill);
    // The 140 × 28 label is centred on the pill's centre, x 640, and sits 8 px above it.
    EXPECT_EQ(label, QRect(640 - 70, pill.top() - 8 - 28, 140, 28));
    EXPECT_EQ(ScreenPlacement::modeLabelInitialFrame(screen), QRect(0, 800 - 28, 140, 28));
    // The panel is centred and 10 px above the available bottom: x = (1280 - 380) / 2 = 450, y =
    // 760 - 10 - 90 = 660.
    EXPECT_EQ(ScreenPlacement::recordingPanelFrame(available, QSize(380, 90)), QRect(450, 760 - 10 - 90, 380, 90));
    // A second screen to the right of the first keeps its own origin.
    EXPECT_EQ(ScreenPlacement::pillFrame(QRect(1280, 0, 1000, 600)), QRect(1280 + 500 - 16, 600 - 48, 32, 32));
}

TEST(SymbolIcons, EveryNamedSymbolHasOurDrawing)
{
    const char *symbols[] = {"mic.fill", "sparkles", "globe", "captions.bubble.fill", "lock.fill", "gear", "waveform",
                             "waveform.badge.minus", "checkmark", "checkmark.circle.fill", "circle",
                             "exclamationmark.triangle.fill", "xmark.circle.fill", "arrow.up.circle.fill", "stop.fill"};
    // For each name, the test checks that it is known, that its resource file exists, and that it
    // renders and tints.
    for (const char *name : symbols) {
        const QString symbol = QString::fromLatin1(name);
        EXPECT_TRUE(SymbolIcon::isKnown(symbol)) << name;
        EXPECT_TRUE(QFile::exists(SymbolIcon::resourcePath(symbol))) << name;
        const QImage image = SymbolIcon::pixmap(symbol, 24, Qt::red).toImage();
        // Every pixel with any alpha must be pure red in red and green, proving the tint replaced
        // the drawing's own colour. More than 20 such pixels rule out a blank image.
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > 0) {
                    ++painted;
                    EXPECT_EQ(c.red(), 255) << name; // tinted throughout
                    EXPECT_EQ(c.green(), 0) << name;
                }
            }
        EXPECT_GT(painted, 20) << name;
        EXPECT_FALSE(SymbolIcon::icon(symbol).isNull()) << name;
    }
}

} // namespace
