/*
 * Drives Google sign-in end to end against a fake identity provider, with a fake browser
 * registered as the URL opener. When the flow opens the authorization address, the browser reads
 * the loopback port and the state from it. On the next event-loop turn it runs the test's visit
 * callback, which sends a raw HTTP redirect to the flow's local listener and keeps the reply.
 * Tests check the opened address, the exact page bytes, the form body of the token exchange, the
 * user-info request and that the listener closes. TearDown restores the listen timeout and checks
 * that no token or code text reached the debug log.
 */
#include "Auth/GoogleSignIn.h"
#include "Auth/GoogleSignInError.h"
#include "Models/DecodingError.h"
#include "Platform/UrlOpener.h"
#include "Utilities/BuildSettings.h"

#include "AuthTestSupport.h"
#include "fakes/FakeIdentityProvider.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <functional>

namespace {

using namespace auth_testing;
using fakes::FakeIdentityProvider;
using network_testing::ownHeaders;
using testing_support::runSync;
using testing_support::waitUntil;
using namespace std::chrono_literals;

// The two pages, written out independently of the product's code.
const QByteArray expectedSuccessPage = R"(<html>
<head>
<meta charset="utf-8">
<title>Talwen · Signed in</title>
<style>
  body { font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", sans-serif;
         text-align: center; padding: 60px 24px; color: #1f2937; }
  h2 { color: #22c55e; margin-bottom: 8px; }
  p { color: #4b5563; line-height: 1.6; }
  a.button {
    display: inline-block; margin-top: 24px;
    padding: 12px 28px; border-radius: 8px;
    background: #22c55e; color: white; font-weight: 600;
    text-decoration: none; font-size: 14px;
  }
  a.button:hover { background: #16a34a; }
</style>
</head>
<body>
<h2>✓ 登录成功！</h2>
<p>正在自动返回 Talwen…<br>如果没有自动跳转，请点击下方按钮。</p>
<a class="button" href="talwen://activate">打开 Talwen</a>
<script>
  // Auto-return: try the URL scheme right away. Browsers
  // that block this silently degrade — the button above
  // is the manual fallback.
  window.location.href = "talwen://activate";
</script>
</body>
</html>)";

const QByteArray expectedFailurePage = R"(<html><body style="font-family:-apple-system;text-align:center;padding:60px;">
<h2 style="color:#dc2626;">Sign in failed</h2>
<p>Please try again from Talwen.</p>
</body></html>)";

// Every listener reply starts with this header, success or failure, and asks the browser to close
// the connection.
const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n";

// Plays the browser: when the application opens Google's page, it sends the redirect request that
// `requestFor` builds from the opened address to the loopback port named in it.
class FakeBrowser final : public UrlOpener {
public:
    // Registers itself as the shared opener for its lifetime so the flow opens addresses through
    // it. The destructor clears the registration so no later test reaches a destroyed object.
    FakeBrowser() { UrlOpener::setShared(this); }
    ~FakeBrowser() override { UrlOpener::setShared(nullptr); }

    bool open(const QUrl &url) override
    {
        opened.append(url);
        // The zero-delay timer sends the redirect from the event loop after open has returned, not
        // from inside the flow's call to open.
        QTimer::singleShot(0, [this, url] {
            const QUrlQuery query(url);
            // The port comes from the redirect_uri parameter and stays -1 until an address that
            // names one is opened.
            port = QUrl(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)).port();
            state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
            if (visit)
                visit(*this);
        });
        return true;
    }
    // Writes the raw bytes to the loopback port through the fake provider's helper and returns
    // whatever the listener answered.
    QByteArray send(const QByteArray &request) { return FakeIdentityProvider::sendRaw(quint16(port), request); }
    // Builds a GET of the root path carrying the given query, the shape the listener takes as the
    // redirect.
    QByteArray redirect(const QByteArray &query)
    {
        return send("GET /?" + query + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n");
    }

    // Runs once per opened address; a test sets it before sign-in to choose what the browser
    // sends.
    std::function<void(FakeBrowser &)> visit;
    QList<QUrl> opened;
    // The listener replies the visit collected, in order.
    QList<QByteArray> replies;
    int port = -1;
    QString state;
};

class GoogleSignInTest : public ::testing::Test {
protected:
    // Default provider answers make the flow succeed; individual tests replace them.
    void SetUp() override
    {
        provider.answerTokens(ScriptedResponse::json(200, obj(R"({"access_token":"g-access","refresh_token":"g-refresh",
            "id_token":"g-id","token_type":"Bearer","expires_in":3599,"scope":"openid"})")));
        provider.answerUserInfo(ScriptedResponse::json(200, obj(R"({"email":"ann@gmail.com","name":"Ann","id":"1"})")));
    }
    void TearDown() override
    {
        // Restores the full timeout in case a test shortened it, so later tests are not affected.
        GoogleSignIn::setListenTimeoutForTesting(120s);
        const QString log = logText();
        // Checks both the decoded and the percent-encoded form of the authorization code, as well
        // as every provider token.
        for (const char *secret : {"g-access", "g-refresh", "g-id", "4/0Ab", "4%2F0Ab"})
            EXPECT_FALSE(log.contains(QString::fromLatin1(secret))) << secret;
    }
    // The browser answers with a redirect whose query the test builds from the state the flow put
    // in the address.
    void redirectWith(std::function<QByteArray(const QString &state)> query)
    {
        browser.visit = [query](FakeBrowser &b) { b.replies.append(b.redirect(query(b.state))); };
    }

    FakeIdentityProvider provider;
    FakeBrowser browser;
};

TEST_F(GoogleSignInTest, ASignInRunsTheWholeFlowWithStateAndPkce)
{
    // The code arrives percent-encoded and must reach the token exchange as the same form-encoded
    // value.
    redirectWith([](const QString &state) { return "code=4%2F0Ab&scope=email%20openid&state=" + state.toLatin1(); });
    const GoogleSignIn::AuthResult result = runSync(GoogleSignIn::signIn());
    EXPECT_EQ(result.email, QStringLiteral("ann@gmail.com"));
    EXPECT_EQ(result.name, QStringLiteral("Ann"));
    EXPECT_EQ(result.idToken, QStringLiteral("g-id"));
    EXPECT_EQ(result.accessToken, QStringLiteral("g-access"));
    EXPECT_EQ(result.refreshToken, QStringLiteral("g-refresh"));

    // The authorization address.
    ASSERT_EQ(browser.opened.size(), 1);
    const QUrl opened = browser.opened.first();
    EXPECT_EQ(opened.toString(QUrl::RemoveQuery), provider.baseUrl().toString() + QStringLiteral("/o/oauth2/v2/auth"));
    const QUrlQuery query(opened);
    QStringList names;
    for (const auto &item : query.queryItems())
        names << item.first;
    // Both the set of parameters and their order are fixed.
    EXPECT_EQ(names, (QStringList{"client_id", "redirect_uri", "response_type", "scope", "access_type", "prompt", "state",
                                  "code_challenge", "code_challenge_method"}));
    const QString redirect = QStringLiteral("http://127.0.0.1:") + QString::number(browser.port);
    EXPECT_EQ(query.queryItemValue("redirect_uri", QUrl::FullyDecoded), redirect);
    EXPECT_EQ(query.queryItemValue("client_id", QUrl::FullyDecoded), BuildSettings::googleClientId());
    EXPECT_EQ(query.queryItemValue("response_type"), QStringLiteral("code"));
    EXPECT_EQ(query.queryItemValue("scope", QUrl::FullyDecoded), QStringLiteral("openid email profile"));
    EXPECT_EQ(query.queryItemValue("access_type"), QStringLiteral("offline"));
    EXPECT_EQ(query.queryItemValue("prompt"), QStringLiteral("consent"));
    EXPECT_EQ(query.queryItemValue("code_challenge_method"), QStringLiteral("S256"));
    EXPECT_GE(browser.state.size(), 32);

    // The browser got the success page.
    ASSERT_EQ(browser.replies.size(), 1);
    EXPECT_EQ(browser.replies.first(), head + expectedSuccessPage);

    // The token exchange: a form body in order, with the PKCE verifier behind the challenge.
    ASSERT_EQ(provider.tokenRequests().size(), 1);
    const auto tokenRequest = provider.tokenRequests().first();
    // The exchange must send the form content type as its only header of its own.
    EXPECT_EQ(ownHeaders(tokenRequest),
              (QMap<QByteArray, QByteArray>{{"content-type", "application/x-www-form-urlencoded"}}));
    // The fields are compared by position, so the form body must keep exactly this order.
    const QList<QByteArray> fields = tokenRequest.body.split('&');
    ASSERT_EQ(fields.size(), 6) << tokenRequest.body.toStdString();
    EXPECT_EQ(fields[0], "code=4%2F0Ab");
    EXPECT_EQ(fields[1], "client_id=" + QUrl::toPercentEncoding(BuildSettings::googleClientId()));
    EXPECT_EQ(fields[2], "client_secret=" + QUrl::toPercentEncoding(BuildSettings::googleClientSecret()));
    EXPECT_EQ(fields[3], "redirect_uri=http%3A%2F%2F127.0.0.1%3A" + QByteArray::number(browser.port));
    EXPECT_EQ(fields[4], "grant_type=authorization_code");
    ASSERT_TRUE(fields[5].startsWith("code_verifier="));
    // Dropping the 14-byte prefix code_verifier= leaves the verifier itself.
    const QByteArray verifier = fields[5].mid(14);
    EXPECT_GE(verifier.size(), 43);
    // PKCE S256: the challenge in the address must equal the unpadded base64url SHA-256 of the
    // verifier sent in the exchange.
    EXPECT_EQ(query.queryItemValue("code_challenge").toLatin1(),
              QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));

    ASSERT_EQ(provider.userInfoRequests().size(), 1);
    // The user-info call authenticates with the access token from the exchange and sends no other
    // header of its own.
    EXPECT_EQ(ownHeaders(provider.userInfoRequests().first()),
              (QMap<QByteArray, QByteArray>{{"authorization", "Bearer g-access"}}));

    // The listener is gone.
    QTcpSocket late;
    // Once sign-in has returned, nothing may accept a connection on the listener's port.
    late.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(browser.port));
    EXPECT_FALSE(late.waitForConnected(500));
}

TEST_F(GoogleSignInTest, PagesAreTheExactBytes)
{
    // Pages are compared byte for byte and by length, so any edit, including to the non-ASCII
    // text, changes the counted size.
    EXPECT_EQ(GoogleSignIn::successPage, expectedSuccessPage);
    EXPECT_EQ(GoogleSignIn::successPage.size(), 995);
    EXPECT_EQ(GoogleSignIn::failurePage, expectedFailurePage);
    EXPECT_EQ(GoogleSignIn::failurePage.size(), 177);
    EXPECT_EQ(GoogleSignIn::responseHead, head);
}

TEST_F(GoogleSignInTest, RequestParsing)
{
    // Each row gives raw request bytes, whether they decode as text, and the code expected; an
    // empty optional means no code, unlike an empty string.
    const struct {
        QByteArray bytes;
        bool readable;
        std::optional<QString> code;
    } rows[] = {
        {"GET /?code=4%2F0Ab&scope=email HTTP/1.1\r\nHost: x\r\n\r\n", true, QStringLiteral("4/0Ab")},
        {"GET /callback?code=abc HTTP/1.1\r\n\r\n", true, std::nullopt},
        {"POST /?code=abc HTTP/1.1\r\n\r\n", true, std::nullopt},
        {"GET /?error=access_denied&state=s HTTP/1.1\r\n", true, std::nullopt},
        {"GET /? HTTP/1.1\r\n", true, std::nullopt},
        {"GET /?code=&state=s HTTP/1.1\r\n", true, QString()},
        {"GET /?code&state=s HTTP/1.1\r\n", true, std::nullopt},
        {"GET /?code&code=x HTTP/1.1\r\n", true, std::nullopt}, // the first "code" item decides
        {"GET /?code=a&code=b HTTP/1.1\r\n", true, QStringLiteral("a")},
        {"GET /?code=a+b%20c\r\n", true, QStringLiteral("a+b c")},
        {"GET /?code=cut-off-by-the-lim", true, QStringLiteral("cut-off-by-the-lim")},
        {"junk GET /?code=late HTTP/1.1", true, QStringLiteral("late")},
        {"GET /?code=%zz HTTP/1.1\r\n", true, std::nullopt},
        {QByteArray("GET /?code=\xff\xfe HTTP/1.1\r\n"), false, std::nullopt},
        {QByteArray(), false, std::nullopt},
    };
    // Only a GET of the bare root path counts, and the first code item decides even when it has no
    // value. A plus stays a plus while %20 becomes a space, and a malformed escape yields no code.
    // A request that is cut off or preceded by junk still parses. Bytes that are not UTF-8, or no
    // bytes at all, are unreadable.
    for (const auto &row : rows) {
        const GoogleSignIn::ParsedRequest parsed = GoogleSignIn::parseRequest(row.bytes);
        EXPECT_EQ(parsed.readable, row.readable) << row.bytes.toStdString();
        EXPECT_EQ(parsed.code, row.code) << row.bytes.toStdString();
    }
    // The state must match exactly, in case and length. A request without state is refused even
    // when the expected state is empty.
    const auto withState = GoogleSignIn::parseRequest("GET /?state=abc&code=1 HTTP/1.1\r\n");
    EXPECT_TRUE(GoogleSignIn::accepts(withState, QStringLiteral("abc")));
    EXPECT_FALSE(GoogleSignIn::accepts(withState, QStringLiteral("ABC")));
    EXPECT_FALSE(GoogleSignIn::accepts(withState, QStringLiteral("abcd")));
    EXPECT_FALSE(GoogleSignIn::accepts(GoogleSignIn::parseRequest("GET /?code=1 HTTP/1.1\r\n"), QString()));
}

// Whoever answers first decides; without our state or a code there is no sign-in.
TEST_F(GoogleSignInTest, RedirectsThatDoNotCarryOurStateAndACodeFail)
{
    // Each row makes the browser send one bad redirect, and every row must end sign-in as
    // noAuthorizationCode. All get the failure page except the unreadable request, which gets an
    // empty reply.
    const struct {
        const char *name;
        std::function<QByteArray(FakeBrowser &)> request;
        QByteArray reply;
    } rows[] = {
        {"another state", [](FakeBrowser &b) { return b.redirect("code=abc&state=" + b.state.toLatin1() + "x"); },
         head + expectedFailurePage},
        {"no state", [](FakeBrowser &b) { return b.redirect("code=abc"); }, head + expectedFailurePage},
        {"error instead of code",
         [](FakeBrowser &b) { return b.redirect("error=access_denied&state=" + b.state.toLatin1()); },
         head + expectedFailurePage},
        {"another path",
         [](FakeBrowser &b) { return b.send("GET /cb?code=abc&state=" + b.state.toLatin1() + " HTTP/1.1\r\n\r\n"); },
         head + expectedFailurePage},
        {"not UTF-8", [](FakeBrowser &b) { return b.send("GET /?code=\xff HTTP/1.1\r\n\r\n"); }, QByteArray()},
    };
    // The browser and provider are shared by all rows, so the replies are cleared each time. The
    // token endpoint must stay untouched across every row.
    for (const auto &row : rows) {
        browser.replies.clear();
        browser.visit = [&row](FakeBrowser &b) { b.replies.append(row.request(b)); };
        const auto failure = as<GoogleSignInError>(failureOf(GoogleSignIn::signIn()));
        ASSERT_TRUE(failure) << row.name;
        EXPECT_EQ(failure->errorCase(), GoogleSignInError::Case::noAuthorizationCode) << row.name;
        EXPECT_EQ(failure->errorDescription(), QStringLiteral("Failed to get authorization code.")) << row.name;
        ASSERT_EQ(browser.replies.size(), 1) << row.name;
        EXPECT_EQ(browser.replies.first(), row.reply) << row.name;
    }
    EXPECT_TRUE(provider.tokenRequests().isEmpty());
}

TEST_F(GoogleSignInTest, AnEmptyCodeStillGoesToTheTokenEndpoint)
{
    // An empty value still counts as a code: the browser gets the success page and the exchange
    // sends code= with nothing after it.
    redirectWith([](const QString &state) { return "code=&state=" + state.toLatin1(); });
    runSync(GoogleSignIn::signIn());
    EXPECT_EQ(browser.replies.first(), head + expectedSuccessPage);
    ASSERT_EQ(provider.tokenRequests().size(), 1);
    EXPECT_TRUE(provider.tokenRequests().first().body.startsWith("code=&client_id="));
}

TEST_F(GoogleSignInTest, ASecondConnectionGetsItsOwnPageButDecidesNothing)
{
    // A second socket connects before the real redirect but writes its request only after that
    // redirect has been answered.
    QTcpSocket early;
    QByteArray earlyReply;
    browser.visit = [&](FakeBrowser &b) {
        early.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(b.port));
        ASSERT_TRUE(early.waitForConnected(2000));
        b.replies.append(b.redirect("code=good&state=" + b.state.toLatin1()));
        // This later request still gets the success page, yet the exchange below carries only the
        // first connection's code.
        early.write("GET /?code=evil&state=" + b.state.toLatin1() + " HTTP/1.1\r\n\r\n");
        // Waits until the listener has closed this connection before reading its reply.
        waitUntil([&] { return early.state() == QAbstractSocket::UnconnectedState; });
        earlyReply = early.readAll();
    };
    runSync(GoogleSignIn::signIn());
    EXPECT_EQ(browser.replies.first(), head + expectedSuccessPage);
    EXPECT_EQ(earlyReply, head + expectedSuccessPage);
    ASSERT_EQ(provider.tokenRequests().size(), 1);
    EXPECT_TRUE(provider.tokenRequests().first().body.startsWith("code=good&"));
}

TEST_F(GoogleSignInTest, TheListenerGivesUpAfterItsTimeout)
{
    // With no visit set the browser never redirects, so the listener must give up after 200 ms
    // with noAuthorizationCode and release its port.
    GoogleSignIn::setListenTimeoutForTesting(200ms);
    const auto failure = as<GoogleSignInError>(failureOf(GoogleSignIn::signIn()));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->errorCase(), GoogleSignInError::Case::noAuthorizationCode);
    ASSERT_EQ(browser.opened.size(), 1);
    QTcpSocket late;
    late.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(browser.port));
    EXPECT_FALSE(late.waitForConnected(500));
}

TEST_F(GoogleSignInTest, TokenAndUserInfoAnswersOfAnotherShapeFail)
{
    redirectWith([](const QString &state) { return "code=c&state=" + state.toLatin1(); });

    // A token answer without id_token fails as tokenExchangeFailed before any user-info request is
    // made.
    provider.answerTokens(ScriptedResponse::json(200, obj(R"({"access_token":"g-access","token_type":"Bearer"})")));
    const auto noIdToken = as<GoogleSignInError>(failureOf(GoogleSignIn::signIn()));
    ASSERT_TRUE(noIdToken);
    EXPECT_EQ(noIdToken->errorCase(), GoogleSignInError::Case::tokenExchangeFailed);
    EXPECT_EQ(noIdToken->errorDescription(), QStringLiteral("Failed to exchange authorization code for tokens."));
    EXPECT_TRUE(provider.userInfoRequests().isEmpty());

    // A missing token_type surfaces as a DecodingError instead.
    provider.answerTokens(ScriptedResponse::json(200, obj(R"({"access_token":"g-access","id_token":"g-id"})")));
    EXPECT_TRUE(as<DecodingError>(failureOf(GoogleSignIn::signIn())));

    // A 400 from the token endpoint also ends as a DecodingError.
    provider.answerTokens(ScriptedResponse::json(400, obj(R"({"error":"invalid_grant"})")));
    EXPECT_TRUE(as<DecodingError>(failureOf(GoogleSignIn::signIn())));

    provider.answerTokens(ScriptedResponse::json(200, obj(R"({"access_token":"g-access","id_token":"g-id","token_type":"Bearer"})")));
    // With a good token answer, a 401 from user-info fails as a DecodingError. The count of one
    // across the whole test also shows that none of the earlier failures reached user-info.
    provider.answerUserInfo(ScriptedResponse::json(401, obj(R"({"error":{"code":401}})")));
    EXPECT_TRUE(as<DecodingError>(failureOf(GoogleSignIn::signIn())));
    EXPECT_EQ(provider.userInfoRequests().size(), 1);
}

} // namespace
