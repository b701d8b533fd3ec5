#include "App/AppDelegate.h"

#include "Utilities/AppNotifications.h"
#include "Utilities/DebugLog.h"
#include "Platform/NotificationCenter.h"

#include <QApplication>
#include <QRegularExpression>
#include <QWidget>

namespace {
// The scheme and host as written: QUrl lower-cases both, and the routing is case-sensitive.
struct RawParts {
    QString scheme;
    QString host;
};

RawParts rawParts(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?://([^/?#]*))?"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return {};
    QString authority = m.captured(2);
    authority = authority.section(QLatin1Char('@'), -1); // drop user info
    static const QRegularExpression port(QStringLiteral(":[0-9]*$"));
    authority.remove(port);
    return {m.captured(1), authority};
}

} // namespace

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent)
    , activateHandler(&AppDelegate::activateApplicationWindows)
{
}

void AppDelegate::applicationDidFinishLaunching()
{
    vlog(QStringLiteral("App launched"));
}

void AppDelegate::handleUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return;
    const RawParts raw = rawParts(text);
    // Only scheme and host: the rest of a sign-in or payment return can carry tokens and ids.
    vlog(QStringLiteral("URL scheme received: ") + raw.scheme + QStringLiteral("://") + raw.host);

    auto &center = NotificationCenter::defaultCenter();
    if (raw.scheme == QLatin1String("talwen-mac")) {
        if (raw.host == QLatin1String("payment-complete"))
            center.post(talwenPaymentComplete, url);
        else if (appleCallbackHandler)
            appleCallbackHandler(url);
        return;
    }
    if (raw.host == QLatin1String("activate")) {
        if (activateHandler)
            activateHandler();
        return;
    }
    center.post(talwenPaymentCallback, url);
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
    }
}
