// The sidebar's footer and the profile popover: texts, the sign-out confirmation and the sign-out.
#include "MainWindow/WindowRig.h"

#include "UI/Common/ElidedLabel.h"
#include "UI/Common/LetterAvatar.h"
#include "UI/Main/SidebarView.h"
#include "UI/Main/UserProfileFooter.h"
#include "UI/Main/UserProfilePopover.h"

#include <QAccessible>
#include <QLabel>
#include <QPointer>

using namespace window_testing;

namespace {

// Builds a linked identity from two Latin-1 literals; only the provider and the identifier are
// set, and all other fields keep their defaults. Used to give signIn the account's linked
// providers.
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

// A rig already signed in as "émile", with an Apple and a phone identity, on the Pro plan, past
// onboarding, with the main window built and shown. Onboarding is switched off and the account set
// up before build(), so the view is created over that state.
struct SignedInWindow : WindowRig {
    SignedInWindow()
    {
        state().setIsOnboarding(false);
        signIn(QStringLiteral("émile"), QString(), {identity("apple", "a.1"), identity("phone", "+8613812345678")});
        state().setUserPlan(UserPlan::pro);
        build().show();
    }
    // The footer of the built view's sidebar; it is valid only after the constructor has called
    // build().
    UserProfileFooter *footer() { return view->sidebar()->footer(); }
};

TEST(Sidebar, FooterAndPopoverShowTheAccount)
{
    SignedInWindow rig;
    UserProfileFooter *footer = rig.footer();
    // The avatar takes the name's first letter in upper case: "émile" gives "É", so an accented
    // lower-case letter is covered. Its accessible name carries the whole name.
    EXPECT_EQ(footer->avatar()->letter(), "É");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(footer->avatar())->text(QAccessible::Name), "émile");
    EXPECT_EQ(footer->nameLabel()->text(), "émile");
    EXPECT_EQ(footer->planLabel(), "Pro");
    // Plain text keeps a name such as "<b>x</b>" from being read as markup.
    EXPECT_EQ(footer->nameLabel()->textFormat(), Qt::PlainText);

    // The click opens the popover at once; the assertions below run without pumping the event
    // loop.
    footer->click();
    ASSERT_TRUE(footer->showingPopover());
    UserProfilePopover *popover = footer->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->width(), 280);
    EXPECT_EQ(labelText(popover, "profileName"), "émile");
    // The phone identifier "+8613812345678" shows only its first three and last four characters:
    // "+86", four stars, "5678".
    EXPECT_EQ(labelText(popover, "profileIdentifier"), "+86****5678");
    // Providers appear in the order given to signIn, with capitalised names: "apple" and "phone"
    // give "Apple, Phone".
    EXPECT_EQ(labelText(popover, "profileProviders"), "Signed in with Apple, Phone");
    EXPECT_TRUE(labelText(popover, "profilePlan").endsWith(QStringLiteral("Pro")));
    // Every non-empty label in the popover must be plain text, not only the named ones checked
    // above.
    for (QLabel *label : popover->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
}

// A long name and address stay on one line in the footer and the popover, cut at their end with
// "…", and push nothing out of the sidebar or the popover.
TEST(Sidebar, LongNamesAndAddressesAreCutAtTheirEnd)
{
    // Both strings are far wider than the sidebar or the 280-wide popover can show on one line.
    const QString name = QStringLiteral("Maximilian Alexander Fitzgerald-Montgomery of Wessex and Ken");
    const QString email = QStringLiteral("maximilian.alexander.fitzgerald-montgomery1@correspondence.example.com");
    WindowRig rig;
    rig.state().setIsOnboarding(false);
    rig.signIn(name, email, {identity("google", "g.1")});
    rig.build().show();
    // Layout requests are posted events; delivering them settles the geometry before widths and
    // elided text are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    UserProfileFooter *footer = rig.view->sidebar()->footer();
    // An assertion, since the checks on the name label mean nothing if the footer itself already
    // overflows the sidebar.
    ASSERT_LE(footer->geometry().right(), rig.view->sidebar()->width() - 1);
    ElidedLabel *footerName = footer->nameLabel();
    // text() keeps the full name; only paintedText() carries the cut ending in "…" (U+2026).
    EXPECT_EQ(footerName->text(), name);
    EXPECT_TRUE(footerName->paintedText().endsWith(QChar(0x2026))) << footerName->paintedText().toStdString();
    EXPECT_LE(footerName->geometry().right(), footerName->parentWidget()->width() - 1);

    footer->click();
    ASSERT_NE(footer->popover(), nullptr);
    UserProfilePopover *popover = footer->popover();
    // Opening the popover posts its own layout requests, so they are delivered again before
    // measuring.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(popover->width(), 280);
    for (const char *field : {"profileName", "profileIdentifier"}) {
        auto *label = popover->findChild<ElidedLabel *>(QString::fromLatin1(field));
        ASSERT_NE(label, nullptr) << field;
        EXPECT_FALSE(label->wordWrap()) << field;
        EXPECT_TRUE(label->paintedText().endsWith(QChar(0x2026))) << field << " " << label->paintedText().toStdString();
        // Maps the label's right edge into popover coordinates; it must not pass the popover's
        // width.
        EXPECT_LE(label->mapTo(popover, QPoint(label->width(), 0)).x(), popover->width()) << field;
    }
}

TEST(Sidebar, CancelKeepsThePopoverAndReopeningStartsUnconfirmed)
{
    SignedInWindow rig;
    UserProfileFooter *footer = rig.footer();
    footer->click();
    UserProfilePopover *popover = footer->popover();
    ASSERT_NE(popover, nullptr);
    // The first tap on sign out only puts the popover into its confirming state; the account stays
    // signed in.
    popover->findChild<QAbstractButton *>(QStringLiteral("signOut"))->click();
    EXPECT_TRUE(popover->confirmingSignOut());
    ASSERT_NE(popover->findChild<QAbstractButton *>(QStringLiteral("signOutCancel")), nullptr);
    popover->findChild<QAbstractButton *>(QStringLiteral("signOutCancel"))->click();
    EXPECT_FALSE(popover->confirmingSignOut());
    EXPECT_TRUE(footer->showingPopover());
    // Delivers deferred deletes so that a widget scheduled for deletion by the cancel cannot stand
    // in for the live signOut button in the lookup below.
    flushDeletes();
    EXPECT_NE(popover->findChild<QAbstractButton *>(QStringLiteral("signOut")), nullptr);

    // Confirming, then closed from outside: the next popover opens unconfirmed.
    popover->setConfirmingSignOut(true);
    // The guarded pointer turns null once the closed popover is deleted, which proves the next
    // click builds a new popover rather than reusing this one with its confirming flag.
    QPointer<UserProfilePopover> first = popover;
    popover->window()->close();
    EXPECT_FALSE(footer->showingPopover());
    flushDeletes();
    EXPECT_TRUE(first.isNull());
    footer->click();
    ASSERT_NE(footer->popover(), nullptr);
    EXPECT_FALSE(footer->popover()->confirmingSignOut());
    // Closing the popover while confirming does not sign out.
    EXPECT_TRUE(rig.state().isAuthenticated());
}

TEST(Sidebar, SignOutClosesThePopoverAtOnceThenTheWindowShowsSignIn)
{
    SignedInWindow rig;
    // The fake backend answers the logout call with 200, so the session's own logout can finish.
    rig.backend.route("POST", "/auth/logout", ScriptedResponse::json(200, obj(R"({"ok":true})")));
    // Setting a quota writes a cached copy to the defaults; the assertions after the confirmation
    // check that copy is removed.
    rig.state().setUserQuota(registeredQuota(UserPlan::pro, 600));
    ASSERT_TRUE(rig.defaults.contains(QStringLiteral("auth.cachedUserQuota")));
    ASSERT_FALSE(rig.keychain.items.isEmpty());
    UserProfileFooter *footer = rig.footer();
    footer->click();
    UserProfilePopover *popover = footer->popover();
    popover->setConfirmingSignOut(true);
    // Counts the logouts already made, so the later checks measure only those this sign-out
    // causes.
    const int logoutsBefore = rig.requestsTo("POST", "/auth/logout");

    popover->findChild<QAbstractButton *>(QStringLiteral("signOutConfirm"))->click();

    // At once, before any reply.
    EXPECT_FALSE(footer->showingPopover());
    // The popover is gone, not just hidden.
    EXPECT_EQ(footer->popover(), nullptr);
    EXPECT_FALSE(rig.state().isAuthenticated());
    EXPECT_EQ(rig.state().userPlan(), UserPlan::free);
    EXPECT_FALSE(rig.state().userQuota().has_value());
    EXPECT_FALSE(rig.defaults.contains(QStringLiteral("auth.cachedUserQuota")));
    // No logout request has gone out at the moment of the click: the local state is cleared first
    // and the network calls follow later.
    EXPECT_EQ(rig.requestsTo("POST", "/auth/logout"), logoutsBefore);

    // The switch to the sign-in screen comes later than the popover's closing, so it is polled
    // for.
    EXPECT_TRUE(waitUntil([&] { return rig.view->screen() == MainAppView::Screen::signIn; }));
    // Two logouts with the session's tokens: the detached one of the sign-out sequence, and the
    // session's own, after which it drops its tokens.
    EXPECT_TRUE(waitUntil([&] { return rig.requestsTo("POST", "/auth/logout") == logoutsBefore + 2; }));
    // Each logout carries "acc-1", the access token signIn gave, so the tokens are sent before
    // they are dropped.
    for (const auto &request : rig.backend.requestsTo("POST", "/auth/logout"))
        EXPECT_EQ(request.header("authorization"), "Bearer acc-1");
    // The in-memory keychain held the session's tokens; it is empty once the session drops them.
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
    // Only AppState changes here; the session keeps its tokens, so the footer and the popover must
    // follow isAuthenticated, not the stored tokens.
    rig.state().setIsAuthenticated(false);
    // Signed out, the avatar shows a symbol instead of a letter.
    EXPECT_EQ(footer->avatar()->symbol(), "person.fill");
    EXPECT_EQ(footer->planLabel(), "Free");
    EXPECT_NE(footer->nameLabel()->text(), "émile");
    // The open popover's content is rebuilt later, so this polls until the signOut button has
    // gone.
    EXPECT_TRUE(waitUntil([&] { return footer->popover()->findChild<QAbstractButton *>(QStringLiteral("signOut")) == nullptr; }));
    // Delivers deferred deletes so that the old profile labels, already scheduled for deletion, no
    // longer turn up in findChild.
    flushDeletes();
    EXPECT_EQ(footer->popover()->findChild<QLabel *>(QStringLiteral("profileName")), nullptr);
}

} // namespace
