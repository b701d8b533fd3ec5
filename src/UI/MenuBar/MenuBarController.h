#pragma once
#include "Models/TranscriptionMode.h"
#include "UI/MenuBar/MenuBarActions.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>

class AppState;
class MenuBarView;
class QTimer;
class QWidget;

// The menu-bar item: a tray icon showing the current mode's symbol (green while recording) that
// opens the menu-bar panel as a frameless popup window under itself when clicked. Created once by
// the application at start-up and kept for the life of the process.
class MenuBarController final : public QObject {
    Q_OBJECT
public:
    MenuBarController(AppState &appState, MenuBarActions actions, QObject *parent = nullptr);
    ~MenuBarController() override;

    // Puts the icon into the system tray. Without a tray host (stock GNOME without an indicator
    // extension) the icon has nowhere to go: that is logged, and the tray is looked for again until
    // one appears.
    void install();
    // Looks for a tray host once; logs when one has appeared since install() found none.
    void checkTrayAvailability();
    // How the controller asks whether a tray host exists (tests replace it).
    std::function<bool()> trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    static constexpr int trayPollMs = 2000;

    QSystemTrayIcon *trayIcon() const { return m_tray; }
    QWidget *panel() const { return m_panel; }
    MenuBarView *view() const { return m_view; }

    // Opens the panel under the tray icon (or under the pointer when the tray gives no place).
    void showPanel();
    void togglePanel();

    // The tray symbol of a mode, drawn green while recording.
    static QString traySymbol(TranscriptionMode mode);
    static QIcon trayIcon(TranscriptionMode mode, bool isRecording, const QColor &plainColor);
    // Where a panel of `size` goes for a tray icon at `iconRect` within the screen area `available`:
    // under the icon, or above it when there is no room below; kept inside the area.
    static QPoint panelPosition(const QRect &iconRect, QSize size, const QRect &available);

    // The tray icon currently shown stands for this mode and recording state.
    TranscriptionMode shownMode() const { return m_shownMode; }
    bool shownRecording() const { return m_shownRecording; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateTrayIcon();

    AppState &m_appState;
    MenuBarActions m_actions;
    QSystemTrayIcon *m_tray;
    QPointer<QWidget> m_panel;
    MenuBarView *m_view;
    QElapsedTimer m_sinceHidden;
    QTimer *m_trayPoll = nullptr;
    TranscriptionMode m_shownMode = TranscriptionMode::polish;
    bool m_shownRecording = false;
};
