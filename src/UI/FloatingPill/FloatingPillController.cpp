/*
 * Creates and places two frameless top-level windows on demand. One is a 32 px round pill whose
 * face forwards presses to a stored tap handler. The other is a 140 by 28 label plate, placed
 * against the pill, or against the main screen when there is no pill. QPointer members track both
 * windows and their inner widgets, so a window deleted elsewhere reads as null. A single-shot
 * timer, restarted by every showModeLabel call, runs dismissLabel, which deletes the label window;
 * the next call then builds a fresh one. The destructor deletes whichever windows still exist.
 */
#include "UI/FloatingPill/FloatingPillController.h"

#include "UI/Common/FloatingWindow.h"
#include "UI/Common/ScreenPlacement.h"
#include "UI/Common/SurfaceStyle.h"
#include "UI/FloatingPill/PillContentView.h"

#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The label's container: a rounded black plate at 0.55 alpha.
class LabelPlate final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (FloatingWindow::isOpaque(this)) {
            // Cut to the rounded plate by the window's mask: an opaque plate of the same darkness.
            painter.fillRect(rect(), QColor(0x33, 0x33, 0x33));
            return;
        }
        // With compositing, the plate's own rounded shape and alpha give its corners and its
        // see-through look.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.55f));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

// These shapes are handed to FloatingWindow::setOutline. Each is built from the window's current
// rect, so the 32 px pill window becomes a circle, and the label becomes a rounded rect of radius
// 8, the same radius LabelPlate paints.
QPainterPath circle(const QWidget *window)
{
    QPainterPath path;
    path.addEllipse(QRectF(window->rect()));
    return path;
}

QPainterPath labelPlate(const QWidget *window)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(window->rect()), 8, 8);
    return path;
}
} // namespace

FloatingPillController::FloatingPillController(QObject *parent)
    : QObject(parent)
    , m_labelDismiss(new QTimer(this))
{
    // Each showModeLabel restarts this timer, so the label goes 1.2 s after the last call, not
    // after the first.
    m_labelDismiss->setSingleShot(true);
    m_labelDismiss->setInterval(labelLifetimeMs);
    connect(m_labelDismiss, &QTimer::timeout, this, &FloatingPillController::dismissLabel);
}

FloatingPillController::~FloatingPillController()
{
    // Both windows are created without a parent, so only this destructor deletes them. data() is
    // null for a window that is already gone, and deleting null does nothing.
    delete m_labelWindow.data();
    delete m_window.data();
}

PillContentView *FloatingPillController::pillView() const
{
    // m_pillView is only ever set to a PillContentView, so the cast holds; a view that has been
    // deleted yields null.
    return static_cast<PillContentView *>(m_pillView.data());
}

QLabel *FloatingPillController::labelText() const
{
    return static_cast<QLabel *>(m_labelText.data());
}

void FloatingPillController::show(AppState *, std::function<void()> onTap)
{
    // A second call returns before storing onTap, so the handler from the first call stays.
    if (m_window)
        return;
    m_onTap = std::move(onTap);

    // The window has no parent so that it floats on its own; it is kept in m_window and deleted by
    // the destructor.
    auto *window = new QWidget;
    window->setObjectName(QStringLiteral("floatingPill"));
    FloatingWindow::configure(window, FloatingWindow::Input::receivesMouse);
    window->setFixedSize(32, 32);
    FloatingWindow::setOutline(window, circle);
    auto *view = new PillContentView(window);
    view->move(0, 0);
    // The view reaches the controller weakly: a click after the controller is gone does nothing.
    QPointer<FloatingPillController> self(this);
    view->onMouseDown = [self] {
        if (self && self->m_onTap)
            self->m_onTap();
    };
    // With no main screen, the window keeps its default geometry.
    if (QScreen *screen = ScreenPlacement::mainScreen())
        window->setGeometry(ScreenPlacement::pillFrame(screen->availableGeometry()));
    window->show();
    window->raise();
    m_window = window;
    m_pillView = view;
}

void FloatingPillController::showModeLabel(const QString &text)
{
    // The timer is stopped here and started at the end, so it counts from zero whichever branch
    // runs.
    m_labelDismiss->stop();
    if (m_labelWindow) {
        // A label that is still open only gets new text. Its window keeps the place it was given
        // when it was built.
        if (QLabel *label = labelText())
            label->setText(text);
        m_labelWindow->show();
        m_labelWindow->raise();
    } else {
        auto *window = new QWidget;
        window->setObjectName(QStringLiteral("modeLabel"));
        FloatingWindow::configure(window, FloatingWindow::Input::ignoresMouse);
        window->setFixedSize(140, 28);
        FloatingWindow::setOutline(window, labelPlate);
        auto *plate = new LabelPlate(window);
        plate->setGeometry(0, 0, 140, 28);
        auto *label = new QLabel(plate);
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(SurfaceStyle::font(13, QFont::Medium));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(palette);
        // (0, 4) from the bottom-left corner in a 28 px plate is 4 px above its bottom edge.
        label->setGeometry(0, 28 - 4 - 20, 140, 20);
        // The label sits against the pill's current frame when a pill exists; otherwise it is
        // placed from the screen's full geometry, not the available area used for the pill.
        if (m_window) {
            window->setGeometry(ScreenPlacement::modeLabelFrame(m_window->geometry()));
        } else if (QScreen *screen = ScreenPlacement::mainScreen()) {
            window->setGeometry(ScreenPlacement::modeLabelInitialFrame(screen->geometry()));
        }
        window->show();
        window->raise();
        m_labelWindow = window;
        m_labelText = label;
    }
    m_labelDismiss->start();
}

void FloatingPillController::dismissLabel()
{
    if (!m_labelWindow)
        return;
    m_labelWindow->hide();
    // hide makes the window vanish now, and deleteLater frees it after the current event. The
    // pointers are cleared at once, so labelWindow() reads null straight away.
    m_labelWindow->deleteLater();
    m_labelWindow = nullptr;
    m_labelText = nullptr;
}

void FloatingPillController::hideWindow()
{
    // Before show(), both this and raiseWindow do nothing, because m_window is still null.
    if (m_window)
        m_window->hide();
}

void FloatingPillController::raiseWindow()
{
    if (m_window) {
        m_window->show();
        m_window->raise();
    }
}
