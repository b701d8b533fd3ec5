#pragma once
#include <QWidget>

class AppState;
class AuthManager;
class AuthSession;
class HoverRow;
class KitButton;
class LetterAvatar;
class QAbstractButton;
class QLabel;

// The settings page's account card content: who is signed in (avatar, name with its edit
// button, identifier, sign-in methods, plan badge), the usage and manage-account rows, or the
// sign-in prompt while nobody is signed in. It follows the account objects as they change and
// reports its clicks; it changes nothing itself.
class AccountCard final : public QWidget {
    Q_OBJECT
public:
    AccountCard(AppState &appState, AuthManager &authManager, AuthSession &authSession, QWidget *parent = nullptr);

    QWidget *signedInContent() const { return m_signedIn; }
    QWidget *signedOutContent() const { return m_signedOut; }
    LetterAvatar *avatar() const { return m_avatar; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *identifierLabel() const { return m_identifier; }
    QLabel *providersLabel() const { return m_providers; }
    QAbstractButton *editNameButton() const;
    QAbstractButton *planButton() const;
    QAbstractButton *usageRow() const;
    QAbstractButton *manageRow() const;
    QAbstractButton *signInButton() const;

    void refresh();

Q_SIGNALS:
    void editNameClicked();
    void planClicked();
    void usageClicked();
    void manageClicked();
    void signInClicked();

private:
    QWidget *buildSignedIn();
    QWidget *buildSignedOut();
    HoverRow *buildEntryRow(const QString &symbol, const QString &title);

    AppState &m_appState;
    AuthManager &m_authManager;
    AuthSession &m_authSession;
    QWidget *m_signedIn = nullptr;
    QWidget *m_signedOut = nullptr;
    LetterAvatar *m_avatar = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_identifier = nullptr;
    QLabel *m_providers = nullptr;
    KitButton *m_edit = nullptr;
    KitButton *m_plan = nullptr;
    QWidget *m_usageDivider = nullptr;
    HoverRow *m_usage = nullptr;
    QWidget *m_manageDivider = nullptr;
    HoverRow *m_manage = nullptr;
    KitButton *m_signIn = nullptr;
};
