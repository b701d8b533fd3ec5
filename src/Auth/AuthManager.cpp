/*
 * Holds the signed-in user's id, email, display name, plan and signed-in flag, restoring them on
 * construction from UserDefaults (id and plan) and the keychain (email, name and phone).
 * adoptFromSession replaces them all from an AuthSession and rewrites the stored copies. signOut
 * clears them, and syncToAppState copies them into an AppState. Each setter emits only on a real
 * change. Email and display-name changes, and edits to the name override in UserDefaults, also
 * emit effectiveDisplayNameChanged.
 */
#include "Auth/AuthManager.h"

#include "App/AppState.h"
#include "Auth/AuthSession.h"
#include "Auth/KeychainHelper.h"
#include "Platform/UserDefaults.h"
#include "Utilities/BuildSettings.h"

#include <QStringDecoder>

namespace {

const QString userIdKey = QStringLiteral("userId");
const QString userPlanKey = QStringLiteral("userPlan");
const QString overrideKey = QStringLiteral("auth.displayNameOverride");
const QString emailItem = QStringLiteral("auth_email");
const QString nameItem = QStringLiteral("auth_name");
const QString phoneItem = QStringLiteral("auth_phone");
const QString oldAccessItem = QStringLiteral("auth_access_token");
const QString oldRefreshItem = QStringLiteral("auth_refresh_token");

std::optional<QString> loadText(const QString &key)
{
    const std::optional<QByteArray> data = KeychainHelper::load(key);
    if (!data)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*data);
    // Strict UTF-8: invalid or cut-off bytes make the item count as missing.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// "13812345678" → "138****5678"; short numbers overlap, as the two pieces are taken apart.
QString maskedPhone(const QString &phone)
{
    return phone.left(3) + QStringLiteral("****") + phone.right(4);
}

} // namespace

AuthManager::AuthManager(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    loadSavedSession();
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == overrideKey)
            Q_EMIT effectiveDisplayNameChanged();
    });
}

void AuthManager::loadSavedSession()
{
    const std::optional<QString> savedId = m_defaults.stringValue(userIdKey);
    // Without a saved user id nothing is restored, whatever the keychain still holds.
    if (!savedId)
        return;
    // Email takes precedence over phone. With an email, the name falls back to the text before the
    // first '@' ('a@b' gives 'a'). With only a phone, the email stays unset and the name is the
    // masked number.
    if (const std::optional<QString> email = loadText(emailItem)) {
        setEmail(email);
        if (const std::optional<QString> name = loadText(nameItem))
            setDisplayName(name);
        else
            setDisplayName(email->section(QLatin1Char('@'), 0, 0));
    } else if (const std::optional<QString> phone = loadText(phoneItem)) {
        setDisplayName(maskedPhone(*phone));
    }
    // The user counts as signed in even when neither email nor phone loads; effectiveDisplayName
    // then falls back to fallbackUserName.
    setUserId(savedId);
    setIsAuthenticated(true);
    if (const std::optional<QString> planText = m_defaults.stringValue(userPlanKey)) {
        // Unknown plan text leaves the current plan unchanged.
        if (const std::optional<UserPlan> plan = UserPlans::fromRawValue(*planText))
            setPlan(*plan);
    }
}

void AuthManager::adoptFromSession(const AuthSession &session)
{
    // The old token items go along with the rest, and the phone is not saved again below.
    for (const QString &item : {emailItem, nameItem, oldAccessItem, oldRefreshItem, phoneItem})
        KeychainHelper::remove(item);

    setEmail(session.primaryEmail());
    setDisplayName(session.displayName());
    setUserId(session.canonicalUserId());
    setPlan(session.plan());
    setIsAuthenticated(session.isSignedIn());

    if (const std::optional<QString> email = session.primaryEmail())
        KeychainHelper::save(emailItem, email->toUtf8());
    if (const std::optional<QString> name = session.displayName())
        KeychainHelper::save(nameItem, name->toUtf8());
    // A session without a canonical id leaves the previously saved id in place.
    if (const std::optional<QString> id = session.canonicalUserId())
        m_defaults.setString(userIdKey, *id);
}

void AuthManager::syncToAppState(AppState &state) const
{
    state.setIsAuthenticated(m_isAuthenticated);
    state.setUserId(m_userId);
    state.setUserName(m_displayName);
    state.setUserEmail(m_email);
    state.setUserPlan(m_plan);
    if (!m_isAuthenticated)
        state.setUserQuota(std::nullopt);
}

void AuthManager::signOut()
{
    for (const QString &item : {emailItem, oldAccessItem, oldRefreshItem, nameItem, phoneItem})
        KeychainHelper::remove(item);
    // The saved plan key stays, but loadSavedSession reads it only when a user id exists, and that
    // id is removed here.
    m_defaults.remove(userIdKey);
    setEmail(std::nullopt);
    setDisplayName(std::nullopt);
    setUserId(std::nullopt);
    setIsAuthenticated(false);
    setPlan(UserPlan::free);
}

QString AuthManager::effectiveDisplayName() const
{
    const std::optional<QString> override = m_defaults.stringValue(overrideKey);
    if (override && !override->isEmpty())
        return *override;
    if (m_displayName && !m_displayName->isEmpty())
        return *m_displayName;
    if (m_email && !m_email->isEmpty()) {
        if (m_email->endsWith(QLatin1Char('@') + BuildSettings::privateRelayDomain()))
            return appleUserName;
        const QStringList pieces = m_email->split(QLatin1Char('@'), Qt::SkipEmptyParts);
        return pieces.isEmpty() ? *m_email : pieces.first();
    }
    return fallbackUserName;
}

void AuthManager::setIsAuthenticated(bool value)
{
    if (m_isAuthenticated == value)
        return;
    m_isAuthenticated = value;
    Q_EMIT isAuthenticatedChanged();
}

void AuthManager::setUserId(const std::optional<QString> &value)
{
    if (m_userId == value)
        return;
    m_userId = value;
    Q_EMIT userIdChanged();
}

void AuthManager::setEmail(const std::optional<QString> &value)
{
    if (m_email == value)
        return;
    m_email = value;
    Q_EMIT emailChanged();
    // The effective name is derived from email and display name, so both of these setters announce
    // it, while the id and plan setters do not.
    Q_EMIT effectiveDisplayNameChanged();
}

void AuthManager::setDisplayName(const std::optional<QString> &value)
{
    if (m_displayName == value)
        return;
    m_displayName = value;
    Q_EMIT displayNameChanged();
    Q_EMIT effectiveDisplayNameChanged();
}

void AuthManager::setPlan(UserPlan value)
{
    if (m_plan == value)
        return;
    m_plan = value;
    Q_EMIT planChanged();
}
