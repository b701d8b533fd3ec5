// What the usage details sheet shows for a plan and a quota, as a table in English.
#include "UI/Main/Pages/Settings/UsageRows.h"
#include "Utilities/L10n.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace {

using UsageRows::Content;
using UsageRows::Section;
using UsageRows::Stat;

// Looks a key up in the English table. The table is loaded once from the ":/l10n" resource and
// shared by every case.
QString english(const QString &key)
{
    static const L10n table(QStringLiteral(":/l10n"), {QStringLiteral("en")});
    return table.lookup(key);
}

// The stored form of a quota (seconds); "" for no quota at all.
std::optional<UserQuota> quotaFrom(const char *json)
{
    // The empty string stands for no quota at all and gives nullopt without parsing.
    if (!*json)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonObject object = QJsonDocument::fromJson(QByteArray(json), &error).object();
    // A parse or conversion problem fails the case without stopping it. Whatever fromJson gives is
    // still returned.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    const std::optional<UserQuota> quota = UserQuota::fromJson(object);
    EXPECT_TRUE(quota.has_value()) << json;
    return quota;
}

// A section's stats as "label=value" (muted rows marked with "~").
QStringList statsOf(const Section &section)
{
    // Muted rows, such as invite reward or bonus, get a leading "~" so the tables can tell them
    // apart.
    QStringList out;
    for (const Stat &stat : section.stats)
        out << (stat.muted ? QStringLiteral("~") : QString()) + stat.label + QLatin1Char('=') + stat.value;
    return out;
}

// Builds a plus quota JSON whose balance holds the given bucket members, followed by any extra
// top-level fields.
#define QUOTA(balance, extra) \
    "{\"plan\":\"plus\",\"monthKey\":\"2026-03\",\"registered\":true,\"quotaBalance\":{" balance "}" extra "}"
// Builds one bucket. Both numbers are stringized as written, so negative and 64-bit values reach
// the JSON unchanged.
#define BUCKET(used, limit) "{\"usedSeconds\":" #used ",\"limitSeconds\":" #limit ",\"monthKey\":\"2026-03\"}"

struct RowsCase {
    const char *name;
    const char *quota;
    QStringList voice;   // {"<not loaded>"} for a section without its bucket
    QStringList meeting;
    bool fairUseSign = false;
};

TEST(UsageRows, BucketsBecomeWholeMinuteRows)
{
    const QString notLoaded = QStringLiteral("<not loaded>");
    // Worked examples: 3599 s of 3600 gives 59 used minutes, and the remaining 1 s floors to 0
    // minutes. With -300 s used of 600, Used shows 0, yet remaining is 600 + 300 = 900 s, or 15
    // minutes. With 90 s of 600, remaining is 510 s, which floors to 8. A limit of -1 is shown as
    // Unlimited with no Remaining row.
    const RowsCase cases[] = {
        {"a second short of the hour rounds down", QUOTA("\"voice\":" BUCKET(3599, 3600), ""),
         {"Used=59 min", "Total=60 min", "Remaining=0 min"}, {notLoaded}},
        {"used over the limit leaves nothing, never less", QUOTA("\"voice\":" BUCKET(4000, 3600) ",\"meeting\":" BUCKET(7200, 600), ""),
         {"Used=66 min", "Total=60 min", "Remaining=0 min"}, {"Used=120 min", "Total=10 min", "Remaining=0 min"}},
        {"negative used time shows as none", QUOTA("\"voice\":" BUCKET(-300, 600), ""),
         {"Used=0 min", "Total=10 min", "Remaining=15 min"}, {notLoaded}},
        {"unlimited has no remaining row; fair use only signs the voice section",
         QUOTA("\"voice\":" BUCKET(120, -1) ",\"meeting\":" BUCKET(60, -1), ",\"fairUseWarningTriggered\":true"),
         {"Used=2 min", "Total=Unlimited"}, {"Used=1 min", "Total=Unlimited"}, true},
        {"unlimited without the warning has no sign", QUOTA("\"voice\":" BUCKET(0, -1), ",\"fairUseWarningTriggered\":false"),
         {"Used=0 min", "Total=Unlimited"}, {notLoaded}},
        {"invite reward of 0 is no row", QUOTA("\"voice\":" BUCKET(0, 600), ",\"inviteRewardSeconds\":0"),
         {"Used=0 min", "Total=10 min", "Remaining=10 min"}, {notLoaded}},
        {"invite reward of 30 s shows 0 minutes", QUOTA("\"voice\":" BUCKET(0, 600), ",\"inviteRewardSeconds\":30"),
         {"Used=0 min", "Total=10 min", "Remaining=10 min", "~Invite reward=0 min"}, {notLoaded}},
        {"bonus meeting time never expires",
         QUOTA("\"voice\":" BUCKET(0, 600) ",\"meeting\":" BUCKET(0, 1200), ",\"bonusMeetingSeconds\":600,\"inviteRewardSeconds\":600"),
         {"Used=0 min", "Total=10 min", "Remaining=10 min", "~Invite reward=10 min"},
         {"Used=0 min", "Total=20 min", "Remaining=20 min", QStringLiteral("~Bonus=10 min \u00B7 Never expires")}},
        {"no voice bucket, meeting bucket present", QUOTA("\"meeting\":" BUCKET(90, 600), ",\"inviteRewardSeconds\":600"),
         {notLoaded}, {"Used=1 min", "Total=10 min", "Remaining=8 min"}},
        {"a huge limit minus negative used time saturates",
         QUOTA("\"voice\":" BUCKET(-600, 9223372036854775807), ""),
         {"Used=0 min", "Total=153722867280912930 min", "Remaining=153722867280912930 min"}, {notLoaded}},
    };
    for (const RowsCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Both sections always come back, voice first. A missing bucket leaves its section
        // unloaded and empty rather than removing it.
        const Content content = UsageRows::content(UserPlan::plus, quotaFrom(c.quota), english);
        ASSERT_TRUE(content.loaded);
        ASSERT_EQ(content.sections.size(), 2);
        const Section &voice = content.sections[0];
        const Section &meeting = content.sections[1];
        EXPECT_EQ(voice.title, "Voice typing");
        EXPECT_EQ(voice.iconName, "keyboard");
        EXPECT_EQ(meeting.title, "Meetings");
        EXPECT_EQ(meeting.iconName, "captions.bubble");
        for (const auto &[section, expected] : {std::pair{&voice, c.voice}, std::pair{&meeting, c.meeting}}) {
            // A single "<not loaded>" entry means the section must have no bucket and no stats at
            // all.
            if (expected == QStringList{notLoaded}) {
                EXPECT_FALSE(section->bucketLoaded);
                EXPECT_TRUE(section->stats.isEmpty());
            } else {
                EXPECT_TRUE(section->bucketLoaded);
                EXPECT_EQ(statsOf(*section), expected);
            }
        }
        EXPECT_EQ(voice.fairUseSign, c.fairUseSign);
        // The fair-use sign is never set on the meeting section, even when the warning is
        // triggered.
        EXPECT_FALSE(meeting.fairUseSign);
    }
}

TEST(UsageRows, WithoutQuotaOrBalanceOnlyTheNotLoadedText)
{
    const struct {
        const char *name;
        const char *quota;
    } cases[] = {
        {"no quota", ""},
        {"a quota without balance", "{\"plan\":\"free\",\"monthKey\":\"2026-03\",\"registered\":true,\"inviteRewardSeconds\":600}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without a balance the content counts as not loaded, even when other fields such as
        // inviteRewardSeconds are present.
        const Content content = UsageRows::content(UserPlan::free, quotaFrom(c.quota), english);
        EXPECT_FALSE(content.loaded);
        EXPECT_TRUE(content.sections.isEmpty());
        EXPECT_EQ(content.notLoadedText, "Usage not loaded yet");
        // The badge and the buttons do not depend on the quota.
        EXPECT_EQ(content.planBadge, "Free plan");
        EXPECT_TRUE(content.showsUpgrade);
    }
}

TEST(UsageRows, PlanChoosesTheBadgeAndTheButtons)
{
    const struct {
        UserPlan plan;
        const char *badgeKey;
        bool showsUpgrade;
        bool topUpFilled;
    } cases[] = {
        {UserPlan::free, "plan.free", true, false},
        {UserPlan::plus, "plan.basic", true, false},
        {UserPlan::pro, "plan.pro", false, true},
    };
    for (const auto &c : cases) {
        // The plus plan uses the "plan.basic" badge key. Only pro hides the upgrade button and
        // fills the top-up button.
        SCOPED_TRACE(c.badgeKey);
        EXPECT_EQ(UsageRows::planBadgeKey(c.plan), c.badgeKey);
        // No quota is passed, since the badge and the buttons depend only on the plan.
        const Content content = UsageRows::content(c.plan, std::nullopt, english);
        EXPECT_EQ(content.planBadge, english(QString::fromLatin1(c.badgeKey)));
        EXPECT_EQ(content.showsUpgrade, c.showsUpgrade);
        EXPECT_EQ(content.topUpFilled, c.topUpFilled);
        EXPECT_EQ(content.upgradeTitle, "Upgrade");
        EXPECT_EQ(content.topUpTitle, "Buy top-up");
    }
}

TEST(UsageRows, MinuteArithmeticNeverOverflows)
{
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    const struct {
        std::int64_t limit, used, remaining;
    } cases[] = {
        {3600, 3599, 1}, {3600, 4000, 0}, {max, -1, max}, {max, min, max}, {0, max, 0}, {600, -600, 1200},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UsageRows::remainingSeconds(c.limit, c.used), c.remaining) << c.limit << " " << c.used;
    // Whole minutes floor: 119 s is 1 minute. Negative input gives 0, and max gives max / 60.
    EXPECT_EQ(UsageRows::wholeMinutes(119), 1);
    EXPECT_EQ(UsageRows::wholeMinutes(59), 0);
    EXPECT_EQ(UsageRows::wholeMinutes(min), 0);
    EXPECT_EQ(UsageRows::wholeMinutes(max), max / 60);
}

TEST(UsageRows, MinutesFormatIsFilledNotInterpreted)
{
    // A table entry with extra or odd placeholders prints what it can and never crashes.
    const auto lookup = [](const QString &format) {
        // A lookup that returns the given format for the minutes key and echoes every other key
        // back.
        return [format](const QString &key) { return key == "usage.details.minutes_format" ? format : key; };
    };
    EXPECT_EQ(UsageRows::minutesText(600, lookup(QStringLiteral("%d min"))), "10 min");
    // With 600 s, "%@" takes the 10 minutes, "%s" becomes empty, "%n" is kept as written and "%%"
    // becomes a single "%".
    EXPECT_EQ(UsageRows::minutesText(600, lookup(QStringLiteral("%@ / %s / %n%%"))), "10 /  / %n%");
}

} // namespace
