#include "UI/Login/LoginView.h"

#include "App/AppState.h"
#include "Auth/AppleSignInWeb.h"
#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "Auth/GoogleSignIn.h"
#include "Network/AuthEndpoint.h"
#include "Network/LocalizedError.h"
#include "Platform/NotificationCenter.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/PageHeader.h"
#include "UI/Common/Theme.h"
#include "Utilities/DetachedTask.h"
#include "Utilities/L10n.h"

#include "App/AppNotifications.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

LoginView::LoginView(AppState &appState, AuthSession &authSession, AuthManager &authManager, std::function<void()> onSignedIn,
                     QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_authSession(authSession)
    , m_authManager(authManager)
    , m_onSignedIn(std::move(onSignedIn))
{
    setObjectName(QStringLiteral("LoginView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(10);
    column->addWidget(new PageHeader(QStringLiteral("LoginView"), QStringLiteral("stand-in"), this));
    column->addStretch(1);
    auto *google = new KitButton(KitButton::Style::outlined, L("login.standin.google"), this);
    google->setObjectName(QStringLiteral("signInGoogle"));
    google->setTextColor(Theme::onSurface());
    google->setTint(Theme::outlineVariant());
    auto *apple = new KitButton(KitButton::Style::filled, L("login.standin.apple"), this);
    apple->setObjectName(QStringLiteral("signInApple"));
    apple->setTint(Theme::onSurface());
    m_google = google;
    m_apple = apple;
    column->addWidget(google, 0, Qt::AlignHCenter);
    column->addWidget(apple, 0, Qt::AlignHCenter);
    m_error = Theme::label(QString(), Theme::bodySm(), Theme::error(), this, true);
    m_error->setObjectName(QStringLiteral("signInError"));
    m_error->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_error);
    column->addStretch(1);
    connect(google, &QAbstractButton::clicked, this, [this] { launchDetached(this, &LoginView::signIn, AuthProvider::google); });
    connect(apple, &QAbstractButton::clicked, this, [this] { launchDetached(this, &LoginView::signIn, AuthProvider::apple); });
}

QString LoginView::errorText() const
{
    return m_error->text();
}

void LoginView::setBusy(bool busy)
{
    m_busy = busy;
    m_google->setEnabled(!busy);
    m_apple->setEnabled(!busy);
}

QCoro::Task<> LoginView::signIn(AuthProvider provider)
{
    if (m_busy)
        co_return;
    QPointer<LoginView> self(this);
    setBusy(true);
    m_error->clear();
    std::exception_ptr failure;
    try {
        QString idToken;
        std::optional<QString> displayName;
        if (provider == AuthProvider::google) {
            const GoogleSignIn::AuthResult result = co_await GoogleSignIn::signIn();
            idToken = result.idToken;
            displayName = result.name;
        } else {
            const AppleSignInWeb::Result result = co_await AppleSignInWeb::shared().startInternal();
            idToken = result.idToken;
            displayName = result.displayName;
        }
        if (!self)
            co_return;
        const AuthLoginResponse response = co_await AuthEndpoint::verifyLogin(provider, idToken, displayName);
        if (!self)
            co_return;
        m_authSession.handleLoginResponse(response);
        m_authManager.adoptFromSession(m_authSession);
        m_authManager.syncToAppState(m_appState);
        if (const std::optional<UserQuota> quota = m_authSession.userQuota())
            m_appState.setUserQuota(quota);
        NotificationCenter::defaultCenter().post(talwenUserSignedIn);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    setBusy(false);
    if (failure) {
        m_error->setText(describeError(failure));
        co_return;
    }
    if (m_onSignedIn)
        m_onSignedIn();
}
