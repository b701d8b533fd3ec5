/*
 * Checks UserQuota's remaining-time rules and its JSON form. remainingSeconds applies the first
 * rule that fits, in this order: the anonymous allowance, then a voice bucket, then paid seconds
 * for plus and pro, then per-mode free allowances. The result stays between zero and
 * UserQuota::unlimited. toJson and fromJson carry every member through JSON text. The helpers
 * build quotas with only the members each rule reads, and the JSON cases pin which members are
 * required, which may be null, and how whole numbers and non-finite values are written and read.
 */
#include "Models/UserQuota.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace {

using Bucket = UserQuota::QuotaBalance::Bucket;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// The 64-bit extremes test bucket arithmetic that would overflow and integers that must round-trip
// exactly.
constexpr std::int64_t i64max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t i64min = std::numeric_limits<std::int64_t>::min();

// anonLimit is the allowance and totalSeconds the time used; either may be absent.
UserQuota anonymous(std::optional<double> limit, std::optional<double> total)
{
    UserQuota q;
    q.registered = false;
    q.anonLimit = limit;
    q.totalSeconds = total;
    return q;
}

// A registered quota with plan and month key set, as the rules for registered users and fromJson's
// required members expect.
UserQuota registered(UserPlan plan)
{
    UserQuota q;
    q.registered = true;
    q.plan = plan;
    q.monthKey = QStringLiteral("2024-05");
    return q;
}

// The meeting bucket defaults to absent, the case where only the voice bucket decides.
UserQuota withBuckets(UserPlan plan, std::optional<Bucket> voice, std::optional<Bucket> meeting = std::nullopt)
{
    UserQuota q = registered(plan);
    q.quotaBalance = UserQuota::QuotaBalance{voice, meeting};
    return q;
}

UserQuota paid(UserPlan plan, std::optional<double> remaining)
{
    UserQuota q = registered(plan);
    q.paidRemainingSeconds = remaining;
    return q;
}

// Absent mode seconds means nothing has been used.
UserQuota freeUsed(std::optional<UserQuota::ModeSeconds> used)
{
    UserQuota q = registered(UserPlan::free);
    q.modeSeconds = used;
    return q;
}

TEST(UserQuotaRemaining, FollowsTheFirstRuleThatApplies)
{
    struct Case {
        const char *name;
        UserQuota quota;
        double polish, direct, translate;
    };
    const double U = UserQuota::unlimited;
    // With no allowance the anonymous default is 180 s, so 30 used leaves 150 and 200 used clamps
    // to 0; an own allowance of 600 with 450.5 used leaves 149.5. A negative voice bucket limit
    // such as -1 or -7 means unlimited; otherwise the result is limit minus used, as in 600 - 120
    // = 480. Free allowances are 600 polish, 3600 direct and 300 translate. ModeSeconds lists
    // direct, translate, polish, so {10, 20, 650} leaves 3590, 280 and 0.
    const Case cases[] = {
        {"anonymous, nothing known", anonymous({}, {}), 180, 180, 180},
        {"anonymous, over the default allowance", anonymous({}, 200), 0, 0, 0},
        {"anonymous, own allowance", anonymous(600, 450.5), 149.5, 149.5, 149.5},
        {"anonymous, NaN used", anonymous(600, nan), 0, 0, 0},
        {"anonymous, infinite allowance", anonymous(inf, 10), U, U, U},
        {"anonymous, buckets are ignored",
         [] {
             UserQuota q = anonymous({}, 30);
             // Even an unlimited voice bucket is ignored once the quota is anonymous.
             q.quotaBalance = UserQuota::QuotaBalance{Bucket{0, -1, {}}, {}};
             return q;
         }(),
         150, 150, 150},
        {"voice bucket unlimited, free plan", withBuckets(UserPlan::free, Bucket{50, -1, {}}), U, U, U},
        {"voice bucket unlimited, pro plan", withBuckets(UserPlan::pro, Bucket{0, -7, {}}), U, U, U},
        {"voice bucket over the limit", withBuckets(UserPlan::plus, Bucket{700, 600, {}}), 0, 0, 0},
        {"voice bucket partly used", withBuckets(UserPlan::free, Bucket{120, 600, {}}), 480, 480, 480},
        {"voice bucket, negative use overflowing", withBuckets(UserPlan::plus, Bucket{i64min, i64max, {}}),
         double(i64max), double(i64max), double(i64max)},
        {"voice bucket, meeting bucket irrelevant",
         withBuckets(UserPlan::free, Bucket{0, 60, {}}, Bucket{0, -1, {}}), 60, 60, 60},
        {"meeting bucket only, plus without paid seconds", withBuckets(UserPlan::plus, {}, Bucket{0, 60, {}}), 0, 0, 0},
        {"paid plan, remaining", paid(UserPlan::plus, 1234.5), 1234.5, 1234.5, 1234.5},
        {"paid plan, absent", paid(UserPlan::pro, {}), 0, 0, 0},
        {"paid plan, negative", paid(UserPlan::pro, -5), 0, 0, 0},
        {"paid plan, NaN", paid(UserPlan::plus, nan), 0, 0, 0},
        {"paid plan, infinite", paid(UserPlan::plus, inf), U, U, U},
        {"free, no mode seconds", freeUsed({}), 600, 3600, 300},
        {"free, polish overused", freeUsed(UserQuota::ModeSeconds{10, 20, 650}), 0, 3590, 280},
        {"free, NaN and negative infinity", freeUsed(UserQuota::ModeSeconds{-inf, nan, 0}), 600, U, 0},
        {"free, paid seconds ignored",
         [] {
             UserQuota q = freeUsed({});
             // Paid seconds count only for plus and pro; on the free plan the mode allowances stay
             // in charge.
             q.paidRemainingSeconds = 99999;
             return q;
         }(),
         600, 3600, 300},
    };
    // The overflowing bucket case expects double(i64max), as if i64max minus i64min stopped at the
    // largest 64-bit value. In the {-inf, NaN, 0} free case, direct used at -inf gives unlimited,
    // translate NaN gives 0, and polish 0 leaves the full 600.
    for (const Case &c : cases) {
        // SCOPED_TRACE names the case in any failure of the three checks.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.quota.remainingSeconds(TranscriptionMode::polish), c.polish);
        EXPECT_EQ(c.quota.remainingSeconds(TranscriptionMode::direct), c.direct);
        EXPECT_EQ(c.quota.remainingSeconds(TranscriptionMode::translate), c.translate);
    }
    // unlimited is the largest finite double, which JSON can hold while infinity has no JSON form.
    EXPECT_EQ(UserQuota::unlimited, 1.7976931348623157e308);
    // A meeting bucket alone leaves the paid seconds in charge.
    UserQuota meetingOnly = withBuckets(UserPlan::plus, {}, Bucket{0, 60, {}});
    // With only a meeting bucket, the plus plan falls through to paid seconds, giving 900 here
    // where the case without them gave 0.
    meetingOnly.paidRemainingSeconds = 900;
    EXPECT_EQ(meetingOnly.remainingSeconds(TranscriptionMode::direct), 900);
}

// Every member is set to a non-default value, including buckets at the 64-bit extremes with their
// own month keys, so the round trip checks each member.
UserQuota fullSnapshot()
{
    UserQuota q;
    q.totalSeconds = 1234.25;
    q.monthlySeconds = 99.5;
    q.modeSeconds = UserQuota::ModeSeconds{1.5, 2.25, 3};
    q.paidRemainingSeconds = 4500;
    q.plan = UserPlan::pro;
    q.monthKey = QStringLiteral("2024-05");
    q.registered = true;
    q.anonLimit = 180;
    q.quotaBalance = UserQuota::QuotaBalance{Bucket{120, -1, QStringLiteral("2024-05")},
                                             Bucket{i64max, i64min, QStringLiteral("m")}};
    q.fairUseWarningTriggered = false;
    q.planMigratedFrom = QStringLiteral("basic");
    q.bonusVoiceSeconds = 300;
    q.bonusMeetingSeconds = 0;
    q.inviteRewardSeconds = 9007199254740993; // not representable as a double
    return q;
}

// The quota goes through compact text rather than the QJsonObject alone, so number handling in the
// JSON writer and parser is part of the round trip.
std::optional<UserQuota> throughText(const UserQuota &quota)
{
    const QByteArray text = QJsonDocument(quota.toJson()).toJson(QJsonDocument::Compact);
    return UserQuota::fromJson(QJsonDocument::fromJson(text).object());
}

TEST(UserQuotaJson, RoundTripsMemberByMember)
{
    UserQuota minimal;
    minimal.monthKey = QStringLiteral("k");
    UserQuota voiceOnly = registered(UserPlan::plus);
    voiceOnly.quotaBalance = UserQuota::QuotaBalance{Bucket{1, 2, QStringLiteral("x")}, {}};
    // The minimal quota leaves plan and registered at their defaults; since fromJson requires
    // them, its round trip shows toJson writes them anyway.
    for (const UserQuota &quota : {fullSnapshot(), minimal, voiceOnly}) {
        const auto back = throughText(quota);
        ASSERT_TRUE(back.has_value());
        // Equality after the trip shows inviteRewardSeconds keeps all 64 bits, which a double
        // could not hold.
        EXPECT_EQ(*back, quota);
    }
}

TEST(UserQuotaJson, WritesRawPlanAndLeavesAbsentMembersOut)
{
    UserQuota q = registered(UserPlan::plus);
    q.quotaBalance = UserQuota::QuotaBalance{{}, Bucket{1, 2, QStringLiteral("x")}};
    const QJsonObject json = q.toJson();
    // Absent optional members are left out rather than written as null, so only these four remain,
    // and the plan goes out as its raw lower-case text.
    EXPECT_EQ(json.keys(), (QStringList{QStringLiteral("monthKey"), QStringLiteral("plan"),
                                        QStringLiteral("quotaBalance"), QStringLiteral("registered")}));
    EXPECT_EQ(json.value(QStringLiteral("plan")).toString(), QStringLiteral("plus"));
    // An absent voice bucket is left out of quotaBalance too.
    EXPECT_EQ(json.value(QStringLiteral("quotaBalance")).toObject().keys(), QStringList{QStringLiteral("meeting")});

    // A fully set snapshot writes all fourteen members.
    const QJsonObject full = fullSnapshot().toJson();
    for (const QString &key : {QStringLiteral("totalSeconds"), QStringLiteral("monthlySeconds"),
                               QStringLiteral("modeSeconds"), QStringLiteral("paidRemainingSeconds"),
                               QStringLiteral("plan"), QStringLiteral("monthKey"), QStringLiteral("registered"),
                               QStringLiteral("anonLimit"), QStringLiteral("quotaBalance"),
                               QStringLiteral("fairUseWarningTriggered"), QStringLiteral("planMigratedFrom"),
                               QStringLiteral("bonusVoiceSeconds"), QStringLiteral("bonusMeetingSeconds"),
                               QStringLiteral("inviteRewardSeconds")})
        EXPECT_TRUE(full.contains(key)) << key.toStdString();
}

TEST(UserQuotaJson, NonFiniteNumbersAreNeverWrittenAsNull)
{
    UserQuota q = registered(UserPlan::free);
    // Infinity and NaN have no JSON form; the read-back shows infinity stored as unlimited,
    // negative infinity as the lowest double and NaN as zero.
    q.totalSeconds = inf;
    q.modeSeconds = UserQuota::ModeSeconds{nan, -inf, 1};
    const QByteArray text = QJsonDocument(q.toJson()).toJson(QJsonDocument::Compact);
    EXPECT_FALSE(text.contains("null")) << text.toStdString();
    const auto back = UserQuota::fromJson(QJsonDocument::fromJson(text).object());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->totalSeconds, UserQuota::unlimited);
    EXPECT_EQ(back->modeSeconds, (UserQuota::ModeSeconds{0, std::numeric_limits<double>::lowest(), 1}));
}

QJsonObject parse(const char *text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    // A malformed test text fails here, so a case rejected below is known to be rejected by
    // fromJson and not by the parser.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.object();
}

TEST(UserQuotaJson, DecodesByTheCacheRules)
{
    struct Case {
        const char *json;
        bool decodes;
    };
    // plan, monthKey and registered are required with exact types. Other members may be missing or
    // null but otherwise must have their type. Integer members accept 300.0 and 1e3 as whole, and
    // reject 0.5 and 1e19, the latter being too large for 64 bits.
    const Case cases[] = {
        {R"({"plan":"free","monthKey":"m","registered":true})", true},
        {R"({"plan":"free","monthKey":"m"})", false},
        {R"({"monthKey":"m","registered":true})", false},
        {R"({"plan":"free","registered":true})", false},
        {R"({"plan":null,"monthKey":"m","registered":true})", false},
        {R"({"plan":3,"monthKey":"m","registered":true})", false},
        {R"({"plan":"free","monthKey":"m","registered":"true"})", false},
        {R"({"plan":"free","monthKey":"m","registered":1})", false},
        // Unknown plan texts and unlisted members are no reason to drop the snapshot.
        {R"({"plan":"Enterprise","monthKey":"m","registered":true,"somethingNew":[1,2]})", true},
        // Optional members may be null.
        {R"({"plan":"free","monthKey":"m","registered":true,"totalSeconds":null,"quotaBalance":null,"bonusVoiceSeconds":null})",
         true},
        {R"({"plan":"free","monthKey":"m","registered":true,"totalSeconds":"12"})", false},
        {R"({"plan":"free","monthKey":"m","registered":true,"fairUseWarningTriggered":"yes"})", false},
        {R"({"plan":"free","monthKey":"m","registered":true,"planMigratedFrom":7})", false},
        {R"({"plan":"free","monthKey":"m","registered":true,"modeSeconds":[]})", false},
        // Integers must be whole and fit 64 bits.
        {R"({"plan":"free","monthKey":"m","registered":true,"bonusVoiceSeconds":300})", true},
        {R"({"plan":"free","monthKey":"m","registered":true,"bonusVoiceSeconds":300.0})", true},
        {R"({"plan":"free","monthKey":"m","registered":true,"bonusVoiceSeconds":1e3})", true},
        {R"({"plan":"free","monthKey":"m","registered":true,"bonusMeetingSeconds":0.5})", false},
        {R"({"plan":"free","monthKey":"m","registered":true,"inviteRewardSeconds":1e19})", false},
        {R"({"plan":"free","monthKey":"m","registered":true,"inviteRewardSeconds":"60"})", false},
        // Inside modeSeconds and a bucket, every member is required.
        {R"({"plan":"free","monthKey":"m","registered":true,"modeSeconds":{"direct":1,"translate":2,"polish":3}})",
         true},
        {R"({"plan":"free","monthKey":"m","registered":true,"modeSeconds":{"direct":1,"translate":2}})", false},
        {R"({"plan":"free","monthKey":"m","registered":true,"quotaBalance":{}})", true},
        {R"({"plan":"free","monthKey":"m","registered":true,"quotaBalance":{"voice":{"usedSeconds":1,"limitSeconds":-1,"monthKey":"m"}}})",
         true},
        {R"({"plan":"free","monthKey":"m","registered":true,"quotaBalance":{"voice":{"usedSeconds":1,"limitSeconds":-1}}})",
         false},
        {R"({"plan":"free","monthKey":"m","registered":true,"quotaBalance":{"meeting":{"usedSeconds":1.5,"limitSeconds":60,"monthKey":"m"}}})",
         false},
        {R"({"plan":"free","monthKey":"m","registered":true,"quotaBalance":{"voice":"none"}})", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UserQuota::fromJson(parse(c.json)).has_value(), c.decodes) << c.json;
}

TEST(UserQuotaJson, ReadsThePlanLeniently)
{
    // Basic reads as plus through the lenient plan reading, and a false registered member is
    // accepted as a boolean.
    const auto q = UserQuota::fromJson(parse(R"({"plan":"Basic","monthKey":"m","registered":false,"x":1})"));
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->plan, UserPlan::plus);
    EXPECT_FALSE(q->registered);
    EXPECT_FALSE(q->totalSeconds.has_value());
    EXPECT_FALSE(q->quotaBalance.has_value());

    // The largest 64-bit integer in the text reads back exactly, with no loss through double.
    const auto big = UserQuota::fromJson(
        parse(R"({"plan":"pro","monthKey":"m","registered":true,"bonusVoiceSeconds":9223372036854775807})"));
    ASSERT_TRUE(big.has_value());
    EXPECT_EQ(big->bonusVoiceSeconds, i64max);
}

} // namespace
