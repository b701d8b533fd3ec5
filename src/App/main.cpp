#include "App/AppState.h"
#include "App/DebugLog.h"
#include "Platform/UserDefaults.h"

#include <QApplication>
#include <QMainWindow>
#include <QSystemTrayIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talwen"));
    QApplication::setQuitOnLastWindowClosed(false);

    AppState state(UserDefaults::standard());

    QMainWindow window;
    window.setObjectName(QStringLiteral("main"));
    window.setWindowTitle(QStringLiteral("Talwen"));
    window.resize(1180, 760);
    window.show();

    QSystemTrayIcon tray;
    tray.setIcon(QIcon(QStringLiteral(":/icons/mic.fill.svg")));
    tray.show();

    vlog(QStringLiteral("Talwen started"));
    return app.exec();
}
