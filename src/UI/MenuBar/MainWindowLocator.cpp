/*
 * Picks the application's main window from a list of top-level widgets and raises it, or raises
 * every ordinary visible window. The pick tries three tests in order: an object name containing
 * "main", then an exact window title, then the first window that can take the focus.
 */
#include "UI/MenuBar/MainWindowLocator.h"

#include <QApplication>
#include <QWidget>

bool MainWindowLocator::canBecomeKey(const QWidget *window)
{
    if (!window || !window->isWindow())
        return false;
    const Qt::WindowType type = window->windowType();
    // Popups, tooltips, splash screens, tool windows and the desktop never count as windows that
    // can take the focus.
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Tool
        || type == Qt::Desktop)
        return false;
    return !window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
}

QWidget *MainWindowLocator::find(const QList<QWidget *> &windows)
{
    for (QWidget *window : windows) {
        if (window->isWindow() && window->objectName().contains(QStringLiteral("main")))
            return window;
    }
    for (QWidget *window : windows) {
        if (window->isWindow() && window->windowTitle() == QStringLiteral("Talwen"))
            return window;
    }
    for (QWidget *window : windows) {
        if (canBecomeKey(window))
            return window;
    }
    return nullptr;
}

void MainWindowLocator::bringMainWindowForward()
{
    QWidget *window = find(QApplication::topLevelWidgets());
    if (!window)
        return;
    // A minimized window needs showNormal to come back; show alone would leave it minimized.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

void MainWindowLocator::bringApplicationForward()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Hidden windows are skipped, as are those shown without activation or refusing the focus;
        // tool, popup, tooltip and splash windows are skipped below.
        if (!window->isVisible() || window->testAttribute(Qt::WA_ShowWithoutActivating)
            || window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
            continue;
        const Qt::WindowType type = window->windowType();
        if (type == Qt::Tool || type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen)
            continue;
        window->raise();
        window->activateWindow();
    }
}
