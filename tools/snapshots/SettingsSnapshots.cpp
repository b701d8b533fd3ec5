// The settings page with its account card, sound-style picker, name alert and manage-account sheet.
#include "snapshots/SnapshotKit.h"

#include "App/SessionController.h"
#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "Auth/GoogleSignIn.h"
#include "Auth/GoogleSignInError.h"
#include "Network/AuthError.h"
#include "Network/AuthLoginResponse.h"
#include "Platform/ClipPlayerFactory.h"
#include "Platform/LaunchAtLogin.h"
#include "Platform/SecureStore.h"
#include "UI/Common/SheetHost.h"
#include "UI/Common/Theme.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Main/Pages/SettingsPage.h"
#include "Utilities/SoundPlayer.h"

#include <QCoreApplication>
#include <QMap>
#include <QVBoxLayout>

using namespace Snapshots;

namespace {

class SilentPlayers final : public ClipPlayerFactory {
public:
    // Every clip comes back null, so the sound player is given nothing to play.
    std::shared_ptr<ClipPlayer> createFromWav(const QByteArray &) override { return nullptr; }
};

class FixedLaunch final : public LaunchAtLogin {
public:
    bool isEnabled() const override { return enabled; }
    // Any value is stored and reported as a success.
    bool setEnabled(bool value) override
    {
        enabled = value;
        return true;
    }
    bool enabled = true;
};

class FixedDevices final : public AudioDeviceCatalog {
public:
    // A single input device is listed for the device picker.
    QList<AudioInputDevice> audioInputs() const override
    {
        return {{QStringLiteral("alsa_input.usb-mic"), QStringLiteral("USB Microphone")}};
    }
};

// One window of the settings page: the page in a root with the window's sheet host.
struct SettingsWindow {
    // Members are built in declaration order. Scene, controller, session and auth manager come
    // first, then the silent players before the sound player that takes them.
    SettingsWindow(const QString &scratch, const QString &name)
        : scene(makeScene(scratch, name)), authManager(*scene.defaults), sounds(*scene.defaults, players)
    {
    }

    // The login response goes to the session, the manager adopts the session and then writes into
    // the app state. Plan and quota are set last, on top of what that sync wrote. Every caller
    // signs in before build, so the page is made against a signed-in state.
    void signIn(UserPlan plan, const QList<LinkedIdentity> &identities, const QString &email = QStringLiteral("lin@example.com"),
                const QString &name = QStringLiteral("林晓"))
    {
        AuthLoginResponse login;
        login.userId = QStringLiteral("u-1");
        login.accessToken = QStringLiteral("snapshot-access");
        login.refreshToken = QStringLiteral("snapshot-refresh");
        // The refresh expiry reuses the access expiry value.
        login.accessExpiresAt = QStringLiteral("2099-01-01T00:00:00.000Z");
        login.refreshExpiresAt = login.accessExpiresAt;
        login.displayName = name;
        login.primaryEmail = email;
        login.linkedIdentities = identities;
        session.handleLoginResponse(login);
        authManager.adoptFromSession(session);
        authManager.syncToAppState(*scene.state);
        scene.state->setUserPlan(plan);
        UserQuota quota;
        quota.plan = plan;
        quota.registered = true;
        quota.quotaBalance = UserQuota::QuotaBalance{UserQuota::QuotaBalance::Bucket{600, 6000, QStringLiteral("2026-03")},
                                                     std::nullopt};
        scene.state->setUserQuota(quota);
    }

    // Each call makes a new root. The sheet host is created before the page and then raised, so it
    // stacks above the page that is added later. An empty backend is the default for linking.
    SettingsPage &build(AccountLinkingModel::Backend linking = {})
    {
        root = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(root.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *host = new SheetHost(root.get());
        SettingsModel::Environment environment;
        environment.soundPlayer = &sounds;
        environment.devices = &devices;
        environment.launchAtLogin = &launch;
        environment.linking = std::move(linking);
        page = new SettingsPage(*scene.state, controller, authManager, session, std::move(environment), root.get());
        layout->addWidget(page);
        host->raise();
        return *page;
    }

    Scene scene;
    SessionController controller;
    AuthSession session;
    AuthManager authManager;
    SilentPlayers players;
    SoundPlayer sounds;
    FixedDevices devices;
    FixedLaunch launch;
    // The root is destroyed before the launch, devices and sound objects declared above it. The
    // page it owns therefore goes while its environment still exists.
    std::unique_ptr<QWidget> root;
    SettingsPage *page = nullptr;
};

LinkedIdentity identity(const char *provider, const char *identifier, std::optional<QString> value = std::nullopt)
{
    // The fourth field of each identity is left empty.
    return LinkedIdentity{QString::fromLatin1(provider), QString::fromLatin1(identifier), std::move(value), std::nullopt};
}

QCoro::Task<QString> tokenFailure()
{
    // The co_return below is never reached. It is what makes this body a coroutine, so the error
    // reaches whoever awaits the task.
    throw GoogleSignInError(GoogleSignInError::Case::tokenExchangeFailed);
    co_return QString();
}

QCoro::Task<QString> token(QString value)
{
    co_return value;
}

QCoro::Task<BindResponse> conflict(QString, BindRequestBody)
{
    // The bind request fails with a 409 conflict and the code identity_already_registered.
    throw AuthError::from(409, QStringLiteral("identity_already_registered"), std::nullopt);
    co_return BindResponse();
}

void renderSettings(Context &context)
{
    const QString &scratch = context.scratch;
    const QList<LinkedIdentity> google{identity("google", "g-1", QStringLiteral("lin@example.com"))};
    {
        SettingsWindow w(scratch, QStringLiteral("settings-signed-out"));
        w.build();
        context.show(QStringLiteral("settings-signed-out"), w.root.get(), Frame::page);
    }
    {
        SettingsWindow w(scratch, QStringLiteral("settings-free"));
        w.signIn(UserPlan::free, google);
        w.build();
        context.show(QStringLiteral("settings-free"), w.root.get(), Frame::page);
    }
    {
        SettingsWindow w(scratch, QStringLiteral("settings-pro"));
        // An empty email is passed for this sign-in. The two identities carry no display values.
        w.signIn(UserPlan::pro, {identity("apple", "a-1"), identity("phone", "13812345678")}, QString());
        w.build();
        context.show(QStringLiteral("settings-pro"), w.root.get(), Frame::page);
    }
    {
        SettingsWindow w(scratch, QStringLiteral("settings-style-picker-open"));
        w.signIn(UserPlan::plus, google);
        SettingsPage &page = w.build();
        page.model().setSoundPickerExpanded(true);
        // The picker is expanded and bell pair is chosen before the picture. The picker widget is
        // also handed to show.
        page.model().chooseStyle(SoundEffectStyle::bellPair);
        context.show(QStringLiteral("settings-style-picker-open"), w.root.get(), Frame::page, {}, {}, {}, page.stylePicker());
    }
    {
        SettingsWindow w(scratch, QStringLiteral("settings-sound-off"));
        w.signIn(UserPlan::plus, google);
        w.scene.state->setSoundEnabled(false);
        // Launch at login is turned off on the fake before build, so the page reads it as off.
        w.launch.enabled = false;
        w.build();
        context.show(QStringLiteral("settings-sound-off"), w.root.get(), Frame::page);
    }
    {
        SettingsWindow w(scratch, QStringLiteral("settings-name-alert"));
        w.signIn(UserPlan::free, google);
        w.build().model().beginEditName();
        context.show(QStringLiteral("settings-name-alert"), w.root.get(), Frame::page);
    }

    {
        SettingsWindow w(scratch, QStringLiteral("settings-long-name"));
        w.signIn(UserPlan::plus, {identity("google", "g-1", LongText::email())}, LongText::email(), LongText::name());
        w.build();
        context.show(QStringLiteral("settings-long-name"), w.root.get(), Frame::page);
    }

    // The manage-account sheet.
    {
        SettingsWindow w(scratch, QStringLiteral("manage-one-identity"));
        w.signIn(UserPlan::pro, google);
        // The sheet is opened on the built page's model.
        w.build().model().setShowingManageAccount(true);
        context.show(QStringLiteral("manage-one-identity"), w.root.get(), Frame::page);
    }
    {
        SettingsWindow w(scratch, QStringLiteral("manage-three-identities"));
        w.signIn(UserPlan::pro, {identity("apple", "a-1", QStringLiteral("lin@privaterelay.example")), google.first(),
                                 identity("phone", "13812345678")});
        w.build().model().setShowingManageAccount(true);
        context.show(QStringLiteral("manage-three-identities"), w.root.get(), Frame::page);
    }
    {
        SettingsWindow w(scratch, QStringLiteral("manage-red-line"));
        w.signIn(UserPlan::pro, {identity("apple", "a-1"), identity("wechat", "wx-1", QStringLiteral("Lin"))});
        // Only the identity token step is replaced, and it always fails. Starting to add a Google
        // identity therefore ends in the failure state the picture shows.
        AccountLinkingModel::Backend failing;
        failing.identityToken = [](AuthProvider) { return tokenFailure(); };
        SettingsPage &page = w.build(failing);
        page.model().setShowingManageAccount(true);
        page.model().linking().startAddIdentity(AuthProvider::google);
        context.show(QStringLiteral("manage-red-line"), w.root.get(), Frame::page);
    }
    {
        SettingsWindow w(scratch, QStringLiteral("manage-long-name"));
        w.signIn(UserPlan::pro, {identity("google", "g-1", LongText::email()), identity("phone", "13812345678")},
                 LongText::email(), LongText::name());
        w.build().model().setShowingManageAccount(true);
        context.show(QStringLiteral("manage-long-name"), w.root.get(), Frame::page);
    }
    {
        SettingsWindow w(scratch, QStringLiteral("manage-conflict-alert"));
        w.signIn(UserPlan::pro, {identity("apple", "a-1")});
        AccountLinkingModel::Backend conflicting;
        // The token steps succeed and bind always throws the conflict. Adding a Google identity
        // therefore reaches the conflict alert.
        conflicting.identityToken = [](AuthProvider) { return token(QStringLiteral("id-token")); };
        conflicting.accessToken = [] { return token(QStringLiteral("access")); };
        conflicting.bind = [](QString access, BindRequestBody body) { return conflict(std::move(access), std::move(body)); };
        SettingsPage &page = w.build(conflicting);
        page.model().setShowingManageAccount(true);
        page.model().linking().startAddIdentity(AuthProvider::google);
        context.show(QStringLiteral("manage-conflict-alert"), w.root.get(), Frame::page);
    }
}

void renderGroup(Context &context)
{
    // The scratch store is held for the whole settings group. Animations are frozen around it and
    // thawed after the last picture.
    ScratchSecureStore store;
    UiAnimation::setFrozen(true);
    renderSettings(context);
    UiAnimation::setFrozen(false);
}

} // namespace

TALWEN_SNAPSHOT_GROUP("settings", renderGroup);
