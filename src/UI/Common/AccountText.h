#pragma once
#include "Models/UserPlan.h"
#include "Network/LinkedIdentity.h"

#include <QList>
#include <QString>

#include <optional>

// The account texts the sidebar, the profile popover and the settings page show. Characters are
// user-perceived characters (grapheme clusters). The English texts here are shown as they are,
// not looked up.
namespace AccountText {

// The first character of the name, upper-cased with full case mapping ("ß" → "SS"); characters
// without case (中, 👍🏽) stay as they are. Empty for an empty name.
QString avatarLetter(const QString &name);

// The e-mail when present and not empty; else the first "phone" identity's displayValue (or its
// identifier), masked as first 3 + "****" + last 4 when 8 characters or longer; else "—".
QString primaryIdentifier(const std::optional<QString> &email, const QList<LinkedIdentity> &identities);

// "Apple", "Google", "Phone", "WeChat" for the known providers (exact match); any other value
// capitalised: first letter of each word upper case, the rest lower case ("github" → "Github").
QString capitalisedProvider(const QString &provider);

// "Signed in with Apple, Phone" in list order, duplicates kept; "Signed in" for none.
QString signedInProvidersText(const QList<LinkedIdentity> &identities);

// "Free", "Plus", "Pro".
QString planName(UserPlan plan);

} // namespace AccountText
