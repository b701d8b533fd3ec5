#pragma once
#include "App/SessionController.h"
#include "Core/HotkeyManager.h"
#include "UI/Common/ShellActions.h"

#include <QObject>

#include <memory>

class AudioEngine;
class TextInserter;

// The composition root's services. It builds the desktop's implementations of the platform
// interfaces (X11 and XTest, Qt Multimedia, the Secret Service, the clipboard) and installs them
// behind the accessors that engines and views use (`SecureStore::shared()`,
// `TextInserter::shared()`, `SoundPlayer::shared()`, `PermissionProbe::system()`,
// `HotkeyManager::platformEnvironment()`), so that nothing below the root names a Linux
// implementation. What is costly to make (an X11 connection, an audio thread) is made on first
// use, as before. Tests install fakes behind the same accessors.
class AppServices {
public:
    // Installs the desktop's implementations (once per process; later calls change nothing).
    AppServices();

    // The desktop's pieces a SessionController needs and the caller left empty: the microphone
    // engine and the views' windows (the recording panel, the pill, the top-up window, the main
    // window's locator).
    SessionController::Environment completed(SessionController::Environment environment) const;

    // Installs the desktop's implementations behind the accessors; idempotent.
    static void installPlatform();

    // What views ask of the application: the shared URL opener, the default notification centre
    // and the main window's locator.
    static ShellActions shellActions();

    // The X11 raw-key monitor with the in-app fallback, on Qt timers.
    static HotkeyManager::Environment hotkeyEnvironment();
    // The microphone engine on the desktop's default capture device.
    static std::shared_ptr<AudioEngine> microphoneEngine();
    // The text inserter on the desktop's clipboard, XTest keyboard and window manager.
    static TextInserter *makeTextInserter(QObject *parent);
};
