/*
 * Checks AppState against a UserDefaults file in a temporary directory. The tests cover
 * first-launch values, which settings survive a restart, how malformed stored values fall back,
 * when setters store and notify, the anonymous user id, and the texts built from the cached quota.
 * Most tests use WiredAppState, which comes with engines attached. One test uses a bare AppState
 * to show that the meeting and outbound-task engines are only lent by an AppEngines object for as
 * long as it lives. A restart is a UserDefaults and state pair destroyed in an inner scope, then a
 * new pair opened on the same path.
 */
#include "App/AppEngines.h"
#include "App/AppState.h"
#include "support/WiredAppState.h"
#include "Platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Each test gets its own temporary directory, so defaults files never carry over between tests.
class AppStateTest : public ::testing::Test {
protected:
    QString path() const { return dir.path() + QStringLiteral("/defaults.json"); }
    QTemporaryDir dir;
};

// A registered quota of the given plan, with every other field left at its default; tests add the
// seconds they need.
UserQuota registeredQuota(UserPlan plan)
{
    UserQuota q;
    q.plan = plan;
    q.monthKey = QStringLiteral("2026-12");
    q.registered = true;
    return q;
}

TEST_F(AppStateTest, FirstLaunchValues)
{
    UserDefaults defaults(path());
    testing_support::WiredAppState state(defaults);
    EXPECT_TRUE(state.isOnboarding());
    EXPECT_FALSE(state.isRecording());
    EXPECT_EQ(state.currentMode(), TranscriptionMode::polish);
    EXPECT_EQ(state.translateTargetLanguage(), QStringLiteral("en"));
    EXPECT_TRUE(state.soundEnabled());
    EXPECT_TRUE(state.noiseCancellation());
    EXPECT_FALSE(state.userQuota());
    // With no quota set, nothing is written under the cached quota key.
    EXPECT_FALSE(defaults.contains(QStringLiteral("auth.cachedUserQuota")));
    EXPECT_EQ(state.hotkeySpec(), HotkeySpec::defaultRecord());
    EXPECT_EQ(state.modeHotkeySpec(), HotkeySpec::defaultMode());
    EXPECT_EQ(state.userPlan(), UserPlan::free);
    EXPECT_NE(state.meeting(), nullptr);
    EXPECT_NE(state.outboundTasks(), nullptr);
}

// The engines are the root's: the state only points at them, from their hand-over until they go.
TEST_F(AppStateTest, EnginesAreLentToTheStateUntilTheyGo)
{
    UserDefaults defaults(path());
    AppState state(defaults);
    EXPECT_EQ(state.meeting(), nullptr);
    EXPECT_EQ(state.outboundTasks(), nullptr);
    {
        // Building AppEngines hands its engines to the state. Destroying it at the end of this
        // scope must clear the state's pointers, or the state would keep pointing at destroyed
        // objects.
        AppEngines engines(state, defaults);
        EXPECT_EQ(state.meeting(), &engines.meeting());
        EXPECT_EQ(state.outboundTasks(), &engines.outboundTasks());
    }
    EXPECT_EQ(state.meeting(), nullptr);
    EXPECT_EQ(state.outboundTasks(), nullptr);
}

TEST_F(AppStateTest, SettingsPersistAcrossARestart)
{
    HotkeySpec rightOption;
    rightOption.option = HotkeySide::right;
    UserQuota quota = registeredQuota(UserPlan::plus);
    quota.paidRemainingSeconds = 3599;
    {
        UserDefaults defaults(path());
        // Written straight to the defaults before the state is built, so the restarted state must
        // read onboarding as done.
        defaults.setBool(QStringLiteral("hasCompletedOnboarding"), true);
        testing_support::WiredAppState state(defaults);
        state.setTranslateTargetLanguage(QStringLiteral("ja"));
        state.setSoundEnabled(false);
        state.setNoiseCancellation(false);
        state.setHotkeySpec(rightOption);
        state.setUserQuota(quota);
        state.setIsRecording(true); // not persisted
    }
    // A second UserDefaults on the same path reads back the settings the first pair stored.
    UserDefaults defaults(path());
    testing_support::WiredAppState state(defaults);
    EXPECT_FALSE(state.isOnboarding());
    EXPECT_EQ(state.translateTargetLanguage(), QStringLiteral("ja"));
    EXPECT_FALSE(state.soundEnabled());
    EXPECT_FALSE(state.noiseCancellation());
    EXPECT_EQ(state.hotkeySpec(), rightOption);
    EXPECT_EQ(state.userQuota(), quota);
    EXPECT_FALSE(state.isRecording());
}

TEST_F(AppStateTest, BadStoredValuesFallBack)
{
    {
        UserDefaults defaults(path());
        // A quota object holding only a plan fails to load: the state keeps no quota and removes
        // the stored key. Booleans stored as a string or a number are not taken as booleans, so
        // both settings fall back to true.
        defaults.setData(QStringLiteral("auth.cachedUserQuota"), QByteArray("{\"plan\":\"free\"}"));
        defaults.setString(QStringLiteral("soundEnabled"), QStringLiteral("false"));
        defaults.setNumber(QStringLiteral("noiseCancellation"), 0);
    }
    UserDefaults defaults(path());
    testing_support::WiredAppState state(defaults);
    EXPECT_FALSE(state.userQuota());
    EXPECT_FALSE(defaults.contains(QStringLiteral("auth.cachedUserQuota")));
    EXPECT_TRUE(state.soundEnabled());
    EXPECT_TRUE(state.noiseCancellation());
}

TEST_F(AppStateTest, EqualAssignmentsWriteBackWithoutNotifying)
{
    UserDefaults defaults(path());
    testing_support::WiredAppState state(defaults);
    QSignalSpy sound(&state, &AppState::soundEnabledChanged);
    QSignalSpy quota(&state, &AppState::userQuotaChanged);
    QSignalSpy stored(&defaults, &UserDefaults::valueChanged);
    // Setting soundEnabled to its current value of true emits no change signal, but it still
    // stores the value once, so the default becomes explicit in the file.
    state.setSoundEnabled(true);
    EXPECT_EQ(sound.count(), 0);
    EXPECT_EQ(stored.count(), 1);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("soundEnabled")), true);
    state.setUserQuota(std::nullopt); // the quota notifies on every assignment
    EXPECT_EQ(quota.count(), 1);

    // displayTranscript joins the current and partial transcripts with a space, dropping the space
    // when either is empty. Each of the three setter calls below changes it ("" to "Hello" to
    // "Hello world" to "world"), which gives three signals.
    QSignalSpy display(&state, &AppState::displayTranscriptChanged);
    state.setCurrentTranscript(QStringLiteral("Hello"));
    state.setPartialTranscript(QStringLiteral("world"));
    EXPECT_EQ(state.displayTranscript(), QStringLiteral("Hello world"));
    state.setCurrentTranscript(QString());
    EXPECT_EQ(state.displayTranscript(), QStringLiteral("world"));
    EXPECT_EQ(display.count(), 3);
}

// The id is anon_ followed by 64 lowercase hex digits. Given a machine id, the hex is that id's
// SHA-256. Once computed, the id is stored, so later calls return it whatever machine id they
// receive. Without a machine id a random id is made and stored, and the next call returns the same
// one.
TEST_F(AppStateTest, AnonymousUserIdIsStableAndWellFormed)
{
    UserDefaults defaults(path());
    const QRegularExpression shape(QStringLiteral("^anon_[0-9a-f]{64}$"));
    const QString fromMachine = AppState::computeAnonymousUserId(defaults, QStringLiteral("machine"));
    EXPECT_TRUE(shape.match(fromMachine).hasMatch());
    // SHA-256("machine")
    EXPECT_EQ(fromMachine, QStringLiteral("anon_") + QString::fromLatin1(QCryptographicHash::hash("machine", QCryptographicHash::Sha256).toHex()));
    // Stored: the next launch reads it back, whatever the machine says now.
    UserDefaults again(path());
    EXPECT_EQ(AppState::computeAnonymousUserId(again, QStringLiteral("other")), fromMachine);

    // A separate file, so the random path is not cut short by the id already stored above.
    UserDefaults fresh(dir.path() + QStringLiteral("/fresh.json"));
    const QString random = AppState::computeAnonymousUserId(fresh, std::nullopt);
    EXPECT_TRUE(shape.match(random).hasMatch());
    EXPECT_EQ(AppState::computeAnonymousUserId(fresh, std::nullopt), random);
}

// One row: the auth state, plan and quota put into the state, and the shared quota text expected,
// with nullopt for none.
struct QuotaTextCase {
    const char *name;
    bool authenticated;
    UserPlan plan;
    std::optional<UserQuota> quota;
    std::optional<QString> shared;
};

// An unregistered quota with the seconds already used and an optional custom anonymous limit.
UserQuota anonymous(std::optional<double> total, std::optional<double> limit = std::nullopt)
{
    UserQuota q;
    q.monthKey = QStringLiteral("2026-12");
    q.totalSeconds = total;
    q.anonLimit = limit;
    return q;
}

// A registered Plus quota with the given paid remainder.
UserQuota paid(std::optional<double> remaining)
{
    UserQuota q = registeredQuota(UserPlan::plus);
    q.paidRemainingSeconds = remaining;
    return q;
}

// Signed out, the limit is 180 s unless anonLimit sets another, and the text shows what is left.
// 180−150=30 gives "30s left", 180−120=60 gives "1 min left", and 180 or more used gives "Sign in
// for more". 179.5 used leaves 0.5 s, shown as "0s left", so seconds are floored, and 3599 s shows
// as 59 min. Huge limits and remainders all show the same fixed minute count instead of
// overflowing. Signed in with no paid remainder, there is no text.
TEST_F(AppStateTest, SharedQuotaText)
{
    const QuotaTextCase cases[] = {
        {"signed out, no quota", false, UserPlan::free, std::nullopt, QStringLiteral("3 min left")},
        {"signed in paid, no quota", true, UserPlan::plus, std::nullopt, std::nullopt},
        {"signed in free registered", true, UserPlan::free, registeredQuota(UserPlan::free), std::nullopt},
        {"anon 150", false, UserPlan::free, anonymous(150), QStringLiteral("30s left")},
        {"anon 120", false, UserPlan::free, anonymous(120), QStringLiteral("1 min left")},
        {"anon 180", false, UserPlan::free, anonymous(180), QStringLiteral("Sign in for more")},
        {"anon 250", false, UserPlan::free, anonymous(250), QStringLiteral("Sign in for more")},
        {"anon 179.5", false, UserPlan::free, anonymous(179.5), QStringLiteral("0s left")},
        {"anon nothing used", false, UserPlan::free, anonymous(std::nullopt), QStringLiteral("3 min left")},
        {"anon limit 600", false, UserPlan::free, anonymous(0, 600), QStringLiteral("10 min left")},
        {"anon huge limit", false, UserPlan::free, anonymous(0, 1e300), QStringLiteral("153722867280912930 min left")},
        {"paid 3599", true, UserPlan::plus, paid(3599), QStringLiteral("59 min left")},
        {"paid absent", true, UserPlan::pro, paid(std::nullopt), std::nullopt},
        {"paid huge", true, UserPlan::pro, paid(1.7976931348623157e308), QStringLiteral("153722867280912930 min left")},
    };
    for (const auto &c : cases) {
        // One defaults file per row, named after the row, so no row sees another row's stored
        // values.
        UserDefaults defaults(dir.path() + QStringLiteral("/") + QString::fromLatin1(c.name) + QStringLiteral(".json"));
        testing_support::WiredAppState state(defaults);
        state.setIsAuthenticated(c.authenticated);
        state.setUserPlan(c.plan);
        state.setUserQuota(c.quota);
        EXPECT_EQ(state.sharedQuotaText(), c.shared) << c.name;
    }
}

TEST_F(AppStateTest, PerModeRemainingText)
{
    UserDefaults defaults(path());
    testing_support::WiredAppState state(defaults);
    UserQuota q = registeredQuota(UserPlan::free);
    // Read as seconds used against per-mode limits of 3600, 300 and 600. Direct has 45.9 s left,
    // shown floored as 45s; translate has 125 s left, shown as 2 min; polish has nothing left,
    // shown as Upgrade.
    q.modeSeconds = UserQuota::ModeSeconds{/*direct*/ 3600 - 45.9, /*translate*/ 300 - 125, /*polish*/ 600};
    state.setUserQuota(q);
    EXPECT_FALSE(state.perModeRemainingText(TranscriptionMode::direct)); // signed out
    state.setIsAuthenticated(true);
    EXPECT_EQ(state.perModeRemainingText(TranscriptionMode::polish), QStringLiteral("Upgrade"));
    EXPECT_EQ(state.perModeRemainingText(TranscriptionMode::direct), QStringLiteral("45s"));
    EXPECT_EQ(state.perModeRemainingText(TranscriptionMode::translate), QStringLiteral("2 min"));
    // This registered free quota has per-mode buckets, not one shared pool.
    EXPECT_FALSE(state.isSharedQuota());

    // An unlimited voice bucket must neither crash nor overflow.
    q.quotaBalance = UserQuota::QuotaBalance{UserQuota::QuotaBalance::Bucket{0, -1, QStringLiteral("2026-12")}, std::nullopt};
    // The bucket holding -1 is the unlimited one; the polish text then shows the fixed minute
    // count rather than overflowing.
    state.setUserQuota(q);
    EXPECT_EQ(state.perModeRemainingText(TranscriptionMode::polish), QStringLiteral("153722867280912930 min"));

    state.setUserPlan(UserPlan::pro);
    // On the Pro plan no per-mode text is given at all.
    EXPECT_FALSE(state.perModeRemainingText(TranscriptionMode::polish));
}

} // namespace
