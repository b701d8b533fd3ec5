#include "App/AppDelegate.h"
#include "App/TalwenMacApp.h"
#include "Platform/Linux/SingleInstance.h"
#include "Platform/UserDefaults.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talwen"));
    QApplication::setDesktopFileName(QStringLiteral("talwen"));
    QApplication::setQuitOnLastWindowClosed(false);

    // A URL opened while Talwen runs starts a second process: it hands the URL over and leaves.
    const QStringList urls = SingleInstance::applicationUrls(QApplication::arguments().mid(1));
    SingleInstance instance(SingleInstance::defaultName());
    if (!instance.claim(urls))
        return 0;

    TalwenMacApp talwen(UserDefaults::standard());
    QObject::connect(&instance, &SingleInstance::messageReceived, &talwen, [&talwen](const QStringList &forwarded) {
        if (forwarded.isEmpty())
            AppDelegate::activateApplicationWindows();
        for (const QString &url : forwarded)
            talwen.openUrl(url);
    });
    talwen.launch();
    for (const QString &url : urls)
        talwen.openUrl(url);
    return app.exec();
}
