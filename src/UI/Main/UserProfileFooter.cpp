/*
 * Shows the signed-in person, or the signed-out placeholder, together with the plan name. refresh
 * reruns whenever the sign-in state, the plan or the display name changes. A click opens the
 * profile popover through setShowingPopover, the one place that creates or closes it and emits
 * showingPopoverChanged. Both the content's close callback and Popover's hidden callback call it
 * back with false. m_popover is a QPointer, so it becomes null if the popover is deleted
 * elsewhere.
 */
#include "UI/Main/UserProfileFooter.h"

#include "App/AppState.h"
#include "Auth/AuthManager.h"
#include "UI/Common/AccountText.h"
#include "UI/Common/ElidedLabel.h"
#include "UI/Common/LetterAvatar.h"
#include "UI/Common/Popover.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"
#include "UI/Main/UserProfilePopover.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

UserProfileFooter::UserProfileFooter(AppState &appState, AuthManager &authManager, AuthSession &authSession, QWidget *parent)
    : HoverRow(parent)
    , m_appState(appState)
    , m_authManager(authManager)
    , m_authSession(authSession)
    , m_avatar(new LetterAvatar(30, this))
{
    setObjectName(QStringLiteral("userProfileFooter"));
    setOpacities(0, 0.40);
    rowLayout()->setContentsMargins(10, 8, 10, 8);
    rowLayout()->setSpacing(10);
    addWidget(m_avatar);
    auto *texts = new QWidget(this);
    auto *column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    // A long name is cut at its end; the row keeps the sidebar's width.
    m_name = new ElidedLabel(Theme::font(12, QFont::DemiBold), Theme::onSurface(), texts);
    m_name->setObjectName(QStringLiteral("footerName"));
    m_plan = Theme::label(QString(), Theme::font(10), Theme::outline(), texts);
    m_plan->setObjectName(QStringLiteral("footerPlan"));
    column->addWidget(m_name);
    column->addWidget(m_plan);
    addWidget(texts, 1);
    auto *chevron = new QLabel(this);
    chevron->setPixmap(SymbolIcon::pixmap(QStringLiteral("chevron.up"), 9, Theme::outline(), devicePixelRatioF()));
    addWidget(chevron);

    connect(&appState, &AppState::isAuthenticatedChanged, this, &UserProfileFooter::refresh);
    connect(&appState, &AppState::userPlanChanged, this, &UserProfileFooter::refresh);
    connect(&authManager, &AuthManager::effectiveDisplayNameChanged, this, &UserProfileFooter::refresh);
    // A click while the popover is open changes nothing, because setShowingPopover ignores a value
    // it already holds.
    connect(this, &QAbstractButton::clicked, this, [this] { setShowingPopover(true); });
    refresh();
}

UserProfileFooter::~UserProfileFooter()
{
    if (m_popover) {
        // The popover outlives nobody: report nothing back to a footer being destroyed.
        Popover *popover = m_popover;
        // m_popover is nulled first, so nothing reached while the popover is being torn down finds
        // it through this footer.
        m_popover = nullptr;
        popover->clearOnHidden();
        delete popover;
    }
}

void UserProfileFooter::setShowingPopover(bool showing)
{
    // The guard also stops recursion: closing the popover calls back with false, and that call
    // returns here because m_showingPopover is already false.
    if (showing == m_showingPopover)
        return;
    m_showingPopover = showing;
    if (showing) {
        // A new content each time, so it always opens unconfirmed.
        auto *content = new UserProfilePopover(m_appState, m_authManager, m_authSession, [this] { setShowingPopover(false); });
        m_popover = Popover::open(this, content, [this] { setShowingPopover(false); });
    } else if (m_popover) {
        Popover *popover = m_popover;
        // m_popover is cleared before close(), so a callback arriving during the close finds no
        // popover to close a second time.
        m_popover = nullptr;
        popover->close();
    }
    Q_EMIT showingPopoverChanged(showing);
}

UserProfilePopover *UserProfileFooter::popover() const
{
    // Null when no popover is open, or when its content is not a UserProfilePopover.
    return m_popover ? qobject_cast<UserProfilePopover *>(m_popover->content()) : nullptr;
}

QString UserProfileFooter::planLabel() const
{
    // Signed out, the plan of AppState too (Free after a sign-out).
    return AccountText::planName(m_appState.userPlan());
}

void UserProfileFooter::refresh()
{
    if (m_appState.isAuthenticated()) {
        m_avatar->setLetter(AccountText::avatarLetter(m_authManager.effectiveDisplayName()), 12);
        m_avatar->setPerson(m_authManager.effectiveDisplayName());
        m_name->setText(m_authManager.effectiveDisplayName());
    } else {
        m_avatar->setSymbol(QStringLiteral("person.fill"), 12);
        m_avatar->setPerson(L("sidebar.profile.not_signed_in"));
        m_name->setText(L("sidebar.profile.not_signed_in"));
    }
    m_plan->setText(planLabel());
    // The accessible name follows the shown name, so a screen reader announces the placeholder
    // when no one is signed in.
    setAccessibleName(m_name->text());
}
