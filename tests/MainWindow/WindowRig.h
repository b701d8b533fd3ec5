#pragma once
// The main window's content over the application's real shared objects (from the shell rig: fake
// backend on loopback, in-memory keychain, recorded browser opens), built without launching the
// app's own windows.
#include "AppShell/ShellRig.h"

#include "Network/AuthLoginResponse.h"
#include "UI/Common/SheetHost.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Main/MainAppView.h"

#include <QAbstractButton>
#include <QCoreApplication>

namespace window_testing {

using namespace shell_testing;

inline const QString farFuture = QStringLiteral("2099-01-01T00:00:00.000Z");

class WindowRig : public ShellRig {
public:
    WindowRig()
    {
        UiAnimation::setFrozen(true);
    }
    ~WindowRig()
    {
        view.reset();
        UiAnimation::setFrozen(false);
    }

    AuthSession &session() { return app->authSession(); }
    AuthManager &authManager() { return app->authManager(); }

    // A completed sign-in, as the sign-in view leaves it: tokens, account fields, AppState.
    void signIn(const QString &name = QStringLiteral("Ada Lovelace"), const QString &email = QStringLiteral("ada@example.com"),
                const QList<LinkedIdentity> &identities = {})
    {
        AuthLoginResponse login;
        login.userId = QStringLiteral("u-1");
        login.accessToken = QStringLiteral("acc-1");
        login.refreshToken = QStringLiteral("ref-1");
        login.accessExpiresAt = farFuture;
        login.refreshExpiresAt = farFuture;
        login.displayName = name;
        login.primaryEmail = email;
        login.linkedIdentities = identities;
        session().handleLoginResponse(login);
        authManager().adoptFromSession(session());
        authManager().syncToAppState(state());
    }

    MainAppView &build(AppPage page = AppPage::voiceInput)
    {
        view = std::make_unique<MainAppView>(state(), controller(), authManager(), session(), page);
        view->resize(1180, 760);
        return *view;
    }

    template <typename T = QAbstractButton>
    T *find(const char *name) const
    {
        return view->findChild<T *>(QString::fromLatin1(name));
    }

    std::unique_ptr<MainAppView> view;
};

inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace window_testing
