/*
 * Keeps at most one floating recording panel, held in QPointers so that a panel deleted when it
 * closes (WA_DeleteOnClose) reads as null. show either fronts the existing panel or builds a new
 * one around a centred RecordingOverlayView. The event filter turns the panel's layout requests
 * into one queued fitPanel, which resizes and places the panel from the view's size hint.
 * closePanel drops both pointers so the next show builds afresh.
 */
#include "UI/RecordingPanel/RecordingPanelController.h"

#include "UI/Common/FloatingWindow.h"
#include "UI/Common/ScreenPlacement.h"
#include "UI/Common/SurfaceStyle.h"
#include "UI/RecordingPanel/RecordingOverlayView.h"

#include <QEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

RecordingPanelController::RecordingPanelController(ShellActions shell, QObject *parent)
    : QObject(parent)
    , m_shell(std::move(shell))
{
}

RecordingPanelController::~RecordingPanelController()
{
    // When the panel has already been deleted, data() is null and the delete does nothing.
    delete m_panel.data();
}

void RecordingPanelController::show(AppState &appState, std::function<void()> onStop)
{
    m_appState = &appState;
    if (m_panel) {
        // An empty stop action leaves the current one in place.
        if (onStop && m_view)
            m_view->setOnStop(std::move(onStop));
        m_panel->show();
        m_panel->raise();
        return;
    }

    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("recordingPanel"));
    FloatingWindow::configure(panel, FloatingWindow::Input::receivesMouse);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new RecordingOverlayView(appState, std::move(onStop), SurfaceStyle::talwenGreen(), m_shell, panel);
    layout->addWidget(view, 0, Qt::AlignCenter);
    panel->installEventFilter(this);
    // The outline callback can outlive the view. Through this QPointer it then gets null, and
    // outline falls back to the panel's rectangle.
    QPointer<RecordingOverlayView> outlined(view);
    FloatingWindow::setOutline(panel, [outlined](const QWidget *window) {
        return RecordingOverlayView::outline(window, outlined.data());
    }, view);
    m_panel = panel;
    m_view = view;
    // The fit runs before show so the first frame already appears at its final size and place.
    fitPanel();
    panel->show();
    panel->raise();
}

void RecordingPanelController::closePanel()
{
    if (m_panel)
        m_panel->close();
    // The pointers are cleared at once rather than waiting for the deferred deletion, so show
    // builds a new panel even if the old one still exists.
    m_panel = nullptr;
    m_view = nullptr;
}

// The panel is 380 × 90, centred 10 px above the bottom of the screen's available area. A taller
// notice (a two-line upgrade card over the waveform) grows it upward instead of being cut off.
void RecordingPanelController::fitPanel()
{
    // The flag is cleared first so that a layout request raised by setGeometry can queue another
    // fit.
    m_fitQueued = false;
    if (!m_panel || !m_view)
        return;
    // A view hint of 120 gives a panel of 380 × 120, while a hint of 60 still gives 380 × 90.
    const QSize size(panelWidth, qMax(panelHeight, m_view->sizeHint().height()));
    if (QScreen *screen = ScreenPlacement::mainScreen())
        m_panel->setGeometry(ScreenPlacement::recordingPanelFrame(screen->availableGeometry(), size));
    else
        m_panel->setGeometry(QRect(QPoint(0, 0), size));
}

bool RecordingPanelController::eventFilter(QObject *watched, QEvent *event)
{
    // Several layout requests in one pass of the event loop collapse into one queued fit, which
    // runs after the layout has settled.
    if (watched == m_panel && event->type() == QEvent::LayoutRequest && !m_fitQueued) {
        m_fitQueued = true;
        QMetaObject::invokeMethod(this, &RecordingPanelController::fitPanel, Qt::QueuedConnection);
    }
    // The event is never consumed; the panel still handles its own layout.
    return QObject::eventFilter(watched, event);
}
