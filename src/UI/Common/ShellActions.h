#pragma once
#include <QString>
#include <QUrl>

#include <functional>

// What a view asks of the running application beyond its own state: open an address in the
// default browser, post one of the application's notifications, bring the main window forward.
// The composition root provides them (AppServices::shellActions); a view given none does nothing
// for them, so a view under test reaches nothing process-wide unless the test hands it these.
struct ShellActions {
    std::function<void(const QUrl &url)> openUrl;
    std::function<void(const QString &name)> postNotification;
    std::function<void()> bringMainWindowForward;
};
