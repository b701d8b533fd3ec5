/*
 * Installs the Linux implementations behind the shared accessors once per process, and fills in
 * what a session environment leaves empty. The constructor runs installPlatform, which a static
 * flag limits to a single pass. The keychain store, device catalog, autostart entry and sign-in
 * window locator are function statics, so the pointers handed out stay valid until the process
 * ends. completed fills only members that are still empty, so implementations the caller supplies
 * take precedence. The static helpers below build new objects on each call, and installPlatform
 * registers two of them as factories.
 */
#include "App/AppServices.h"
#include "App/PresentedWindows.h"

#include "Auth/AppleSignInWeb.h"
#include "Core/AudioEngine.h"
#include "Core/TextInserter.h"
#include "Platform/CompositingManager.h"
#include "Platform/InAppModifierSource.h"
#include "Platform/Linux/KeychainSecureStore.h"
#include "Platform/Linux/LinuxPermissionProbe.h"
#include "Platform/Linux/QtAudioDeviceCatalog.h"
#include "Platform/Linux/QtAudioInput.h"
#include "Platform/Linux/QtClipPlayerFactory.h"
#include "Platform/Linux/QtClipboard.h"
#include "Platform/Linux/X11CompositingProbe.h"
#include "Platform/Linux/X11ApplicationWorkspace.h"
#include "Platform/Linux/X11ModifierSource.h"
#include "Platform/Linux/XTestPasteKeyPoster.h"
#include "Platform/Linux/XdgAutostartEntry.h"
#include "Platform/ModifierKeyMap.h"
#include "Platform/NotificationCenter.h"
#include "Platform/SecureStore.h"
#include "Platform/UrlOpener.h"
#include "Platform/UserDefaults.h"
#include "UI/MenuBar/LocatedApplicationWindows.h"
#include "UI/MenuBar/MainWindowLocator.h"
#include "Utilities/BuildSettings.h"
#include "Utilities/SoundPlayer.h"

AppServices::AppServices()
{
    installPlatform();
}

void AppServices::installPlatform()
{
    static bool installed = false;
    if (installed)
        return;
    // Set before anything is installed, so any later call, including one from another AppServices,
    // returns at once.
    installed = true;

    // Lives until the process ends: the keychain thread it uses does too.
    static KeychainSecureStore *keychain = new KeychainSecureStore(BuildSettings::bundleId());
    SecureStore::install(keychain);
    // Passes a function rather than the factory, so QtClipPlayerFactory::shared() runs only when
    // that function is called.
    SoundPlayer::installClipPlayers([]() -> ClipPlayerFactory & { return QtClipPlayerFactory::shared(); });
    // Function pointers, not objects: each call of makeTextInserter or hotkeyEnvironment builds
    // new platform objects.
    TextInserter::installShared(&AppServices::makeTextInserter);
    HotkeyManager::installPlatformEnvironment(&AppServices::hotkeyEnvironment);
    PermissionProbe::installSystem([] { return std::make_shared<LinuxPermissionProbe>(); });
    // Static so the address given to the presenter stays valid after this function returns.
    static LocatedApplicationWindows signInWindows;
    AppleSignInWeb::installPresenter(&signInWindows);
    CompositingManager::installDesktopProbe(&X11CompositingProbe::isRunning);
    static QtAudioDeviceCatalog *audioDevices = new QtAudioDeviceCatalog;
    AudioDeviceCatalog::setShared(audioDevices);
    static XdgAutostartEntry *autostart = new XdgAutostartEntry;
    LaunchAtLogin::setShared(autostart);
}

// Works on its own copy: each member that is still null gets the desktop's default, and the filled
// copy is returned.
SessionController::Environment AppServices::completed(SessionController::Environment environment) const
{
    if (!environment.audioEngine)
        environment.audioEngine = microphoneEngine();
    if (!environment.recordingPanel)
        environment.recordingPanel = std::make_unique<RecordingWindow>(std::make_unique<RecordingPanelController>(shellActions()));
    if (!environment.floatingPill)
        environment.floatingPill = std::make_unique<PillWindow>();
    if (!environment.topUpWindow)
        environment.topUpWindow = std::make_unique<TopUpWindow>();
    if (!environment.mainWindow)
        environment.mainWindow = std::make_unique<LocatedMainWindow>();
    return environment;
}

ShellActions AppServices::shellActions()
{
    ShellActions actions;
    // The opener and the notification centre are looked up when an action is called, not when the
    // actions are built.
    actions.openUrl = [](const QUrl &url) { UrlOpener::shared().open(url); };
    actions.postNotification = [](const QString &name) { NotificationCenter::defaultCenter().post(name); };
    actions.bringMainWindowForward = &MainWindowLocator::bringMainWindowForward;
    return actions;
}

HotkeyManager::Environment AppServices::hotkeyEnvironment()
{
    // Read from the standard defaults on each call, so both sources get the key map current at
    // that moment.
    const ModifierKeyMap keyMap = ModifierKeyMap::fromDefaults(UserDefaults::standard());
    HotkeyManager::Environment environment;
    environment.systemSource = std::make_unique<X11ModifierSource>(keyMap);
    environment.localSource = std::make_unique<InAppModifierSource>(keyMap);
    environment.timers = TimerSource::qt();
    return environment;
}

std::shared_ptr<AudioEngine> AppServices::microphoneEngine()
{
    return std::make_shared<AudioEngine>(std::make_unique<QtAudioInput>());
}

TextInserter *AppServices::makeTextInserter(QObject *parent)
{
    // Each call creates new clipboard, key poster and workspace objects; parent becomes the
    // inserter's Qt parent.
    return new TextInserter(std::make_shared<QtClipboard>(), std::make_shared<XTestPasteKeyPoster>(),
                            std::make_shared<X11ApplicationWorkspace>(), TimerSource::qt(), parent);
}
