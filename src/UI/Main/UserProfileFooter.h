#pragma once
#include "UI/Common/ElidedLabel.h"
#include "UI/Common/HoverRow.h"

#include <QPointer>

class AppState;
class AuthManager;
class AuthSession;
class LetterAvatar;
class Popover;
class QLabel;
class UserProfilePopover;

// The sidebar's bottom row: avatar, name and plan. Clicking it opens the profile popover;
// `showingPopover` is true exactly while the popover is open, whatever closed it.
class UserProfileFooter final : public HoverRow {
    Q_OBJECT
public:
    UserProfileFooter(AppState &appState, AuthManager &authManager, AuthSession &authSession, QWidget *parent = nullptr);
    ~UserProfileFooter() override;

    bool showingPopover() const { return m_showingPopover; }
    void setShowingPopover(bool showing);

    LetterAvatar *avatar() const { return m_avatar; }
    QString planLabel() const;
    ElidedLabel *nameLabel() const { return m_name; }
    // The open popover's content, or nullptr.
    UserProfilePopover *popover() const;

Q_SIGNALS:
    void showingPopoverChanged(bool showing);

private:
    void refresh();

    AppState &m_appState;
    AuthManager &m_authManager;
    AuthSession &m_authSession;
    bool m_showingPopover = false;
    QPointer<Popover> m_popover;
    LetterAvatar *m_avatar;
    ElidedLabel *m_name;
    QLabel *m_plan;
};
