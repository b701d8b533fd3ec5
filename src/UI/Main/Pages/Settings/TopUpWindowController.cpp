#include "UI/Main/Pages/Settings/TopUpWindowController.h"

#include "UI/Common/ScreenPlacement.h"
#include "UI/Main/Pages/Settings/TopUpCatalog.h"
#include "UI/Main/Pages/Settings/TopUpPickerView.h"

#include <QScreen>

TopUpWindowController::TopUpWindowController(QObject *parent)
    : QObject(parent)
{
}

TopUpWindowController::~TopUpWindowController()
{
    // The window is top-level, not a child: it goes with its controller.
    delete m_window.data();
}

QWidget *TopUpWindowController::window() const
{
    return m_window;
}

TopUpPickerView *TopUpWindowController::picker() const
{
    return qobject_cast<TopUpPickerView *>(m_window.data());
}

QString TopUpWindowController::selectedProductId() const
{
    const TopUpPickerView *view = picker();
    return view ? view->selected() : QString();
}

void TopUpWindowController::show()
{
    if (m_window) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        return;
    }

    const QList<TopUpPack> &packs = TopUpCatalog::packs();
    const std::function<void(const QString &)> purchase = onPurchase;
    QPointer<TopUpWindowController> self(this);
    auto *window = new TopUpPickerView(
        [purchase](const QString &productId) {
            if (purchase)
                purchase(productId);
        },
        [self] {
            if (self)
                self->dismiss();
        },
        TopUpCatalog::initialSelection(packs), packs);
    window->setWindowFlags(Qt::Window);
    // No title text: the design hides the title; the window manager's frame stays on this desktop.
    window->setWindowTitle(QString());
    window->setFixedSize(windowWidth, windowHeight);
    if (QScreen *screen = ScreenPlacement::mainScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(windowWidth / 2, windowHeight / 2));
    }
    m_window = window;
    window->show();
    window->raise();
    window->activateWindow();
}

void TopUpWindowController::dismiss()
{
    if (!m_window)
        return;
    // Called from the window's own buttons: it goes once their signal has returned.
    QWidget *window = m_window;
    m_window = nullptr;
    window->hide();
    window->deleteLater();
}
