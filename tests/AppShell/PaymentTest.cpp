// The payment page and its two returns, through the URL routing, against the fake backend.
#include "AppShell/ShellRig.h"

#include "Auth/AppleSignInWeb.h"
#include "Utilities/BuildSettings.h"

#include "UI/Common/KitButton.h"
#include "UI/Main/Pages/Settings/TopUpPickerView.h"
#include "UI/Main/Pages/Settings/TopUpWindowController.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"

#include <gtest/gtest.h>

#include <QWidget>

using namespace shell_testing;
using namespace std::chrono_literals;

namespace {

// Each test gets a fresh ShellRig, set up and settled. The surfaced counter is then zeroed, so it
// counts only what the test itself brings forward.
class Payments : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.setUpAndSettle();
        rig.surfaced = 0;
    }
    // Routes a URL as a second launch would hand it over.
    void open(const QString &url) { rig.app->openUrl(url); }

    ShellRig rig;
};

// openPaymentPage builds pay.html on the backend with userId and then the payment-success
// callback, with an optional productId percent-encoded last. For example, "topup 300&x=1" becomes
// topup%20300%26x%3D1, so its & and = cannot start new query items.
TEST_F(Payments, PageCarriesTheUserAndTheCallbackInOrder)
{
    testing_support::DebugLogCapture log;
    rig.controller().openPaymentPage();
    rig.controller().openPaymentPage(QStringLiteral("topup 300&x=1"));
    ASSERT_EQ(rig.opener.opened.size(), 2);

    const QString base = rig.backend.baseUrl().toString() + QStringLiteral("/pay.html");
    // The expected userId is the state's key, percent-encoded the same way.
    const QString user = QString::fromLatin1(QUrl::toPercentEncoding(rig.state().userKey()));
    EXPECT_TRUE(rig.state().userKey().startsWith("anon_")); // signed out
    EXPECT_EQ(rig.opener.opened[0].toString(QUrl::FullyEncoded),
              base + "?userId=" + user + "&callback=talwen://payment-success");
    EXPECT_EQ(rig.opener.opened[1].toString(QUrl::FullyEncoded),
              base + "?userId=" + user + "&callback=talwen://payment-success&productId=topup%20300%26x%3D1");
    // The log names the page, never the user.
    EXPECT_EQ(log.matching("Opening payment page: "), QStringList(2, QStringLiteral("Opening payment page: ") + base));
    EXPECT_FALSE(log.contains(rig.state().userKey()));
}

// A paid order: the orderId from the callback is checked at /order/o1/status, the answer's plan
// names the upgrade, and exactly one quota refresh follows.
TEST_F(Payments, CallbackConfirmsAPaidOrder)
{
    rig.backend.route("GET", "/order/o1/status", ScriptedResponse::json(200, obj(R"({"status":"paid","plan":"pro"})")));
    testing_support::DebugLogCapture log;

    open(QStringLiteral("talwen://payment-success?orderId=o1&plan=pro"));
    // The confirmation arrives asynchronously in the error message slot, so the test waits for the
    // slot to fill.
    ASSERT_TRUE(waitUntil([&] { return rig.state().errorMessage().has_value(); }));

    EXPECT_EQ(rig.state().errorMessage(), QStringLiteral("Upgraded to Pro!"));
    EXPECT_TRUE(rig.state().errorMessageIsConfirmation());
    EXPECT_EQ(rig.requestsTo("GET", "/order/o1/status"), 1);
    EXPECT_EQ(rig.requestsTo("GET", "/quota"), 1);
    EXPECT_TRUE(log.contains("Payment callback: orderId=o1, plan=pro"));
    EXPECT_TRUE(log.contains("Payment confirmed, upgraded to Pro"));
    // The incoming URL is logged by scheme and host only, without orderId or plan.
    EXPECT_EQ(log.matching("URL scheme received: "), QStringList{"URL scheme received: talwen://payment-success"});

    // The confirmation stays 5 s on the virtual clock. At 4999 ms it is still there, and one more
    // millisecond clears both the message and its confirmation flag.
    rig.timers->advance(4999ms);
    EXPECT_TRUE(rig.state().errorMessage().has_value());
    rig.timers->advance(1ms);
    EXPECT_FALSE(rig.state().errorMessage().has_value());
    EXPECT_FALSE(rig.state().errorMessageIsConfirmation());
}

TEST_F(Payments, CallbackRows)
{
    // Reading the rows: a pending status shows no message and refreshes no quota. Without an
    // orderId there is no order lookup, and the upgrade defaults to Plus. The plan is matched
    // case-sensitively, so PRO also falls back to Plus. An orderId with a slash is percent-encoded
    // into one path segment. An orderId of .. is refused without any request. A non-JSON error
    // answer counts as unconfirmed.
    struct Row {
        const char *url;
        const char *orderPath; // requested order path, or null for none
        const char *orderAnswer;
        const char *logLine;
        // The message text expected in the slot; nullopt means no message may appear.
        std::optional<QString> message;
    };
    const Row rows[] = {
        {"talwen://payment-success?orderId=o2&plan=pro", "/order/o2/status", R"({"status":"pending"})",
         "Payment not confirmed: pending", std::nullopt},
        {"talwen://payment-success", nullptr, nullptr, "Payment callback: orderId=nil, plan=nil",
         QStringLiteral("Upgraded to Plus!")},
        {"talwen://payment-success?plan=PRO", nullptr, nullptr, "Payment confirmed, upgraded to Plus",
         QStringLiteral("Upgraded to Plus!")},
        {"talwen://payment-success?plan=free&orderId=a/b", "/order/a%2Fb/status", R"({"status":"paid"})",
         "Payment confirmed, upgraded to Free", QStringLiteral("Upgraded to Free!")},
        {"talwen://payment-success?orderId=..", nullptr, nullptr, "Payment not confirmed: nil", std::nullopt},
        {"talwen://payment-success?orderId=o3", "/order/o3/status", "not json", "Payment not confirmed: nil",
         std::nullopt},
    };
    for (const Row &row : rows) {
        // Each row starts with an empty message slot and request list, so the checks count only
        // this row's effects.
        rig.state().setErrorMessage(std::nullopt);
        rig.backend.clearRequests();
        if (row.orderPath) {
            // A body starting with { is served as a JSON 200 answer; anything else is served as a
            // raw 500 answer.
            rig.backend.route("GET", row.orderPath,
                              row.orderAnswer[0] == '{' ? ScriptedResponse::json(200, obj(row.orderAnswer))
                                                        : ScriptedResponse::raw(500, row.orderAnswer));
        }
        testing_support::DebugLogCapture log;
        open(QString::fromLatin1(row.url));
        ASSERT_TRUE(waitUntil([&] { return log.contains(row.logLine) && (!row.message || rig.state().errorMessage()); }))
            << row.url << "\n" << log.text().toStdString();
        // A short real wait lets any late extra request or message show up before the counts are
        // checked.
        QTest::qWait(50);
        EXPECT_EQ(rig.state().errorMessage(), row.message) << row.url;
        EXPECT_EQ(rig.requestsTo("GET", "/quota"), row.message ? 1 : 0) << row.url;
        const auto requests = rig.backend.requests();
        // Counts every order lookup, so a request to a wrongly encoded path is caught as well.
        const int orderRequests = int(std::count_if(requests.begin(), requests.end(),
                                                    [](const auto &r) { return r.path.startsWith("/order/"); }));
        EXPECT_EQ(orderRequests, row.orderPath ? 1 : 0) << row.url;
        if (row.orderPath) {
            EXPECT_EQ(rig.requestsTo("GET", row.orderPath), 1) << row.url;
        }
    }
}

// handlePaymentCallback itself ignores any host other than payment-success: it logs nothing and
// asks the backend for nothing.
TEST_F(Payments, CallbackWithAnotherHostDoesNothing)
{
    testing_support::DebugLogCapture log;
    rig.controller().handlePaymentCallback(QStringLiteral("talwen://payment-failed?orderId=o1"));
    QTest::qWait(50);
    EXPECT_TRUE(log.messages().isEmpty());
    EXPECT_TRUE(rig.backend.requests().isEmpty());
}

// The routing hands the raw text on: a host that differs only in letter case is not the
// callback, though QUrl would read it as one.
TEST_F(Payments, PaymentCallbackHostIsMatchedExactly)
{
    rig.backend.route("GET", "/order/o1/status", ScriptedResponse::json(200, obj(R"({"status":"paid","plan":"pro"})")));
    testing_support::DebugLogCapture log;
    open(QStringLiteral("talwen://PAYMENT-SUCCESS?orderId=o1&plan=pro"));
    open(QStringLiteral("talwen://Payment-Success?orderId=o1&plan=pro"));
    // An exact callback behind them: once it is confirmed, the two before it have had their turn.
    open(QStringLiteral("talwen://payment-success?plan=plus"));
    // The URLs are handled in order, so once the last one has confirmed, the two mixed-case ones
    // have already been dropped. Only one callback line and no order lookup may appear.
    ASSERT_TRUE(waitUntil([&] { return rig.state().errorMessage().has_value(); }));
    EXPECT_EQ(rig.state().errorMessage(), QStringLiteral("Upgraded to Plus!"));
    EXPECT_EQ(log.matching("Payment callback: "), QStringList{QStringLiteral("Payment callback: orderId=nil, plan=plus")});
    EXPECT_EQ(rig.requestsTo("GET", "/order/o1/status"), 0);
}

// Starts the web sign-in flow and builds a callback carrying the flow's state and an id_token
// whose claims hold the expected aud and the flow's nonce. Only the exact lowercase apple-callback
// host may complete the flow.
TEST_F(Payments, AppleCallbackHostIsMatchedExactly)
{
    QCoro::Task<AppleSignInWeb::Result> flow = AppleSignInWeb::shared().startInternal();
    ASSERT_EQ(rig.opener.opened.size(), 1);
    const QUrlQuery authorization(rig.opener.opened.last());
    const QString nonce = authorization.queryItemValue(QStringLiteral("nonce"));
    // The token's middle part is the compact JSON claims in unpadded base64url, as a JWT payload
    // is encoded.
    const QByteArray claims = QJsonDocument(QJsonObject{{"aud", BuildSettings::appleServicesId()}, {"nonce", nonce}})
                                  .toJson(QJsonDocument::Compact);
    const QString token = QStringLiteral("eyJhbGciOiJSUzI1NiJ9.")
        + QString::fromLatin1(claims.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + QStringLiteral(".c2ln");
    const QString query = QStringLiteral("?state=") + authorization.queryItemValue(QStringLiteral("state"))
        + QStringLiteral("&id_token=") + token;

    for (const char *other : {"talwen-mac://APPLE-CALLBACK", "talwen-mac://Apple-Callback"}) {
        open(QString::fromLatin1(other) + query);
        // Posted events are delivered, so a wrongly accepted callback would have had its chance to
        // finish the flow before isReady is checked.
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(flow.isReady()) << other;
    }
    open(QStringLiteral("talwen-mac://apple-callback") + query);
    // runSync drives the flow to its end; the result must carry the token from the exact callback.
    const AppleSignInWeb::Result result = runSync(std::move(flow));
    EXPECT_EQ(result.idToken, token);
}

// payment-complete picks its message in order: a minutes value gives the top-up text, otherwise a
// plan gives the plan text, otherwise the generic text is used. Each row also brings the main
// window forward once, fails the signed-out profile reload, refreshes the quota with the anonymous
// key, opens no payment page, and has the banner cleared within 6 s.
TEST_F(Payments, FinishedPurchaseRows)
{
    struct Row {
        const char *url;
        QString message;
    };
    const Row rows[] = {
        {"talwen-mac://payment-complete?type=topup&minutes=450&plan=pro",
         fillFormat(L("payment.success.topup"), {QStringLiteral("450")})},
        {"talwen-mac://payment-complete?type=topup&plan=pro", fillFormat(L("payment.success.plan"), {QStringLiteral("Pro")})},
        {"talwen-mac://payment-complete", L("payment.success.generic")},
    };
    for (const Row &row : rows) {
        rig.state().setPaymentSuccessMessage(std::nullopt);
        rig.backend.clearRequests();
        rig.surfaced = 0;
        testing_support::DebugLogCapture log;
        open(QString::fromLatin1(row.url));
        ASSERT_TRUE(waitUntil([&] { return rig.state().paymentSuccessMessage().has_value(); })) << row.url;
        EXPECT_EQ(rig.state().paymentSuccessMessage(), row.message) << row.url;
        EXPECT_EQ(rig.surfaced, 1) << row.url;
        // Signed out: the profile reload fails and is logged; the quota refresh uses the anonymous id.
        EXPECT_EQ(log.matching("payment-complete: authSession.refreshMe failed ").size(), 1) << row.url;
        ASSERT_EQ(rig.requestsTo("GET", "/quota"), 1) << row.url;
        EXPECT_TRUE(rig.backend.requestsTo("GET", "/quota").first().query.startsWith(
            "userId=" + QUrl::toPercentEncoding(rig.state().userKey())));
        EXPECT_EQ(rig.paymentPages().size(), 0);
        rig.timers->advance(6s);
        EXPECT_FALSE(rig.state().paymentSuccessMessage().has_value()) << row.url;
    }
}

// The clear that handlePaymentComplete schedules removes only the message it set itself: a
// different banner set at 3 s is still there after 6 s in total.
TEST_F(Payments, FinishedPurchaseClearOnlyRemovesItsOwnMessage)
{
    runSync(rig.controller().handlePaymentComplete(QUrl("talwen-mac://payment-complete?plan=plus")));
    rig.timers->advance(3s);
    rig.state().setPaymentSuccessMessage(QStringLiteral("a later banner"));
    rig.timers->advance(3s);
    EXPECT_EQ(rig.state().paymentSuccessMessage(), QStringLiteral("a later banner"));
}

// On Plus, showTopUp brings the main window forward with the upgrade prompt and no top-up window.
// On Pro it shows a 420×460 window with the 1200-minute meeting product preselected, and buying
// opens a payment page with that productId.
TEST_F(Payments, TopUpNeedsPro)
{
    rig.state().setUserPlan(UserPlan::plus);
    rig.controller().showTopUp();
    EXPECT_EQ(rig.surfaced, 1);
    EXPECT_TRUE(rig.state().showingProUpgradePrompt());
    EXPECT_EQ(rig.topUp()->window(), nullptr);

    rig.state().setUserPlan(UserPlan::pro);
    rig.controller().showTopUp();
    // Still 1: the Pro path opens its own window without bringing the main window forward again.
    EXPECT_EQ(rig.surfaced, 1);
    QWidget *window = rig.topUp()->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(420, 460));
    EXPECT_EQ(rig.topUp()->selectedProductId(), "com.talwen.topup.meeting.1200min");

    rig.topUp()->picker()->purchaseButton()->click();
    ASSERT_EQ(rig.paymentPages().size(), 1);
    EXPECT_EQ(QUrlQuery(rig.paymentPages().first()).queryItemValue("productId"), "com.talwen.topup.meeting.1200min");
}

} // namespace
