#pragma once
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// Receives the application's own URLs ("talwen:" and "talwen-mac:") and turns them into the
// application notifications, the Apple sign-in callback or an activation.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject *parent = nullptr);

    // Called once the application is up.
    void applicationDidFinishLaunching();
    // One URL as received from the command line or from a second launch.
    void handleUrl(const QString &text);

    // The Sign in with Apple callback (any "talwen-mac" host but "payment-complete"), as the raw
    // text: the flow compares scheme and host exactly, which a parsed URL no longer allows.
    std::function<void(const QString &)> appleCallbackHandler;
    // Brings the application's windows forward ("talwen://activate"); defaults to every
    // focusable top-level window.
    std::function<void()> activateHandler;

    static void activateApplicationWindows();
};
