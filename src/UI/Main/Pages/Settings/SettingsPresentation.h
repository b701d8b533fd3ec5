#pragma once
#include "Models/UserPlan.h"
#include "Models/UserQuota.h"
#include "Network/AuthProvider.h"
#include "Network/LinkedIdentity.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// What the settings page and its manage-account sheet show, as plain functions.
namespace SettingsPresentation {

// The provider table (exact, case-sensitive match on the provider text).
QString iconForProvider(const QString &provider);
QColor colorForProvider(const QString &provider);
// The localised name of a known provider; any other text capitalised.
QString displayProvider(const QString &provider);

// "Signed in with Apple, Google" in list order, duplicates kept; "Signed in" for none.
QString signedInProvidersText(const QList<LinkedIdentity> &identities);
// The identifier line: the e-mail, else the first phone identity masked, else "—".
QString primaryIdentifierText(const std::optional<QString> &email, const QList<LinkedIdentity> &identities);

// The second line of an identity row, none when the row has one line. A phone value of more than
// seven characters shows as its first 3, "****" and its last 4; other providers show their
// display value only (their identifier never).
std::optional<QString> identityValueText(const LinkedIdentity &identity);
QString maskedPhone(const QString &value);

// The plan badge: its symbol and text ("Plus" and "Pro" as they are, the upgrade label otherwise).
struct PlanBadge {
    QString symbol;
    QString text;
    bool glow = false; // the free plan's upgrade label has a shadow of its own
};
PlanBadge planBadge(UserPlan plan);

// The upgrade card shows for a free plan and for anybody signed out.
bool showsUpgradeCard(UserPlan plan, bool isAuthenticated);
// The usage row needs a quota with a per-bucket balance.
bool showsUsageRow(const std::optional<UserQuota> &quota);

// The version text: the build's version, else an em dash.
QString versionText(const QString &version);

// The sign-in identity a link button stands for is already linked.
bool hasIdentity(const QList<LinkedIdentity> &identities, const QString &provider);

// The conflict alert for an identity registered to another account.
QString linkConflictTitle(std::optional<AuthProvider> provider);
QString linkConflictMessage(std::optional<AuthProvider> provider);
inline const QString linkConflictButton = QStringLiteral("知道了");
inline const QString manageAccountTitle = QStringLiteral("Manage Account");
inline const QString recordingSoundLabel = QStringLiteral("Recording sound");
inline const QString previewHelp = QStringLiteral("Preview start + stop");

} // namespace SettingsPresentation
