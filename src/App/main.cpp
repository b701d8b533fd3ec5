#include "App/AppDelegate.h"
#include "App/AppShutdown.h"
#include "App/LaunchOptions.h"
#include "App/QuitRoutine.h"
#include "App/TalwenMacApp.h"
#include "Platform/Linux/QuitSignalWatcher.h"
#include "Platform/Linux/SingleInstance.h"
#include "Platform/Linux/XdgUrlSchemes.h"
#include "Platform/UserDefaults.h"
#include "UI/Common/Theme.h"
#include "Utilities/DebugLog.h"

#include <QApplication>
#include <QSessionManager>

#include <csignal>
#include <cstdio>

namespace {

int run(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talwen"));
    QApplication::setDesktopFileName(QStringLiteral("talwen"));
    QApplication::setQuitOnLastWindowClosed(false);

    // A bad page name stops here, before a running instance hears of it.
    const LaunchOptions options = LaunchOptions::parse(QApplication::arguments().mid(1));
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "talwen: %s\n", options.error.toLocal8Bit().constData());
        return 2;
    }

    // A URL opened (or a page asked for) while Talwen runs starts a second process: it hands them
    // over and leaves.
    QStringList handOver = options.urls;
    if (options.page)
        handOver << SingleInstance::pageMessage(AppPages::rawValue(*options.page));
    SingleInstance instance(SingleInstance::defaultName());
    if (!instance.claim(handOver))
        return 0;

    // From here a request to end (logout, shutdown, Ctrl+C) waits for the event loop and ends the
    // process the way the app's own quit does, so a running meeting is saved.
    QuitSignalWatcher quitSignals;

    Theme::applyApplicationStyle();
    int code = 0;
    {
        TalwenMacApp talwen(UserDefaults::standard());
        QObject::connect(&quitSignals, &QuitSignalWatcher::received, &talwen, [&talwen](int signalNumber) {
            const bool running = talwen.quitRoutine()->isQuitting();
            vlog(QStringLiteral("Quit: received ") + QuitSignalWatcher::signalName(signalNumber) +
                 (running ? QStringLiteral(" while quitting") : QString()));
            talwen.quitRoutine()->requestQuit();
        });
        // The end of the desktop session: the session manager may end the process right after.
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &talwen, [&talwen](QSessionManager &) {
            vlog(QStringLiteral("Quit: the desktop session ends"));
            talwen.quitRoutine()->requestQuit();
        });
        QObject::connect(&instance, &SingleInstance::messageReceived, &talwen, [&talwen](const QStringList &forwarded) {
            if (forwarded.isEmpty())
                AppDelegate::activateApplicationWindows();
            for (const QString &message : forwarded) {
                if (SingleInstance::isPageMessage(message)) {
                    if (const std::optional<AppPage> page = AppPages::fromRawValue(message.section(QLatin1Char('='), 1)))
                        talwen.showPage(*page);
                    continue;
                }
                talwen.openUrl(message);
            }
        });
        if (options.page)
            talwen.setInitialPage(*options.page);
        talwen.launch();
        // The browser's way back (payment, Sign in with Apple) needs this desktop to know the
        // application's schemes; the one instance keeps that true for the program now running.
        XdgUrlSchemes::ensure(XdgUrlSchemes::Places::fromEnvironment());
        for (const QString &url : options.urls)
            talwen.openUrl(url);
        code = app.exec();
        // Requests still running end now, while the objects waiting for them still stand.
        AppShutdown::finishPendingWork();
    }
    // What the teardown cancelled wakes once more before the application object goes.
    AppShutdown::finishPendingWork();
    // Settings still being written behind reach the file before the process ends.
    UserDefaults::standard().flush();
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    // A write past a file-size limit (ulimit -f) then fails as one to a full disk does: what could
    // not be saved is kept and saved again, instead of the process ending with it unsaved. Caught
    // rather than ignored, so the programs it starts get the default back.
    struct sigaction fileTooLarge {};
    fileTooLarge.sa_handler = [](int) {};
    sigemptyset(&fileTooLarge.sa_mask);
    ::sigaction(SIGXFSZ, &fileTooLarge, nullptr);
    AppShutdown::endProcess(run(argc, argv));
}
