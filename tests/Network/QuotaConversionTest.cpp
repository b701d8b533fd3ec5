/*
 * Checks how quota data from the wire becomes the app's UserQuota model. WireQuotaBalance buckets
 * given in minutes become whole seconds, truncated toward zero and saturated at the 64-bit range.
 * MeResponse parses a profile, reads its plan text leniently and turns bonus minutes into seconds.
 * AuthLoginResponse gives a quota snapshot only when its quota members are present. Each test
 * builds the wire value from JSON through fromJson or by setting fields directly, then compares
 * the converted model field by field.
 */
#include "Network/AuthLoginResponse.h"
#include "Network/MeResponse.h"
#include "Network/WireQuotaBalance.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace {

// These two bounds are the saturated results expected when a product in seconds leaves the int64
// range.
constexpr auto maxInt = std::numeric_limits<std::int64_t>::max();
constexpr auto minInt = std::numeric_limits<std::int64_t>::min();

// Malformed text gives a null QJsonDocument, whose object() is empty, so a typo in a literal shows
// up as missing fields rather than as a crash.
QJsonObject obj(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// Only voice is set, so meeting must stay empty; dereferencing voice relies on toModel keeping a
// bucket that is present.
UserQuota::QuotaBalance::Bucket voiceOf(double used, double limit)
{
    WireQuotaBalance wire;
    wire.voice = WireQuotaBucket{used, limit, QStringLiteral("2026-03")};
    const auto model = wire.toModel();
    EXPECT_FALSE(model.meeting.has_value());
    return *model.voice;
}

// Each row gives minutes in and seconds out: 12.5 min × 60 = 750, 0.999 × 60 = 59.94 truncates to
// 59, and -2.99 × 60 = -179.4 truncates to -179. Any negative or non-finite limit becomes -1:
// -0.0001 × 60 would truncate to 0, yet it yields -1. A NaN used value becomes 0. At the edge,
// 1.5e17 × 60 = 9e18 still fits in int64, while 1.6e17 × 60 = 9.6e18 saturates.
TEST(WireQuotaBalanceTest, MinutesBecomeTruncatedSeconds)
{
    struct Row {
        double used, limit;
        std::int64_t usedSeconds, limitSeconds;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {12.5, 0.01, 750, 0},
        {0, 0.999, 0, 59},
        {1, -3, 60, -1},
        {-0.5, -0.0001, -30, -1},
        {-2.99, 10, -179, 600},
        // Beyond 64 bits and not finite: saturate, never undefined behaviour; a limit that is not
        // finite counts as unlimited.
        {1e300, 1e300, maxInt, maxInt},
        {-1e300, 1.5e17, minInt, 9000000000000000000},
        {1.6e17, 1.6e17, maxInt, maxInt},
        {inf, inf, maxInt, -1},
        {-inf, -inf, minInt, -1},
        {nan, nan, 0, -1},
    };
    for (const Row &row : rows) {
        const auto bucket = voiceOf(row.used, row.limit);
        EXPECT_EQ(bucket.usedSeconds, row.usedSeconds) << row.used;
        EXPECT_EQ(bucket.limitSeconds, row.limitSeconds) << row.limit;
        EXPECT_EQ(bucket.monthKey, QStringLiteral("2026-03"));
    }
    // A default balance has no voice bucket, and none is invented.
    EXPECT_FALSE(WireQuotaBalance{}.toModel().voice.has_value());
}

// The balance's usedSeconds 2 and limitSeconds 10 come out as 120 and 600, so these values are
// multiplied by 60 despite their key names. Bonus voice 5 gives 300 and invite reward 7 gives 420.
// The live_conversation mode is not among the three ModeSeconds members. Plan text "BASIC" maps to
// plus.
TEST(MeResponseTest, ProfileBecomesARegisteredSnapshotInSeconds)
{
    const MeResponse me = MeResponse::fromJson(obj(R"({"userId":"u","plan":"BASIC","monthlySeconds":60.5,
        "modeSeconds":{"direct":1,"translate":2,"polish":3,"live_conversation":9},"remainingSeconds":300,
        "monthKey":"2026-03","totalSeconds":120,"linkedIdentities":[],
        "quotaBalance":{"voice":{"usedSeconds":2,"limitSeconds":10,"monthKey":"2026-03"}},
        "fairUseWarningTriggered":true,"planMigrationFrom":"basic","bonusMinutes":{"voice":5},
        "inviteRewardBonusMinutes":7})"));
    const UserQuota q = me.toUserQuota();
    EXPECT_EQ(q.totalSeconds, std::optional<double>(120));
    EXPECT_EQ(q.monthlySeconds, std::optional<double>(60.5));
    EXPECT_EQ(q.modeSeconds, (std::optional<UserQuota::ModeSeconds>(UserQuota::ModeSeconds{1, 2, 3})));
    EXPECT_EQ(q.paidRemainingSeconds, std::optional<double>(300));
    EXPECT_EQ(q.plan, UserPlan::plus);
    EXPECT_EQ(q.monthKey, QStringLiteral("2026-03"));
    EXPECT_TRUE(q.registered);
    EXPECT_FALSE(q.anonLimit.has_value());
    // ASSERT ends the test here if either optional is empty, before the dereferences below.
    ASSERT_TRUE(q.quotaBalance && q.quotaBalance->voice);
    EXPECT_EQ(q.quotaBalance->voice->usedSeconds, 120);
    EXPECT_EQ(q.quotaBalance->voice->limitSeconds, 600);
    EXPECT_EQ(q.fairUseWarningTriggered, std::optional<bool>(true));
    EXPECT_EQ(q.planMigratedFrom, std::optional<QString>(QStringLiteral("basic")));
    EXPECT_EQ(q.bonusVoiceSeconds, std::optional<std::int64_t>(300));
    EXPECT_FALSE(q.bonusMeetingSeconds.has_value());
    EXPECT_EQ(q.inviteRewardSeconds, std::optional<std::int64_t>(420));
}

// Case is ignored, "basic" reads as plus, and unknown or empty text falls back to free. planFromMe
// and toUserQuota must agree on every row.
TEST(MeResponseTest, PlanTextsAreReadLeniently)
{
    struct Row {
        const char *plan;
        UserPlan expected;
    };
    const Row rows[] = {{"Basic", UserPlan::plus}, {"PRO", UserPlan::pro}, {"Free", UserPlan::free},
                        {"plus", UserPlan::plus}, {"enterprise", UserPlan::free}, {"", UserPlan::free}};
    for (const Row &row : rows) {
        MeResponse me;
        me.plan = QString::fromUtf8(row.plan);
        EXPECT_EQ(me.planFromMe(), row.expected) << row.plan;
        EXPECT_EQ(me.toUserQuota().plan, row.expected) << row.plan;
    }
}

// Here maxInt/2 minutes × 60 overflows upward and minInt/3 × 60 downward, so both clamp to the
// int64 bounds. The second member of the balance is the meeting bucket, whose 1e30 used value also
// saturates.
TEST(MeResponseTest, MinuteProductsSaturateInsteadOfOverflowing)
{
    MeResponse me;
    me.bonusMinutes = WireBonusMinutes{maxInt / 2, minInt / 3};
    me.inviteRewardBonusMinutes = maxInt;
    me.quotaBalance = WireQuotaBalance{std::nullopt, WireQuotaBucket{1e30, -1, QStringLiteral("m")}};
    const UserQuota q = me.toUserQuota();
    EXPECT_EQ(q.bonusVoiceSeconds, std::optional<std::int64_t>(maxInt));
    EXPECT_EQ(q.bonusMeetingSeconds, std::optional<std::int64_t>(minInt));
    EXPECT_EQ(q.inviteRewardSeconds, std::optional<std::int64_t>(maxInt));
    EXPECT_EQ(q.quotaBalance->meeting->usedSeconds, maxInt);
    EXPECT_EQ(q.quotaBalance->meeting->limitSeconds, -1);
}

// The base object holds identity and token members only and leaves its closing brace open. Each
// extra string starts with a comma, and login appends it together with "}".
TEST(AuthLoginResponseTest, SnapshotOnlyWithTheFourQuotaMembers)
{
    const char *base = R"({"userId":"u","linkedIdentities":[],"accessToken":"a","refreshToken":"r",
        "accessExpiresAt":"2026-03-01T08:15:30.250Z","refreshExpiresAt":"2026-04-01T08:15:30.250Z")";
    auto login = [&](const char *extra) {
        return AuthLoginResponse::fromJson(obj((QByteArray(base) + extra + "}").constData()));
    };

    // primaryEmail must not reach the snapshot. The whole-object equality with expected also shows
    // that every member not set below stays empty.
    const auto full = login(R"(,"plan":"Pro","totalSeconds":5,"monthlySeconds":4,"monthKey":"m",
        "modeSeconds":{"direct":1,"translate":2,"polish":3},"remainingSeconds":50,"primaryEmail":"a@b.test")");
    const auto q = full.toUserQuota();
    ASSERT_TRUE(q.has_value());
    UserQuota expected;
    expected.totalSeconds = 5;
    expected.monthlySeconds = 4;
    expected.modeSeconds = UserQuota::ModeSeconds{1, 2, 3};
    expected.paidRemainingSeconds = 50;
    expected.plan = UserPlan::pro;
    expected.monthKey = QStringLiteral("m");
    expected.registered = true;
    EXPECT_EQ(*q, expected);

    // With no plan member, the snapshot still exists and falls back to free.
    EXPECT_EQ(login(R"(,"totalSeconds":5,"monthlySeconds":4,"monthKey":"m","modeSeconds":{"direct":1,"translate":2,"polish":3})")
                  .toUserQuota()
                  ->plan,
              UserPlan::free);
    // Without modeSeconds there is no snapshot.
    EXPECT_FALSE(login(R"(,"plan":"pro","totalSeconds":5,"monthlySeconds":4,"monthKey":"m")").toUserQuota());
    // Without totalSeconds there is no snapshot either.
    EXPECT_FALSE(login(R"(,"plan":"pro","monthlySeconds":4,"monthKey":"m","modeSeconds":{"direct":1,"translate":2,"polish":3})")
                     .toUserQuota());
    EXPECT_FALSE(login("").toUserQuota());
}

} // namespace
