/*
 * Checks how AppDelegate sorts incoming URL texts into three outcomes: a notification posted
 * through the default NotificationCenter, a call to its apple callback handler, or a call to its
 * activate handler. It also checks what AppDelegate logs about each URL. The SingleInstance tests
 * check that a second launch forwards its arguments to the first over a socket path, and that a
 * file already at that path does not stop a claim. route() builds a fresh delegate for each URL
 * and records every outcome into a Routed value, so each table row is checked on its own.
 */
#include "App/AppDelegate.h"
#include "Utilities/AppNotifications.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Linux/SingleInstance.h"

#include "support/DebugLogCapture.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Everything one handleUrl call produced: the last notification name and its object read as a URL,
// the URL given to the apple handler (left invalid when it never ran), and how many activations
// ran.
struct Routed {
    QString notification;
    QUrl object;
    QUrl apple;
    int activations = 0;
};

// Routes one text through a fresh AppDelegate, with observers on both payment notification names
// registered against a context object that lives only for this call. The lambdas capture r by
// reference, so everything they record must happen before the function returns.
Routed route(const QString &text)
{
    Routed r;
    QObject context;
    AppDelegate delegate;
    delegate.appleCallbackHandler = [&](const QString &url) { r.apple = QUrl(url); };
    delegate.activateHandler = [&] { ++r.activations; };
    auto &center = NotificationCenter::defaultCenter();
    // Both names get an observer so a row can tell which of the two was posted; name is captured
    // by value so each lambda records its own.
    for (const QString &name : {talwenPaymentComplete, talwenPaymentCallback}) {
        center.addObserver(name, &context, [&r, name](const QVariant &object) {
            r.notification = name;
            r.object = QUrl(object.toString());
        });
    }
    // The checks read r right after this call, so every outcome a row expects must happen inside
    // handleUrl, not on a later event loop turn.
    delegate.handleUrl(text);
    return r;
}

TEST(AppDelegate, RoutesTheApplicationUrls)
{
    // One row: the URL text, the notification expected (a null QString for none), whether the
    // apple handler should get a URL, and how many activations should run.
    struct Case {
        const char *url;
        QString notification;
        bool apple;
        int activations;
    };
    // On talwen-mac, every host except the exact payment-complete goes to the apple handler,
    // including an empty host and a host that differs only in case. On talwen, only the exact host
    // activate activates, and every other host, empty included, posts the payment callback. The
    // empty text does nothing.
    const Case cases[] = {
        {"talwen-mac://payment-complete?plan=pro", talwenPaymentComplete, false, 0},
        {"talwen-mac://apple-callback?code=abc&state=s", QString(), true, 0},
        {"talwen-mac://", QString(), true, 0},
        {"talwen-mac://Payment-Complete", QString(), true, 0}, // routing is case-sensitive
        {"talwen://activate", QString(), false, 1},
        {"talwen://payment-success?order=1", talwenPaymentCallback, false, 0},
        {"talwen://", talwenPaymentCallback, false, 0},
        // Schemes are case-insensitive; hosts are not.
        {"TALWEN-MAC://payment-complete", talwenPaymentComplete, false, 0},
        {"Talwen-Mac://apple-callback?code=abc", QString(), true, 0},
        {"TALWEN://activate", QString(), false, 1},
        {"TaLwEn://payment-success?order=1", talwenPaymentCallback, false, 0},
        {"TALWEN://Activate", talwenPaymentCallback, false, 0},
        {"", QString(), false, 0},
    };
    for (const Case &c : cases) {
        const Routed r = route(QString::fromUtf8(c.url));
        EXPECT_EQ(r.notification, c.notification) << c.url;
        // A default-constructed QUrl is invalid, so an invalid r.apple means the handler never
        // ran.
        EXPECT_EQ(r.apple.isValid(), c.apple) << c.url;
        EXPECT_EQ(r.activations, c.activations) << c.url;
        if (!c.notification.isEmpty()) {
            // The notification object must equal the whole input URL, so the delegate passes the
            // query along, not just the host.
            EXPECT_EQ(r.object, QUrl(QString::fromUtf8(c.url))) << c.url;
            EXPECT_TRUE(r.object.toString().startsWith(QLatin1String("talwen"))) << c.url;
        }
        if (c.apple) {
            EXPECT_TRUE(r.apple.toString().startsWith(QLatin1String("talwen-mac:"))) << c.url;
        }
    }
}

// The logged line keeps only the scheme and host; the query, with its code and id_token, must not
// reach the log.
TEST(AppDelegate, LogsOnlySchemeAndHost)
{
    testing_support::DebugLogCapture log;
    route(QStringLiteral("talwen-mac://apple-callback?code=SECRET-CODE&id_token=SECRET-TOKEN"));
    EXPECT_EQ(log.matching(QStringLiteral("URL scheme received")),
              QStringList{QStringLiteral("URL scheme received: talwen-mac://apple-callback")});
    EXPECT_FALSE(log.contains(QStringLiteral("SECRET")));
    route(QStringLiteral("TALWEN://activate"));
    EXPECT_TRUE(log.matching(QStringLiteral("URL scheme received")).contains(QStringLiteral("URL scheme received: talwen://activate")));
}

// The first instance claims the socket name. The second fails to claim and sends its arguments
// instead, and the first receives them through messageReceived.
TEST(SingleInstance, ASecondLaunchForwardsItsArgumentsAndStepsBack)
{
    QTemporaryDir dir;
    const QString name = dir.path() + QStringLiteral("/talwen.sock");
    SingleInstance first(name);
    ASSERT_TRUE(first.claim({}));
    QStringList received;
    bool got = false;
    QObject::connect(&first, &SingleInstance::messageReceived, [&](const QStringList &args) {
        received = args;
        got = true;
    });

    SingleInstance second(name);
    EXPECT_FALSE(second.claim({QStringLiteral("talwen://activate")}));
    // Delivery is asynchronous, so the test spins until the slot has run instead of checking right
    // after claim.
    ASSERT_TRUE(testing_support::waitUntil([&] { return got; }));
    EXPECT_EQ(received, QStringList{QStringLiteral("talwen://activate")});
}

// A regular file already at the socket path must not count as a running instance.
TEST(SingleInstance, AStaleSocketDoesNotBlockTheNextInstance)
{
    QTemporaryDir dir;
    const QString name = dir.path() + QStringLiteral("/talwen.sock");
    {
        QFile stale(name);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    SingleInstance instance(name);
    EXPECT_TRUE(instance.claim({}));
}

} // namespace
