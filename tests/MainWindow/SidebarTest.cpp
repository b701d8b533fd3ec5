// The sidebar's footer and the profile popover: texts, the sign-out confirmation and the sign-out.
#include "MainWindow/WindowRig.h"

#include "UI/Common/LetterAvatar.h"
#include "UI/Main/SidebarView.h"
#include "UI/Main/UserProfileFooter.h"
#include "UI/Main/UserProfilePopover.h"

#include <QLabel>
#include <QPointer>

using namespace window_testing;

namespace {

LinkedIdentity identity(const char *provider, const char *identifier)
{
    LinkedIdentity result;
    result.provider = QString::fromLatin1(provider);
    result.identifier = QString::fromLatin1(identifier);
    return result;
}

QString labelText(QWidget *root, const char *name)
{
    auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

struct SignedInWindow : WindowRig {
    SignedInWindow()
    {
        state().setIsOnboarding(false);
        signIn(QStringLiteral("émile"), QString(), {identity("apple", "a.1"), identity("phone", "+8613812345678")});
        state().setUserPlan(UserPlan::pro);
        build().show();
    }
    UserProfileFooter *footer() { return view->sidebar()->footer(); }
};

TEST(Sidebar, FooterAndPopoverShowTheAccount)
{
    SignedInWindow rig;
    UserProfileFooter *footer = rig.footer();
    EXPECT_EQ(footer->avatar()->letter(), "É");
    EXPECT_EQ(footer->nameLabel()->text(), "émile");
    EXPECT_EQ(footer->planLabel(), "Pro");
    EXPECT_EQ(footer->nameLabel()->textFormat(), Qt::PlainText);

    footer->click();
    ASSERT_TRUE(footer->showingPopover());
    UserProfilePopover *popover = footer->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->width(), 280);
    EXPECT_EQ(labelText(popover, "profileName"), "émile");
    EXPECT_EQ(labelText(popover, "profileIdentifier"), "+86****5678");
    EXPECT_EQ(labelText(popover, "profileProviders"), "Signed in with Apple, Phone");
    EXPECT_TRUE(labelText(popover, "profilePlan").endsWith(QStringLiteral("Pro")));
    for (QLabel *label : popover->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
}

TEST(Sidebar, CancelKeepsThePopoverAndReopeningStartsUnconfirmed)
{
    SignedInWindow rig;
    UserProfileFooter *footer = rig.footer();
    footer->click();
    UserProfilePopover *popover = footer->popover();
    ASSERT_NE(popover, nullptr);
    popover->findChild<QAbstractButton *>(QStringLiteral("signOut"))->click();
    EXPECT_TRUE(popover->confirmingSignOut());
    ASSERT_NE(popover->findChild<QAbstractButton *>(QStringLiteral("signOutCancel")), nullptr);
    popover->findChild<QAbstractButton *>(QStringLiteral("signOutCancel"))->click();
    EXPECT_FALSE(popover->confirmingSignOut());
    EXPECT_TRUE(footer->showingPopover());
    flushDeletes();
    EXPECT_NE(popover->findChild<QAbstractButton *>(QStringLiteral("signOut")), nullptr);

    // Confirming, then closed from outside: the next popover opens unconfirmed.
    popover->setConfirmingSignOut(true);
    QPointer<UserProfilePopover> first = popover;
    popover->window()->close();
    EXPECT_FALSE(footer->showingPopover());
    flushDeletes();
    EXPECT_TRUE(first.isNull());
    footer->click();
    ASSERT_NE(footer->popover(), nullptr);
    EXPECT_FALSE(footer->popover()->confirmingSignOut());
    EXPECT_TRUE(rig.state().isAuthenticated());
}

TEST(Sidebar, SignOutClosesThePopoverAtOnceThenTheWindowShowsSignIn)
{
    SignedInWindow rig;
    rig.backend.route("POST", "/auth/logout", ScriptedResponse::json(200, obj(R"({"ok":true})")));
    rig.state().setUserQuota(registeredQuota(UserPlan::pro, 600));
    ASSERT_TRUE(rig.defaults.contains(QStringLiteral("auth.cachedUserQuota")));
    ASSERT_FALSE(rig.keychain.items.isEmpty());
    UserProfileFooter *footer = rig.footer();
    footer->click();
    UserProfilePopover *popover = footer->popover();
    popover->setConfirmingSignOut(true);
    const int logoutsBefore = rig.requestsTo("POST", "/auth/logout");

    popover->findChild<QAbstractButton *>(QStringLiteral("signOutConfirm"))->click();

    // At once, before any reply.
    EXPECT_FALSE(footer->showingPopover());
    EXPECT_EQ(footer->popover(), nullptr);
    EXPECT_FALSE(rig.state().isAuthenticated());
    EXPECT_EQ(rig.state().userPlan(), UserPlan::free);
    EXPECT_FALSE(rig.state().userQuota().has_value());
    EXPECT_FALSE(rig.defaults.contains(QStringLiteral("auth.cachedUserQuota")));
    EXPECT_EQ(rig.requestsTo("POST", "/auth/logout"), logoutsBefore);

    EXPECT_TRUE(waitUntil([&] { return rig.view->screen() == MainAppView::Screen::signIn; }));
    // Two logouts with the session's tokens: the detached one of the sign-out sequence, and the
    // session's own, after which it drops its tokens.
    EXPECT_TRUE(waitUntil([&] { return rig.requestsTo("POST", "/auth/logout") == logoutsBefore + 2; }));
    for (const auto &request : rig.backend.requestsTo("POST", "/auth/logout"))
        EXPECT_EQ(request.header("authorization"), "Bearer acc-1");
    EXPECT_TRUE(rig.keychain.items.isEmpty());
    EXPECT_EQ(rig.view->screenWidget()->objectName(), "LoginView");
}

TEST(Sidebar, SignedOutContentFollowsAuthenticationWhileTokensRemain)
{
    SignedInWindow rig;
    UserProfileFooter *footer = rig.footer();
    footer->click();
    // The summary says signed out while the session still holds tokens.
    rig.state().setUserPlan(UserPlan::free);
    rig.state().setIsAuthenticated(false);
    EXPECT_EQ(footer->avatar()->symbol(), "person.fill");
    EXPECT_EQ(footer->planLabel(), "Free");
    EXPECT_NE(footer->nameLabel()->text(), "émile");
    EXPECT_TRUE(waitUntil([&] { return footer->popover()->findChild<QAbstractButton *>(QStringLiteral("signOut")) == nullptr; }));
    flushDeletes();
    EXPECT_EQ(footer->popover()->findChild<QLabel *>(QStringLiteral("profileName")), nullptr);
}

} // namespace
