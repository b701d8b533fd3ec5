#include "UI/MenuBar/MenuBarController.h"

#include "App/AppState.h"
#include "Utilities/DebugLog.h"
#include "UI/Common/SurfaceStyle.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/MenuBar/MenuBarPresentation.h"
#include "UI/MenuBar/MenuBarView.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QWidget>

namespace {
// A click on the tray icon while the panel is open first closes the popup (the press lands outside
// it) and then reports the activation; an activation this soon after the close must not reopen it.
constexpr qint64 reopenGuardMs = 300;
} // namespace

MenuBarController::MenuBarController(AppState &appState, MenuBarActions actions, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_actions(std::move(actions))
    , m_tray(new QSystemTrayIcon(this))
    , m_panel(new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint))
{
    m_panel->setObjectName(QStringLiteral("menuBarPanel"));
    m_panel->setWindowTitle(QStringLiteral("Talwen"));
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_view = new MenuBarView(m_appState, m_actions, m_panel);
    layout->addWidget(m_view);
    m_panel->installEventFilter(this);
    // The panel gives way to what its rows bring up, and to any other window of ours that is
    // activated, as a menu-bar panel does when another window takes the focus.
    connect(m_view, &MenuBarView::openingAnotherWindow, m_panel, &QWidget::hide);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
        if (!m_panel || !m_panel->isVisible() || !window || window == m_panel->windowHandle())
            return;
        // Menus and tooltips opened from the panel are popups of their own; they leave it open.
        if (window->type() == Qt::Window || window->type() == Qt::Dialog)
            m_panel->hide();
    });

    m_tray->setToolTip(QStringLiteral("Talwen"));
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            togglePanel();
    });
    connect(&m_appState, &AppState::currentModeChanged, this, &MenuBarController::updateTrayIcon);
    connect(&m_appState, &AppState::isRecordingChanged, this, &MenuBarController::updateTrayIcon);
    updateTrayIcon();
}

MenuBarController::~MenuBarController()
{
    delete m_panel.data();
}

void MenuBarController::install()
{
    m_tray->show();
    if (trayAvailable())
        return;
    vlog(QStringLiteral("No system tray: the tray panel is unavailable until one appears"));
    if (!m_trayPoll) {
        m_trayPoll = new QTimer(this);
        m_trayPoll->setInterval(trayPollMs);
        connect(m_trayPoll, &QTimer::timeout, this, &MenuBarController::checkTrayAvailability);
    }
    m_trayPoll->start();
}

void MenuBarController::checkTrayAvailability()
{
    if (!m_trayPoll || !m_trayPoll->isActive() || !trayAvailable())
        return;
    m_trayPoll->stop();
    // Qt embeds the icon by itself once a tray host shows up; this only tells the log.
    vlog(QStringLiteral("System tray found: the tray panel is available"));
}

QString MenuBarController::traySymbol(TranscriptionMode mode)
{
    return MenuBarPresentation::traySymbol(mode);
}

QIcon MenuBarController::trayIcon(TranscriptionMode mode, bool isRecording, const QColor &plainColor)
{
    const QColor color = isRecording ? SurfaceStyle::talwenGreen() : plainColor;
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48})
        icon.addPixmap(SymbolIcon::pixmap(traySymbol(mode), size, color));
    return icon;
}

QPoint MenuBarController::panelPosition(const QRect &iconRect, QSize size, const QRect &available)
{
    int x = iconRect.x() + iconRect.width() / 2 - size.width() / 2;
    int y = iconRect.bottom() + 1 + 4;
    if (y + size.height() > available.bottom() + 1)
        y = iconRect.top() - 4 - size.height();
    x = qBound(available.left(), x, qMax(available.left(), available.right() + 1 - size.width()));
    y = qBound(available.top(), y, qMax(available.top(), available.bottom() + 1 - size.height()));
    return QPoint(x, y);
}

void MenuBarController::showPanel()
{
    m_panel->adjustSize();
    QRect anchor = m_tray->geometry();
    if (!anchor.isValid() || anchor.isEmpty())
        anchor = QRect(QCursor::pos(), QSize(1, 1));
    QScreen *screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), m_panel->size());
    m_panel->move(panelPosition(anchor, m_panel->size(), available));
    // The panel itself holds the focus when it opens: an activated window would otherwise hand it
    // to its first control, whose focus ring a mouse user has no use for. Tab and the arrows move
    // it onto the controls from here.
    if (QWidget *focused = m_panel->focusWidget(); focused && focused != m_panel)
        focused->clearFocus();
    m_panel->setFocus(Qt::PopupFocusReason);
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
    if (m_actions.refreshQuota)
        m_actions.refreshQuota(m_appState.userKey());
}

void MenuBarController::togglePanel()
{
    if (m_panel->isVisible()) {
        m_panel->hide();
        return;
    }
    if (m_sinceHidden.isValid() && m_sinceHidden.elapsed() < reopenGuardMs)
        return;
    showPanel();
}

bool MenuBarController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel && event->type() == QEvent::Hide) {
        m_sinceHidden.start();
        // Keyboard focus is for this opening only: the next one, by mouse, shows no focus ring.
        if (QWidget *focused = m_panel->focusWidget())
            focused->clearFocus();
    }
    return QObject::eventFilter(watched, event);
}

void MenuBarController::updateTrayIcon()
{
    m_shownMode = m_appState.currentMode();
    m_shownRecording = m_appState.isRecording();
    m_tray->setIcon(trayIcon(m_shownMode, m_shownRecording, QApplication::palette().color(QPalette::WindowText)));
}
