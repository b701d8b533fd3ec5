#pragma once
#include "Models/UserPlan.h"

#include <QObject>
#include <QString>

#include <optional>

class AppState;
class AuthSession;
class UserDefaults;

// The short summary of who is signed in that the interface shows, remembered across launches
// (user defaults and keychain) and restored at creation. It holds no token and never talks to the
// network; it follows the account session only when adoptFromSession is called.
class AuthManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
    Q_PROPERTY(QString effectiveDisplayName READ effectiveDisplayName NOTIFY effectiveDisplayNameChanged)

public:
    // Restores the summary from `defaults` and the keychain.
    explicit AuthManager(UserDefaults &defaults, QObject *parent = nullptr);

    bool isAuthenticated() const { return m_isAuthenticated; }
    std::optional<QString> userId() const { return m_userId; }
    std::optional<QString> email() const { return m_email; }
    std::optional<QString> displayName() const { return m_displayName; }
    UserPlan plan() const { return m_plan; }

    void adoptFromSession(const AuthSession &session);
    void syncToAppState(AppState &state) const;
    void signOut();

    // The name to show; never empty.
    QString effectiveDisplayName() const;

    static inline const QString appleUserName = QStringLiteral("Apple 用户");
    static inline const QString fallbackUserName = QStringLiteral("Talwen 用户");

Q_SIGNALS:
    void isAuthenticatedChanged();
    void userIdChanged();
    void emailChanged();
    void displayNameChanged();
    void planChanged();
    // Emitted whenever one of its inputs (name, e-mail, name override) changes.
    void effectiveDisplayNameChanged();

private:
    void loadSavedSession();
    void setIsAuthenticated(bool value);
    void setUserId(const std::optional<QString> &value);
    void setEmail(const std::optional<QString> &value);
    void setDisplayName(const std::optional<QString> &value);
    void setPlan(UserPlan value);

    UserDefaults &m_defaults;
    bool m_isAuthenticated = false;
    std::optional<QString> m_userId;
    std::optional<QString> m_email;
    std::optional<QString> m_displayName;
    UserPlan m_plan = UserPlan::free;
};
