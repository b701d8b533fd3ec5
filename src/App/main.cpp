#include "App/AppDelegate.h"
#include "App/AppState.h"
#include "App/DebugLog.h"
#include "Platform/SingleInstance.h"
#include "Platform/UserDefaults.h"

#include <QApplication>
#include <QMainWindow>
#include <QSystemTrayIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talwen"));
    QApplication::setDesktopFileName(QStringLiteral("talwen"));
    QApplication::setQuitOnLastWindowClosed(false);

    // A URL opened while Talwen runs starts a second process: it hands the URL over and leaves.
    const QStringList urls = QApplication::arguments().mid(1);
    SingleInstance instance(SingleInstance::defaultName());
    if (!instance.claim(urls))
        return 0;

    AppDelegate delegate;
    AppState state(UserDefaults::standard());

    QMainWindow window;
    window.setObjectName(QStringLiteral("main"));
    window.setWindowTitle(QStringLiteral("Talwen"));
    window.resize(1180, 760);
    window.show();

    QSystemTrayIcon tray;
    tray.setIcon(QIcon(QStringLiteral(":/icons/mic.fill.svg")));
    tray.show();

    QObject::connect(&instance, &SingleInstance::messageReceived, &delegate, [&delegate](const QStringList &args) {
        if (args.isEmpty())
            AppDelegate::activateApplicationWindows();
        for (const QString &url : args)
            delegate.handleUrl(url);
    });
    delegate.applicationDidFinishLaunching();
    for (const QString &url : urls)
        delegate.handleUrl(url);
    return app.exec();
}
