#pragma once
#include "UI/Common/ShellActions.h"

#include <QString>

#include <functional>

// What the menu-bar panel asks of the voice-typing controller and of the application. The
// application shell connects these when it builds the panel; an action left empty does nothing.
struct MenuBarActions {
    // The upgrade button: open the web payment page without a product.
    std::function<void()> openPaymentPage;
    // The panel's first appearance: the controller's one-time setup.
    std::function<void()> setup;
    // Every appearance of the panel: refresh the cached quota of this user id (the signed-in
    // user's, else the anonymous one).
    std::function<void(const QString &userId)> refreshQuota;
    // The privacy row's page, the meeting and settings rows' main window and its page.
    ShellActions shell;
};
