/*
 * Shows one fixed-size window listing top-up packs as radio buttons, with a buy button below them.
 * show builds the window once and afterwards only brings it back to the front. Each toggle records
 * the chosen pack in m_selected, and buy hands that id to onPurchase. The product ids also serve
 * as suffixes of the localisation keys for the button labels.
 */
#include "UI/Settings/TopUpWindowController.h"

#include "Utilities/L10n.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

TopUpWindowController::TopUpWindowController(QObject *parent)
    : QObject(parent)
{
}

TopUpWindowController::~TopUpWindowController()
{
    // If the window was already deleted, data() is null and the delete does nothing.
    delete m_window.data();
}

QStringList TopUpWindowController::productIds()
{
    // This order is the order of the radio buttons in the window.
    return {QStringLiteral("topup_meeting_300"), QStringLiteral("topup_meeting_600"),
            QStringLiteral("topup_meeting_1200")};
}

QString TopUpWindowController::recommendedProductId()
{
    return QStringLiteral("topup_meeting_600");
}

void TopUpWindowController::show()
{
    if (m_window) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        return;
    }

    auto *window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("topUp"));
    window->setWindowTitle(L("topup.window.title"));
    window->setFixedSize(windowWidth, windowHeight);
    auto *layout = new QVBoxLayout(window);
    auto *group = new QButtonGroup(window);
    // The selection resets to the recommended pack only when the window is built. A reused window
    // keeps the last choice.
    m_selected = recommendedProductId();
    for (const QString &id : productIds()) {
        // The label key is "topup.pack." followed by the id, for example
        // "topup.pack.topup_meeting_600".
        auto *choice = new QRadioButton(L(QStringLiteral("topup.pack.") + id), window);
        choice->setChecked(id == m_selected);
        group->addButton(choice);
        connect(choice, &QRadioButton::toggled, this, [this, id](bool on) {
            // In the exclusive group, each change sends one toggled(true) and one toggled(false),
            // and only the one that is on writes the selection.
            if (on)
                m_selected = id;
        });
        layout->addWidget(choice);
    }
    layout->addStretch(1);
    auto *buy = new QPushButton(L("topup.buy"), window);
    connect(buy, &QPushButton::clicked, this, &TopUpWindowController::purchaseSelected);
    layout->addWidget(buy);

    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The window is centred on the primary screen's available area. Without a screen, it keeps
        // the default position.
        window->move(area.center() - QPoint(windowWidth / 2, windowHeight / 2));
    }
    m_window = window;
    window->show();
    window->raise();
    window->activateWindow();
}

void TopUpWindowController::purchaseSelected()
{
    // Without an onPurchase callback, buying does nothing.
    if (onPurchase && !m_selected.isEmpty())
        onPurchase(m_selected);
}
