/*
 * Builds a settings page for widget tests over local fakes: a defaults file in a temporary
 * directory, an in-memory keychain, recording sound-clip and URL openers, a two-entry device list
 * and an autostart entry under that directory. SettingsFixture owns all of them as members, so
 * declaration order matters: dir is built before defaults and autostart, which take paths inside
 * it, and defaults before the state, auth manager and sound player that take it. Tests call signIn
 * to push a login through AuthSession, AuthManager and AppState, then build to host the page in a
 * sized root widget; rebuild tears that root down and builds again over the same state.
 */
#pragma once
// The settings page over scratch settings, an in-memory keychain, recorded sound cues and browser
// opens, a fixed list of capture devices and the autostart folder of a scratch XDG_CONFIG_HOME.
#include "App/AppState.h"
#include "support/WiredAppState.h"
#include "App/SessionController.h"
#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "Network/AuthLoginResponse.h"
#include "Platform/AudioDeviceCatalog.h"
#include "Platform/Linux/XdgAutostartEntry.h"
#include "Platform/UserDefaults.h"
#include "UI/Common/SheetHost.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Main/Pages/SettingsPage.h"
#include "Utilities/DebugLog.h"
#include "Utilities/SoundPlayer.h"

#include "fakes/FakeProductBackend.h"
#include "support/MemorySecureStore.h"
#include "support/RecordingClipPlayerFactory.h"
#include "support/RecordingUrlOpener.h"
#include "support/RunSync.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

namespace settings_testing {

using fakes::ScriptedResponse;
using testing_support::runSync;
using testing_support::waitUntil;
using namespace std::chrono_literals;

// An expiry far past any test run, so the tokens signIn hands over are not past their expiry while
// a test runs.
inline const QString farFuture = QStringLiteral("2099-01-01T00:00:00.000Z");

// Returns the public devices list as it stands, so a test can change that list before building the
// page; the first display name contains tag-like text.
class FixedDevices final : public AudioDeviceCatalog {
public:
    QList<AudioInputDevice> audioInputs() const override { return devices; }
    QList<AudioInputDevice> devices{{QStringLiteral("alsa_input.usb-1"), QStringLiteral("USB <b>Mic</b>")},
                                    {QStringLiteral("alsa_input.pci-2"), QStringLiteral("Built-in")}};
};

// The autostart entry, counting the attempts to change it.
class CountingAutostart final : public LaunchAtLogin {
public:
    // Holds a reference, so the entry must outlive this object; the fixture declares autostart
    // before launch, which keeps that order.
    explicit CountingAutostart(XdgAutostartEntry &entry) : m_entry(entry) {}
    bool isEnabled() const override { return m_entry.isEnabled(); }
    // Counts every call, including one whose change fails, before delegating; the entry's own
    // result is returned unchanged.
    bool setEnabled(bool enabled) override
    {
        ++attempts;
        return m_entry.setEnabled(enabled);
    }
    int attempts = 0;

private:
    XdgAutostartEntry &m_entry;
};

// Reads the whole debug log as UTF-8; a missing or unopenable file yields an empty string instead
// of failing the test.
inline QString logText()
{
    QFile file(debugLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

inline LinkedIdentity identity(const QString &provider, const QString &identifier,
                               std::optional<QString> value = std::nullopt)
{
    // The optional value defaults to empty and the last field is always left empty.
    return LinkedIdentity{provider, identifier, std::move(value), std::nullopt};
}

class SettingsFixture : public ::testing::Test {
protected:
    // Animations stay frozen for the fixture's whole lifetime so widget states settle at once; the
    // destructor unfreezes them.
    SettingsFixture() { UiAnimation::setFrozen(true); }
    ~SettingsFixture() override
    {
        // The root and its page go first, and deferred deletes are flushed, while the state,
        // session and auth manager the page was given are still alive: members are destroyed only
        // after this body.
        root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UiAnimation::setFrozen(false);
    }

    // A completed sign-in: tokens, account fields, AppState.
    void signIn(UserPlan plan, const QList<LinkedIdentity> &identities = {},
                const QString &email = QStringLiteral("ada@example.com"), const QString &name = QStringLiteral("Ada"))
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
        // The session takes the response first, the manager then adopts the session and copies it
        // into AppState; the plan is set last, so it is the final value written.
        session->handleLoginResponse(login);
        authManager->adoptFromSession(*session);
        authManager->syncToAppState(*state);
        state->setUserPlan(plan);
    }

    // Wires the page model to the fixture's recording sound player, fixed devices, counting
    // autostart and linking backend; linking is read at this call, so a test sets it before build.
    SettingsModel::Environment environment()
    {
        SettingsModel::Environment env;
        env.soundPlayer = &sounds;
        env.devices = &devices;
        env.launchAtLogin = &launch;
        env.linking = linking;
        return env;
    }

    // The page in a window root with the window's sheet host.
    SettingsPage &build()
    {
        // Assigning destroys any earlier root with its page; zero margins let the page fill the
        // root.
        root = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(root.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The sheet host is a child of the root but not in the layout; raise keeps it stacked
        // above the page.
        host = new SheetHost(root.get());
        page = new SettingsPage(*state, controller, *authManager, *session, environment(), root.get());
        layout->addWidget(page);
        host->raise();
        root->resize(1100, 900);
        // With offScreen set the root is still shown, for widget state, but never put on screen
        // and never repainted.
        if (offScreen) {
            root->setAttribute(Qt::WA_DontShowOnScreen);
            root->setUpdatesEnabled(false);
        }
        root->show();
        return *page;
    }

    // Destroys the old page and flushes deferred deletes before building afresh, so no widget of
    // the old page remains; state, session and defaults persist, letting a test check what a new
    // page reads back.
    void rebuild()
    {
        root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        build();
    }

    // Declared first: the defaults file and the autostart folder lie inside this directory.
    QTemporaryDir dir;
    MemorySecureStore keychain;
    RecordingUrlOpener opener;
    fakes::FakeProductBackend backend;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    std::unique_ptr<AppState> state = std::make_unique<testing_support::WiredAppState>(defaults);
    std::unique_ptr<AuthSession> session = std::make_unique<AuthSession>();
    std::unique_ptr<AuthManager> authManager = std::make_unique<AuthManager>(defaults);
    SessionController controller;
    RecordingClipPlayerFactory players;
    SoundPlayer sounds{defaults, players};
    FixedDevices devices;
    // The executable path given to the entry contains a space and a percent sign.
    XdgAutostartEntry autostart{dir.filePath(QStringLiteral("config/autostart")), QStringLiteral("/opt/My Apps/talwen 100%")};
    CountingAutostart launch{autostart};
    // Default-constructed; a test assigns it before build or rebuild for it to reach the page.
    AccountLinkingModel::Backend linking;
    std::unique_ptr<QWidget> root;
    // Owned by root, and left dangling once root is reset until build sets them again.
    SheetHost *host = nullptr;
    SettingsPage *page = nullptr;
    // Shown but never put on screen: nothing is painted, for checks of state alone.
    bool offScreen = false;
};

} // namespace settings_testing
