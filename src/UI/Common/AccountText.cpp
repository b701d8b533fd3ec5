/*
 * Builds the account texts from plain values with free functions that keep no state, counting
 * characters through Graphemes rather than UTF-16 units, so masking and the avatar letter work on
 * user-perceived characters.
 */
#include "UI/Common/AccountText.h"

#include "Utilities/Graphemes.h"

#include <QStringList>

QString AccountText::avatarLetter(const QString &name)
{
    return Graphemes::prefix(name, 1).toUpper();
}

QString AccountText::primaryIdentifier(const std::optional<QString> &email, const QList<LinkedIdentity> &identities)
{
    if (email && !email->isEmpty())
        return *email;
    // Only the first phone identity counts: other providers are skipped, and the loop returns on
    // the first phone one, whatever its length.
    for (const LinkedIdentity &identity : identities) {
        if (identity.provider != QLatin1String("phone"))
            continue;
        const QString value = identity.displayValue.value_or(identity.identifier);
        const qsizetype length = Graphemes::count(value);
        // Shorter values are shown whole; longer ones keep 3 at the front and 4 at the end, e.g.
        // "+4915112345678" (14) gives "+49" + "****" + the part after the first 10, "5678".
        if (length < 8)
            return value;
        return Graphemes::prefix(value, 3) + QStringLiteral("****") + Graphemes::dropPrefix(value, length - 4);
    }
    return QStringLiteral("\u2014");
}

QString AccountText::capitalisedProvider(const QString &provider)
{
    if (provider == QLatin1String("apple"))
        return QStringLiteral("Apple");
    if (provider == QLatin1String("google"))
        return QStringLiteral("Google");
    if (provider == QLatin1String("phone"))
        return QStringLiteral("Phone");
    if (provider == QLatin1String("wechat"))
        return QStringLiteral("WeChat");
    // A word starts after anything that is not a letter, a digit or a combining mark.
    QString result;
    result.reserve(provider.size());
    bool wordStart = true;
    // Walks code points, not UTF-16 units, so a letter outside the basic plane is classified and
    // case-mapped as one; e.g. "sign-in" gives "Sign-In", the hyphen starting a new word.
    for (const char32_t codePoint : provider.toUcs4()) {
        const QString character = QString::fromUcs4(&codePoint, 1);
        if (QChar::isLetterOrNumber(codePoint) || QChar::isMark(codePoint)) {
            result += wordStart ? character.toUpper() : character.toLower();
            // A combining mark leaves wordStart as it was, so a mark right after a separator does
            // not stop the next letter from being upper-cased.
            wordStart = QChar::isMark(codePoint) ? wordStart : false;
        } else {
            result += character;
            wordStart = true;
        }
    }
    return result;
}

QString AccountText::signedInProvidersText(const QList<LinkedIdentity> &identities)
{
    if (identities.isEmpty())
        return QStringLiteral("Signed in");
    QStringList names;
    for (const LinkedIdentity &identity : identities)
        names << capitalisedProvider(identity.provider);
    return QStringLiteral("Signed in with ") + names.join(QStringLiteral(", "));
}

QString AccountText::planName(UserPlan plan)
{
    switch (plan) {
    case UserPlan::free:
        return QStringLiteral("Free");
    case UserPlan::plus:
        return QStringLiteral("Plus");
    case UserPlan::pro:
        return QStringLiteral("Pro");
    }
    // Reached only for a value outside the three enumerators, such as one cast from an unknown
    // number.
    return QStringLiteral("Free");
}
