#pragma once
#include "Models/UserPlan.h"
#include "Models/UserQuota.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// What the usage details sheet shows for a plan and a quota: the plan badge, the voice and meeting
// sections with their stat rows, and which buttons the call-to-action row holds. Plain values, so
// that every rule can be checked by a table without a window.
namespace UsageRows {

// The text lookup; the application's own by default, a fixed language in tests.
using Lookup = std::function<QString(const QString &key)>;

struct Stat {
    QString label;
    QString value;
    bool muted = false;
    bool operator==(const Stat &) const = default;
};

struct Section {
    QString iconName;
    QString title;
    // The orange sign: an unlimited voice bucket whose fair use the backend flagged.
    bool fairUseSign = false;
    // No bucket: the section shows its title and the not-loaded text instead of stats.
    bool bucketLoaded = false;
    QList<Stat> stats;
    bool operator==(const Section &) const = default;
};

struct Content {
    QString planBadge;
    // No quota, or no balance in it: the scroll area shows the not-loaded text alone.
    bool loaded = false;
    QString notLoadedText;
    QList<Section> sections; // voice, then meeting, while loaded
    // Every plan but pro is offered the upgrade; pro's top-up button is the filled one.
    bool showsUpgrade = false;
    bool topUpFilled = false;
    QString upgradeTitle;
    QString topUpTitle;
    bool operator==(const Content &) const = default;
};

Content content(UserPlan plan, const std::optional<UserQuota> &quota, const Lookup &lookup = {});

// The badge key of a plan: plus is sold as "basic".
QString planBadgeKey(UserPlan plan);
// Whole minutes of a number of seconds; negative time counts as none.
std::int64_t wholeMinutes(std::int64_t seconds);
// The seconds left of a limit: never below 0, and saturated instead of overflowing.
std::int64_t remainingSeconds(std::int64_t limitSeconds, std::int64_t usedSeconds);
// The minutes format filled with the whole minutes of `seconds`.
QString minutesText(std::int64_t seconds, const Lookup &lookup = {});

} // namespace UsageRows
