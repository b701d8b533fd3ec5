#pragma once
#include <QList>

class QWidget;

// Finds the main window among the application's top-level windows: the first whose object name
// (the window's identifier) contains "main", else the first titled "Talwen", else the first that
// can take the keyboard focus.
namespace MainWindowLocator {

QWidget *find(const QList<QWidget *> &windows);
// Whether a top-level window could become the focused window.
bool canBecomeKey(const QWidget *window);
// Brings the main window forward and gives it the focus; only raises the application when none.
void bringMainWindowForward();
// Brings the application's ordinary windows to the front. Windows that never take the focus
// (the floating pill, the recording panel) are left alone.
void bringApplicationForward();

} // namespace MainWindowLocator
