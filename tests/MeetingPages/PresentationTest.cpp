// What the meeting pages show, as tables over the plain functions behind them.
#include "Core/MeetingError.h"
#include "Models/MeetingDocument.h"
#include "Models/MeetingLanguage.h"
#include "Models/MeetingSegment.h"
#include "UI/Meeting/MeetingPresentation.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"
#include "support/ScopedEnv.h"
#include "Platform/PreferredLanguages.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <cmath>
#include <limits>

namespace {

using namespace MeetingPresentation;
using State = MeetingCoordinator::State;
using Reason = MeetingCoordinator::StopReason;

// fmt fills a localised format with its arguments, the same way the page builds its texts.
QString fmt(const char *key, QStringList args)
{
    return fillFormat(L(key), args);
}

TEST(MeetingPresentation, TheGateStandsBeforeHomeAndReviewOnlyForNobodySignedIn)
{
    // Only an absent id or one starting with exactly "anon_" counts as anonymous. An empty id and
    // "Anon_x" do not.
    const struct {
        std::optional<QString> userId;
        bool anonymous;
    } users[] = {
        {std::nullopt, true},
        {QStringLiteral("anon_x"), true},
        {QStringLiteral("anon_"), true},
        {QString(), false},
        {QStringLiteral("u1"), false},
        {QStringLiteral("Anon_x"), false},
    };
    for (const auto &u : users) {
        const std::string name = u.userId ? u.userId->toStdString() : "(absent)";
        EXPECT_EQ(isAnonymous(u.userId), u.anonymous) << name;
        // For signed-in users, idle shows home and ended shows review. Anonymous users see the
        // gate in both states.
        EXPECT_EQ(screenFor(u.userId, State::idle), u.anonymous ? Screen::gate : Screen::home) << name;
        EXPECT_EQ(screenFor(u.userId, State::ended), u.anonymous ? Screen::gate : Screen::review) << name;
        // A running meeting stays reachable (and stoppable) whoever is signed in.
        EXPECT_EQ(screenFor(u.userId, State::active), Screen::running) << name;
        EXPECT_EQ(screenFor(u.userId, State::paused), Screen::running) << name;
    }
}

TEST(MeetingPresentation, TheFirstTargetComesFromTheStoredCodeElseTheFirstPreferredLanguage)
{
    // A non-empty stored code wins unchecked. Otherwise the first preferred language's code is
    // used if the table has it, else "en". The locale is used only when preferred is empty.
    // Example: zh-Hans-CN with locale en_US gives "zh".
    const struct {
        std::optional<QString> stored;
        QStringList preferred;
        QString locale;
        QString expected;
    } cases[] = {
        {std::nullopt, {QStringLiteral("zh-Hans-CN")}, QStringLiteral("en_US"), QStringLiteral("zh")},
        {std::nullopt, {QStringLiteral("ja-JP"), QStringLiteral("zh-Hans")}, {}, QStringLiteral("ja")},
        {std::nullopt, {QStringLiteral("ko-KR")}, {}, QStringLiteral("ko")},
        {std::nullopt, {QStringLiteral("pt-BR")}, {}, QStringLiteral("en")},
        {std::nullopt, {QStringLiteral("de-DE")}, {}, QStringLiteral("en")},
        {std::nullopt, {QStringLiteral("fil-PH")}, {}, QStringLiteral("en")}, // "fi" is no table code
        {std::nullopt, {QStringLiteral("TH")}, {}, QStringLiteral("th")},
        {std::nullopt, {}, QStringLiteral("vi_VN"), QStringLiteral("vi")},
        {std::nullopt, {}, QString(), QStringLiteral("en")},
        {QString(), {QStringLiteral("ja-JP")}, {}, QStringLiteral("ja")}, // empty counts as absent
        {QStringLiteral("fr"), {QStringLiteral("ja-JP")}, {}, QStringLiteral("fr")}, // as stored, unchecked
        {QStringLiteral("ZH"), {}, {}, QStringLiteral("ZH")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(initialTargetLanguage(c.stored, c.preferred, c.locale), c.expected)
            << c.preferred.join(',').toStdString() << " " << c.stored.value_or("-").toStdString();
}

TEST(MeetingPresentation, TheFirstTargetFollowsTheLanguageEnvironment)
{
    const struct {
        const char *language;
        const char *expected;
    } cases[] = {{"ko_KR", "ko"}, {"pt_BR", "en"}, {"fil_PH", "en"}, {"zh_CN:en_US", "zh"}};
    for (const auto &c : cases) {
        // With LANGUAGE set, preferredLanguages() supplies the list. "zh_CN:en_US" gives "zh",
        // showing that the first colon-separated entry decides.
        testing_support::ScopedEnv env("LANGUAGE", c.language);
        EXPECT_EQ(initialTargetLanguage(std::nullopt, preferredLanguages(), QString()), QString::fromLatin1(c.expected))
            << c.language;
    }
}

TEST(MeetingPresentation, TheClockShowsWholeSecondsAndNeverFailsOnAnAbsurdDuration)
{
    const struct {
        double seconds;
        const char *text;
    } cases[] = {
        {0, "0:00"},           {59.9, "0:59"},        {61, "1:01"},         {3599, "59:59"},
        {3600, "1:00:00"},     {3725, "1:02:05"},     {36000, "10:00:00"},  {-5, "0:00"},
        {std::nan(""), "0:00"}, {-std::numeric_limits<double>::infinity(), "0:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(clockText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
    // Saturated, not undefined: the largest 64-bit count of seconds.
    EXPECT_EQ(clockText(1e300), QStringLiteral("2562047788015215:30:07"));
    // Positive infinity saturates exactly like 1e300.
    EXPECT_EQ(clockText(std::numeric_limits<double>::infinity()), clockText(1e300));
}

TEST(MeetingPresentation, HistoryRowsCountMinutesWhereTheReviewSwitchesToHours)
{
    const struct {
        double seconds;
        QString row;
        QString review;
    } cases[] = {
        {59.9, fmt("meeting.duration.s.format", {"59"}), fmt("meeting.duration.s.format", {"59"})},
        {60, fmt("meeting.duration.m_s.format", {"1", "0"}), fmt("meeting.duration.m_s.format", {"1", "0"})},
        {3599, fmt("meeting.duration.m_s.format", {"59", "59"}), fmt("meeting.duration.m_s.format", {"59", "59"})},
        {3600, fmt("meeting.duration.m_s.format", {"60", "0"}), fmt("meeting.duration.h_m.format", {"1", "0"})},
        {7325, fmt("meeting.duration.m_s.format", {"122", "5"}), fmt("meeting.duration.h_m.format", {"2", "2"})},
        {std::nan(""), fmt("meeting.duration.s.format", {"0"}), fmt("meeting.duration.s.format", {"0"})},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(historyDurationText(c.seconds), c.row) << c.seconds;
        EXPECT_EQ(reviewDurationText(c.seconds), c.review) << c.seconds;
    }
    // Absurd values show something and do not crash.
    EXPECT_FALSE(historyDurationText(1e300).isEmpty());
    EXPECT_FALSE(reviewDurationText(std::numeric_limits<double>::infinity()).isEmpty());
}

TEST(MeetingPresentation, TheMeterLightsBarsFromTheLeftAtTheirThresholds)
{
    const struct {
        float level;
        bool active;
        int lit;
    } cases[] = {
        {0.0f, true, 0},   {0.05f, true, 0}, {0.075f, true, 1}, {0.8f, true, 11},
        {0.85f, true, 12}, {1.0f, true, 12}, {0.8f, false, 0},  {1.0f, false, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(barsLit(c.level, c.active), c.lit) << c.level << " active " << c.active;
    // A level exactly at a bar's threshold lights that bar (and none to its right).
    for (int i = 0; i < meterBarCount; ++i) {
        EXPECT_TRUE(barLit(i, barThreshold(i), true)) << i;
        EXPECT_EQ(barsLit(barThreshold(i), true), i + 1) << i;
    }
    // Each threshold is 0.85 × (i + 1) / 12, rounded to four places: 0.0708, 0.1417 … 0.85.
    const double thresholds[] = {0.0708, 0.1417, 0.2125, 0.2833, 0.3542, 0.4250,
                                 0.4958, 0.5667, 0.6375, 0.7083, 0.7792, 0.8500};
    // Heights rise by 1.6 from 19.2 to 27.2 at the two middle bars, then fall back symmetrically.
    const double heights[] = {19.2, 20.8, 22.4, 24.0, 25.6, 27.2, 27.2, 25.6, 24.0, 22.4, 20.8, 19.2};
    for (int i = 0; i < meterBarCount; ++i) {
        EXPECT_NEAR(barThreshold(i), thresholds[i], 0.00005) << i;
        EXPECT_NEAR(barHeight(i), heights[i], 1e-9) << i;
    }
}

TEST(MeetingPresentation, TheSignatureFollowsTheLastTurnsTextAndTranslationInCharacters)
{
    MeetingDocument document(QStringLiteral("en"));
    // An empty document and a null pointer both give an empty signature.
    EXPECT_EQ(lastUpdateSignature(&document), QString());
    EXPECT_EQ(lastUpdateSignature(nullptr), QString());

    auto *first = new MeetingSegment(QStringLiteral("1"), QStringLiteral("en"), QStringLiteral("Hello"), 0, 0, true);
    document.appendSegment(first);
    auto *last = new MeetingSegment(QStringLiteral("2"), QStringLiteral("zh"), QStringLiteral("你好"), 0, 0, false);
    document.appendSegment(last);
    // The signature starts with the last segment's id, in upper case and without braces: 36
    // characters.
    const QString id = last->id().toString(QUuid::WithoutBraces).toUpper();
    ASSERT_EQ(id.size(), 36);
    // "你好" counts 2 characters and the translation 0, so the suffix is "-2-0". A translation
    // "Hello" makes it "-2-5".
    EXPECT_EQ(lastUpdateSignature(&document), id + QStringLiteral("-2-0"));
    last->setTranslatedText(QStringLiteral("Hello"));
    EXPECT_EQ(lastUpdateSignature(&document), id + QStringLiteral("-2-5"));
    // The live partial counts; a family emoji is one character.
    last->setLivePartial(QStringLiteral("👨‍👩‍👧"));
    // The live partial adds its characters to the text count. The family emoji counts once, giving
    // 2 + 1 = 3.
    EXPECT_EQ(lastUpdateSignature(&document), id + QStringLiteral("-3-5"));
    last->setTranslatedText(QString());
    EXPECT_EQ(lastUpdateSignature(&document), id + QStringLiteral("-3-0"));
}

TEST(MeetingPresentation, TheTranslationRowIsTheFirstThatHolds)
{
    using Row = TranslationRow;
    const struct {
        std::optional<QString> translated;
        bool failed;
        QString original;
        // The cases run in order of precedence. Any translation wins, even when failed. An empty
        // translation means same language. Only then does a failure count. With neither, the row
        // shimmers if there is original text, else it shows recognising.
        Row row;
    } cases[] = {
        {QStringLiteral("Hi"), false, QStringLiteral("你好"), Row::translation},
        {QStringLiteral("Hi"), true, QStringLiteral("你好"), Row::translation},
        {QString(), false, QStringLiteral("hi"), Row::sameLanguage},
        {QString(), true, QStringLiteral("hi"), Row::sameLanguage}, // the result wins over the failure
        {std::nullopt, true, QStringLiteral("你好"), Row::failed},
        {std::nullopt, true, QString(), Row::failed},
        {std::nullopt, false, QStringLiteral("你好"), Row::shimmer},
        {std::nullopt, false, QString(), Row::recognizing},
    };
    for (const auto &c : cases)
        EXPECT_EQ(translationRowFor(c.translated, c.failed, c.original), c.row)
            << c.translated.value_or("<nil>").toStdString() << " " << c.failed << " " << c.original.toStdString();
}

TEST(MeetingPresentation, LanguageLabelsAvatarsAndTheControlBarTexts)
{
    // Only an empty code or lowercase "auto" has no label. "AUTO" is looked up like any other
    // code.
    EXPECT_EQ(languageLabel(QString()), std::nullopt);
    EXPECT_EQ(languageLabel(QStringLiteral("auto")), std::nullopt);
    EXPECT_EQ(languageLabel(QStringLiteral("AUTO")), MeetingLanguage::nameFor(QStringLiteral("AUTO")));
    EXPECT_EQ(languageLabel(QStringLiteral("ja")), MeetingLanguage::nameFor(QStringLiteral("ja")));

    const struct {
        QString label;
        QString letter;
    } avatars[] = {
        {QStringLiteral("A"), QStringLiteral("A")},
        {QStringLiteral("Interpreter"), QStringLiteral("I")},
        {QStringLiteral("我"), QStringLiteral("我")},
        {QStringLiteral("👨‍👩‍👧‍👦 family"), QStringLiteral("👨‍👩‍👧‍👦")},
        {QStringLiteral("é"), QStringLiteral("é")}, // e + combining accent
        {QString(), QString()},
    };
    // The avatar is the label's first user-perceived character, so an emoji sequence or an
    // accented letter stays whole. An empty label gives an empty letter.
    for (const auto &a : avatars)
        EXPECT_EQ(avatarLetter(a.label), a.letter) << a.label.toStdString();

    EXPECT_EQ(stateText(State::active).text, L("meeting.controlbar.recording"));
    EXPECT_TRUE(stateText(State::active).highlighted);
    EXPECT_EQ(stateText(State::paused).text, L("meeting.controlbar.paused"));
    EXPECT_FALSE(stateText(State::paused).highlighted);
    // Idle and ended both show a dash in the control bar.
    EXPECT_EQ(stateText(State::idle).text, QStringLiteral("—"));
    EXPECT_EQ(stateText(State::ended).text, QStringLiteral("—"));

    EXPECT_EQ(sourceLanguageText(std::nullopt).text, L("meeting.controlbar.auto"));
    EXPECT_FALSE(sourceLanguageText(QStringLiteral("auto")).highlighted);
    EXPECT_EQ(sourceLanguageText(QStringLiteral("ko")).text, MeetingLanguage::nameFor(QStringLiteral("ko")));
    EXPECT_TRUE(sourceLanguageText(QStringLiteral("ko")).highlighted);

    // The badge prints the full count, with no cap.
    EXPECT_EQ(badgeText(0), QStringLiteral("0"));
    EXPECT_EQ(badgeText(1234), QStringLiteral("1234"));
    EXPECT_EQ(historySubtitle(0), L("meeting.history.empty"));
    EXPECT_EQ(historySubtitle(1), fmt("meeting.history.count.format", {"1"}));
}

TEST(MeetingPresentation, UnicodeDatePatternsBecomeQtPatterns)
{
    // Judged by what the converted pattern prints: Saturday 7 March 2026, 14:05:09.250.
    const QDateTime time(QDate(2026, 3, 7), QTime(14, 5, 9, 250), Qt::UTC);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const struct {
        const char *unicode;
        const char *shown;
    } cases[] = {
        {"yyyy-MM-dd HH:mm", "2026-03-07 14:05"},
        {"y/M/d", "2026/3/7"},
        {"yy", "26"},
        {"MMM d, h:mm a", "Mar 7, 2:05 PM"},
        {"EEEE, MMM d", "Saturday, Mar 7"},
        {"EEE d MMMM", "Sat 7 March"},
        {"HH:mm:ss.SSS", "14:05:09.250"},
        {"h 'o''clock' a", "2 o'clock PM"},
        {"'at' HH", "at 14"},
        {"''", "'"},
        {"d 'de' MMMM", "7 de March"},
        {"G yyyy", " 2026"}, // an era has no Qt field: left out
        {"EEEE, MMM d, yyyy 'at' h:mm a", "Saturday, Mar 7, 2026 at 2:05 PM"},
        {"dd.MM.yyyy, H:mm", "07.03.2026, 14:05"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(english.toString(time, qtDatePattern(QString::fromUtf8(c.unicode))), QString::fromUtf8(c.shown))
            << c.unicode << " -> " << qtDatePattern(QString::fromUtf8(c.unicode)).toStdString();
    // Chinese literal text stays as it is.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // Literal CJK characters pass through unchanged, while EEEE becomes the Chinese weekday name.
    EXPECT_EQ(chinese.toString(time, qtDatePattern(QStringLiteral("yyyy年M月d日 EEEE HH:mm"))),
              QStringLiteral("2026年3月7日 星期六 14:05"));
}

TEST(MeetingPresentation, StopBannersExplainEveryStopButTheUsers)
{
    // No reason and a user stop both give no banner. Every other reason gets a symbol, a tone and
    // texts.
    EXPECT_FALSE(stopBannerFor(std::nullopt));
    EXPECT_FALSE(stopBannerFor(Reason::userStopped()));
    const auto max = stopBannerFor(Reason::maxDurationReached());
    ASSERT_TRUE(max);
    EXPECT_EQ(max->symbol, QStringLiteral("hourglass"));
    EXPECT_EQ(max->tone, StopBanner::Tone::orange);
    EXPECT_EQ(max->title, L("meeting.review.banner.max.title"));
    const auto quota = stopBannerFor(Reason::quotaExhausted());
    ASSERT_TRUE(quota);
    EXPECT_EQ(quota->symbol, QStringLiteral("clock.badge.exclamationmark"));
    EXPECT_EQ(quota->detail, L("meeting.review.banner.quota.detail"));
    const auto network = stopBannerFor(Reason::streamFailure(QStringLiteral("<b>socket</b> closed")));
    ASSERT_TRUE(network);
    EXPECT_EQ(network->tone, StopBanner::Tone::red);
    EXPECT_EQ(network->symbol, QStringLiteral("wifi.exclamationmark"));
    // A stream failure's detail is the carried message itself, markup included.
    EXPECT_EQ(network->detail, QStringLiteral("<b>socket</b> closed")); // as carried, not localised
}

TEST(MeetingPresentation, StartErrorsReadAsTheirUserTexts)
{
    const auto textOf = [](auto error) { return startErrorText(std::make_exception_ptr(error)); };
    EXPECT_EQ(textOf(MeetingError::notReady()), L("meeting.error.notReady"));
    EXPECT_EQ(textOf(MeetingError::loginRequired()), L("meeting.error.loginRequired"));
    EXPECT_EQ(textOf(MeetingError::quotaExhausted()), L("meeting.error.quotaExhausted"));
    EXPECT_EQ(textOf(MeetingError::audioFailed(QStringLiteral("no device"))),
              fmt("meeting.error.audioFailed.format", {"no device"}));
    // An empty what() falls back to the unknown-error text, while a non-empty one is shown as it
    // is. A thrown non-exception value also gives the unknown-error text.
    EXPECT_EQ(textOf(std::runtime_error("")), L("meeting.error.unknown"));
    EXPECT_EQ(textOf(std::runtime_error("Disk full")), QStringLiteral("Disk full"));
    EXPECT_EQ(startErrorText(std::make_exception_ptr(42)), L("meeting.error.unknown"));
}

} // namespace
