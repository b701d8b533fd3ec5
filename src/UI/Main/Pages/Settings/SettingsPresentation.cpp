/*
 * Plain functions that turn provider strings, identities, plan, quota and version into the text,
 * symbols and colours the settings page shows. Provider lookups compare the exact text against
 * four known names. Any other text gets a key symbol, the secondary label colour and a capitalised
 * name. The conflict texts use the AuthProvider enum instead, with a generic label when no
 * provider is given. No state is kept.
 */
#include "UI/Main/Pages/Settings/SettingsPresentation.h"

#include "UI/Common/AccountText.h"
#include "UI/Common/Theme.h"
#include "Utilities/Graphemes.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"

#include <QStringList>

namespace SettingsPresentation {

namespace {
// These are compared exactly and case-sensitively, so an upper-case variant of a name takes the
// fallback branch.
const QString apple = QStringLiteral("apple");
const QString google = QStringLiteral("google");
const QString phone = QStringLiteral("phone");
const QString wechat = QStringLiteral("wechat");
} // namespace

QString iconForProvider(const QString &provider)
{
    if (provider == apple)
        return QStringLiteral("applelogo");
    if (provider == google)
        return QStringLiteral("g.circle.fill");
    if (provider == phone)
        return QStringLiteral("phone.fill");
    if (provider == wechat)
        return QStringLiteral("message.fill");
    return QStringLiteral("key.fill");
}

QColor colorForProvider(const QString &provider)
{
    if (provider == apple)
        return Theme::System::label();
    if (provider == google)
        return QColor::fromRgbF(0.26f, 0.52f, 0.96f);
    if (provider == phone)
        return Theme::System::gray();
    if (provider == wechat)
        return QColor::fromRgbF(0.027f, 0.757f, 0.376f);
    return Theme::System::secondaryLabel();
}

QString displayProvider(const QString &provider)
{
    // The localisation key is built only for the four known names, so an unknown provider never
    // produces a key that was not written.
    if (provider == apple || provider == google || provider == phone || provider == wechat)
        return L(QStringLiteral("settings.provider.") + provider);
    return AccountText::capitalisedProvider(provider);
}

QString signedInProvidersText(const QList<LinkedIdentity> &identities)
{
    if (identities.isEmpty())
        return L("settings.account.signed_in");
    QStringList names;
    for (const LinkedIdentity &identity : identities)
        names << displayProvider(identity.provider);
    // Names are joined with ", " in identity order. Two identities of the same provider show the
    // same name twice.
    return fillFormat(L("settings.account.signed_in_with"), {names.join(QStringLiteral(", "))});
}

QString primaryIdentifierText(const std::optional<QString> &email, const QList<LinkedIdentity> &identities)
{
    return AccountText::primaryIdentifier(email, identities);
}

// Counts graphemes rather than UTF-16 units. Example: an 11-character number keeps its first 3,
// then "****", then dropPrefix(value, 11 − 4 = 7), which is its last 4. Values of 7 or fewer are
// returned unchanged.
QString maskedPhone(const QString &value)
{
    const qsizetype count = Graphemes::count(value);
    if (count <= 7)
        return value;
    return Graphemes::prefix(value, 3) + QStringLiteral("****") + Graphemes::dropPrefix(value, count - 4);
}

std::optional<QString> identityValueText(const LinkedIdentity &identity)
{
    // A phone identity without a display value falls back to its identifier. Other providers
    // return displayValue as it is, and nullopt gives a one-line row.
    if (identity.provider == phone)
        return maskedPhone(identity.displayValue.value_or(identity.identifier));
    return identity.displayValue;
}

PlanBadge planBadge(UserPlan plan)
{
    switch (plan) {
    case UserPlan::plus:
        return PlanBadge{QStringLiteral("star.fill"), QStringLiteral("Plus"), false};
    case UserPlan::pro:
        return PlanBadge{QStringLiteral("star.fill"), QStringLiteral("Pro"), false};
    case UserPlan::free:
        break;
    }
    // Reached for the free plan and for any value outside the switch. It is the only badge with
    // glow set.
    return PlanBadge{QStringLiteral("arrow.up.circle.fill"), L("settings.account.upgrade"), true};
}

bool showsUpgradeCard(UserPlan plan, bool isAuthenticated)
{
    // Signed-out users see the card whatever their plan.
    return plan == UserPlan::free || !isAuthenticated;
}

bool showsUsageRow(const std::optional<UserQuota> &quota)
{
    // Needs both a quota and a truthy quotaBalance.
    return quota && quota->quotaBalance;
}

QString versionText(const QString &version)
{
    return version.isEmpty() ? QStringLiteral("\u2014") : version;
}

bool hasIdentity(const QList<LinkedIdentity> &identities, const QString &provider)
{
    for (const LinkedIdentity &identity : identities)
        if (identity.provider == provider)
            return true;
    return false;
}

namespace {
// Both nullopt and any enum value outside the three cases fall to the same generic label.
QString conflictLabel(std::optional<AuthProvider> provider)
{
    if (!provider)
        return QStringLiteral("凭证");
    switch (*provider) {
    case AuthProvider::apple:
        return QStringLiteral("苹果账号");
    case AuthProvider::google:
        return QStringLiteral("Google 账号");
    case AuthProvider::phone:
        return QStringLiteral("手机号");
    }
    return QStringLiteral("凭证");
}
} // namespace

QString linkConflictTitle(std::optional<AuthProvider> provider)
{
    return conflictLabel(provider) + QStringLiteral("已经注册过 Talwen");
}

QString linkConflictMessage(std::optional<AuthProvider> provider)
{
    const QString label = conflictLabel(provider);
    // The label appears twice in the message.
    return QStringLiteral("该") + label + QStringLiteral("已经注册过 Talwen，您无法 link 已经注册过的") + label + QStringLiteral("。");
}

} // namespace SettingsPresentation
