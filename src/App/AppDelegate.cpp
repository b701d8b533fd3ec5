#include "App/AppDelegate.h"

#include "Utilities/AppNotifications.h"
#include "Utilities/DebugLog.h"
#include "Utilities/RawUrlParts.h"
#include "Platform/Linux/X11WindowActivation.h"
#include "Platform/NotificationCenter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent)
    , activateHandler(&AppDelegate::activateApplicationWindows)
{
}

void AppDelegate::applicationDidFinishLaunching()
{
    vlog(QStringLiteral("App launched"));
}

void AppDelegate::handleUrl(const QString &given)
{
    // Schemes are case-insensitive ("TALWEN://activate" is ours); hosts are compared as written.
    const QString text = RawUrlParts::withLowerCaseScheme(given);
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return;
    const RawUrlParts raw = RawUrlParts::of(text);
    // Only scheme and host: the rest of a sign-in or payment return can carry tokens and ids.
    vlog(QStringLiteral("URL scheme received: ") + raw.scheme + QStringLiteral("://") + raw.host);

    auto &center = NotificationCenter::defaultCenter();
    if (raw.scheme == QLatin1String("talwen-mac")) {
        if (raw.host == QLatin1String("payment-complete"))
            center.post(talwenPaymentComplete, url);
        else if (appleCallbackHandler)
            appleCallbackHandler(text);
        return;
    }
    if (raw.host == QLatin1String("activate")) {
        if (activateHandler)
            activateHandler();
        return;
    }
    // The raw text: its handler compares the host exactly.
    center.post(talwenPaymentCallback, text);
}

void AppDelegate::activateApplicationWindows()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (!w->isWindow() || w->testAttribute(Qt::WA_ShowWithoutActivating)
            || (w->windowFlags() & Qt::WindowDoesNotAcceptFocus) || w->windowType() == Qt::Popup
            || w->windowType() == Qt::ToolTip || w->objectName().isEmpty())
            continue;
        if (w->isMinimized())
            w->showNormal();
        else
            w->show();
        w->raise();
        w->activateWindow();
        // "talwen://activate" comes from another application (the browser): forward regardless
        // of it, as the platform's activation ignoring other applications does.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            X11WindowActivation::activate(w->winId());
    }
}
