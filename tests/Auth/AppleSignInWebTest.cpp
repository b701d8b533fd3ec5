/*
 * Tests the web Apple sign-in flow, in which starting a flow opens an authorization URL and a
 * later callback URL ends the pending coroutine task. The fixture's start() captures that task
 * along with the state and nonce read back from the opened URL. goodToken() builds a token whose
 * aud and nonce match that flow. Tests then pass crafted callbacks to handleCallback and check how
 * the task ends. The timeout is a shared static setting, so SetUp shortens it and TearDown
 * restores it. Starting a new flow ends the previous one as canceled, so the order of start()
 * calls matters.
 */
#include "Auth/AppleSignInError.h"
#include "Auth/AppleSignInWeb.h"
#include "Utilities/BuildSettings.h"

#include "AuthTestSupport.h"
#include "fakes/FakeIdentityProvider.h"
#include "support/RecordingUrlOpener.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

using namespace auth_testing;
using testing_support::runSync;
using testing_support::waitUntil;
using namespace std::chrono_literals;

// Encodes bytes as base64url with the '=' padding dropped, the form of each compact-token segment;
// for example, 4 input bytes give 6 characters instead of 8.
QString b64url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// A compact identity token with the given claims (the signature is not examined here).
QString idToken(const QJsonObject &claims)
{
    // Builds a header, the claims as compact JSON, and a fixed third segment joined by dots; the
    // claim readers under test only look at the middle segment.
    return b64url(R"({"alg":"RS256"})") + QLatin1Char('.') + b64url(QJsonDocument(claims).toJson(QJsonDocument::Compact))
        + QStringLiteral(".c2ln");
}

// Percent-encodes the whole value so that JSON braces, quotes and spaces survive inside a callback
// query, which the user parameter needs.
QString encode(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

class AppleSignInWebTest : public ::testing::Test {
protected:
    // Ten seconds is long enough that ordinary tests never hit the timeout while waiting; the
    // timeout tests lower it themselves.
    void SetUp() override { AppleSignInWeb::setTimeoutForTesting(10s); }
    void TearDown() override
    {
        // The timeout is static and shared by every test, so it is put back here to keep a
        // shortened value from reaching later tests.
        AppleSignInWeb::setTimeoutForTesting(120s);
        // SECRETSTATE is the state sent in the callback that finds no pending flow; that case must
        // log the URL without its query, so this value must never show up in the log.
        for (const QString &secret : {QStringLiteral("SECRETSTATE")})
            EXPECT_FALSE(logText().contains(secret));
    }

    // Holds one started flow: its pending result, the state and nonce it generated, and the URL it
    // opened, so tests can build callbacks and tokens that match it or deliberately miss.
    struct Flow {
        QCoro::Task<AppleSignInWeb::Result> task;
        QString state;
        QString nonce;
        QUrl opened;
    };
    // The count check right after startInternal requires the URL to be opened synchronously during
    // the call; the last recorded URL is then this flow's.
    Flow start()
    {
        const int before = opener.opened.size();
        QCoro::Task<AppleSignInWeb::Result> task = AppleSignInWeb::shared().startInternal();
        EXPECT_EQ(opener.opened.size(), before + 1);
        const QUrl url = opener.opened.last();
        const QUrlQuery query(url);
        return Flow{std::move(task), query.queryItemValue(QStringLiteral("state")),
                    query.queryItemValue(QStringLiteral("nonce")), url};
    }
    // Builds a token whose aud equals the services id and whose nonce equals this flow's nonce,
    // which is what the accepted rows below rely on.
    QString goodToken(const Flow &flow) const
    {
        return idToken(QJsonObject{{QStringLiteral("aud"), BuildSettings::appleServicesId()},
                                   {QStringLiteral("nonce"), flow.nonce},
                                   {QStringLiteral("sub"), QStringLiteral("001.apple")}});
    }
    // Only this exact lowercase scheme and host are acted on; variants in other letter case are
    // ignored, as the dropped-URL test shows.
    static QString callback(const QString &query) { return QStringLiteral("talwen-mac://apple-callback?") + query; }

    fakes::FakeIdentityProvider provider;
    RecordingUrlOpener opener;
};

TEST_F(AppleSignInWebTest, TheAuthorizationAddressCarriesItsItemsInOrder)
{
    Flow flow = start();
    // Compares the URL with its query stripped, so only the provider's base URL plus the authorize
    // path is checked here.
    EXPECT_EQ(flow.opened.toString(QUrl::RemoveQuery), provider.baseUrl().toString() + QStringLiteral("/auth/authorize"));
    const QUrlQuery query(flow.opened);
    QStringList names;
    for (const auto &item : query.queryItems())
        names << item.first;
    // Compares the list of names, so the test fails on a wrong order as well as on a missing item.
    EXPECT_EQ(names, (QStringList{"client_id", "redirect_uri", "response_type", "scope", "response_mode", "state", "nonce"}));
    EXPECT_EQ(query.queryItemValue("client_id", QUrl::FullyDecoded), BuildSettings::appleServicesId());
    const QString redirect = query.queryItemValue("redirect_uri", QUrl::FullyDecoded);
    EXPECT_TRUE(redirect.endsWith(QStringLiteral("/auth/apple-mac-callback"))) << redirect.toStdString();
    EXPECT_EQ(query.queryItemValue("response_type", QUrl::FullyDecoded), QStringLiteral("code id_token"));
    // Checked on the encoded form because the decoded value cannot show whether the space was sent
    // as %20 or as '+'.
    EXPECT_TRUE(flow.opened.toEncoded().contains("response_type=code%20id_token"));
    EXPECT_EQ(query.queryItemValue("scope", QUrl::FullyDecoded), QStringLiteral("name email"));
    EXPECT_EQ(query.queryItemValue("response_mode"), QStringLiteral("form_post"));
    // The state must be an upper-case UUID in 8-4-4-4-12 form, and the nonce must be 64 lower-case
    // hex characters.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(flow.state)
                    .hasMatch())
        << flow.state.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(flow.nonce).hasMatch());

    // A second flow draws fresh values.
    Flow second = start();
    EXPECT_NE(second.state, flow.state);
    EXPECT_NE(second.nonce, flow.nonce);
    // Starting the second flow has already ended the first one, which reports userCanceled with
    // its fixed description.
    const auto first = as<AppleSignInError>(failureOf(std::move(flow.task)));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->errorCase(), AppleSignInError::Case::userCanceled);
    EXPECT_EQ(first->errorDescription(), QStringLiteral("Sign-in canceled."));
    // The second flow still accepts a callback carrying its own state and a token with its own
    // nonce.
    AppleSignInWeb::handleCallback(callback(QStringLiteral("state=") + second.state + QStringLiteral("&id_token=") + goodToken(second)));
    EXPECT_EQ(runSync(std::move(second.task)).idToken, goodToken(second));
}

TEST_F(AppleSignInWebTest, HelpersHashReadClaimsAndJoinNames)
{
    // sha256Hex returns the lower-case hex SHA-256 digest, 64 characters long.
    EXPECT_EQ(AppleSignInWeb::sha256Hex(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // base64url characters and missing padding are handled.
    const QString token = idToken(QJsonObject{{QStringLiteral("aud"), QStringLiteral("app.x?>")}, {QStringLiteral("n"), 1}});
    // audClaim decodes the middle segment and returns the aud string.
    EXPECT_EQ(AppleSignInWeb::audClaim(token), QStringLiteral("app.x?>"));
    // claim returns nothing when the value is not a string, here the number 1.
    EXPECT_FALSE(AppleSignInWeb::claim(token, QStringLiteral("n"))); // not a string
    // Each of these gives no aud: a token with one segment, a middle segment that is not
    // base64url, and a middle segment that decodes to a JSON array instead of an object.
    EXPECT_FALSE(AppleSignInWeb::audClaim(QStringLiteral("onlyonepart")));
    EXPECT_FALSE(AppleSignInWeb::audClaim(QStringLiteral("a.!!!.c")));
    EXPECT_FALSE(AppleSignInWeb::audClaim(QStringLiteral("a.") + b64url("[1,2]") + QStringLiteral(".c")));

    const struct {
        std::optional<QString> user;
        std::optional<QString> name;
    } rows[] = {
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("not json"), std::nullopt},
        {QStringLiteral(R"({"name":"Ann"})"), std::nullopt},
        {QStringLiteral(R"({"name":{"firstName":"Ann","lastName":"Lee"},"email":"a@b.c"})"), QStringLiteral("Ann Lee")},
        {QStringLiteral(R"({"name":{"firstName":"Ann"}})"), QStringLiteral("Ann")},
        {QStringLiteral(R"({"name":{"lastName":"Lee","firstName":7}})"), QStringLiteral("Lee")},
        {QStringLiteral(R"({"name":{"firstName":" \t","lastName":"  "}})"), std::nullopt},
    };
    // Shows the parseDisplayName rules. An absent, empty or non-JSON user, or a name that is not
    // an object, gives nothing. String first and last names are joined by a space, and a
    // non-string part is skipped, so firstName 7 yields only the last name. Parts that are only
    // whitespace give nothing.
    for (const auto &row : rows)
        EXPECT_EQ(AppleSignInWeb::parseDisplayName(row.user), row.name) << row.user.value_or("<none>").toStdString();
}

// Every callback that reaches a waiting flow ends it, with the outcome of its first failing check.
TEST_F(AppleSignInWebTest, CallbacksEndTheFlowByTheirFirstFailingCheck)
{
    // Each outcome maps to one AppleSignInError case in the ternary below; ok means the task
    // finishes without error.
    enum Expect { ok, mismatch, appleErr, noToken };
    const struct {
        const char *name;
        std::function<QString(const Flow &, const QString &token)> query;
        Expect expect;
        QString detail; // the appleError value, or the display name for ok
    } rows[] = {
        {"valid with user", [](const Flow &f, const QString &t) {
             // The user JSON is percent-encoded so the handler receives it intact after decoding
             // the query.
             return "state=" + f.state + "&code=c1&id_token=" + t + "&user="
                 + encode(QStringLiteral(R"({"name":{"firstName":"Ann","lastName":"Lee"}})"));
         }, ok, QStringLiteral("Ann Lee")},
        {"no state", [](const Flow &, const QString &t) { return "id_token=" + t; }, mismatch, {}},
        {"valueless state", [](const Flow &, const QString &t) { return "state&id_token=" + t; }, mismatch, {}},
        {"other state", [](const Flow &f, const QString &t) { return "state=" + f.state.toLower() + "&id_token=" + t; },
         mismatch, {}},
        {"state mismatch wins over error", [](const Flow &, const QString &) { return QStringLiteral("state=x&error=user_cancelled_authorize"); },
         mismatch, {}},
        {"error", [](const Flow &f, const QString &t) { return "state=" + f.state + "&error=invalid%20request&id_token=" + t; },
         appleErr, QStringLiteral("invalid request")},
        {"empty error", [](const Flow &f, const QString &) { return "state=" + f.state + "&error="; }, appleErr, QString()},
        {"empty id_token", [](const Flow &f, const QString &) { return "state=" + f.state + "&id_token="; }, noToken, {}},
        {"no id_token", [](const Flow &f, const QString &) { return "state=" + f.state + "&code=abc"; }, noToken, {}},
        {"valueless id_token", [](const Flow &f, const QString &) { return "state=" + f.state + "&id_token"; }, noToken, {}},
        {"other aud", [](const Flow &f, const QString &) {
             // A wrong audience ends the flow as stateMismatch, the same case used for a wrong
             // state or nonce.
             return "state=" + f.state + "&id_token="
                 + idToken(QJsonObject{{"aud", "other.client"}, {"nonce", f.nonce}});
         }, mismatch, {}},
        {"other nonce", [](const Flow &f, const QString &) {
             // The nonce differs only by an appended character and is still rejected.
             return "state=" + f.state + "&id_token="
                 + idToken(QJsonObject{{"aud", BuildSettings::appleServicesId()}, {"nonce", f.nonce + "0"}});
         }, mismatch, {}},
        {"no nonce", [](const Flow &f, const QString &) {
             // A token without any nonce claim also ends as stateMismatch.
             return "state=" + f.state + "&id_token=" + idToken(QJsonObject{{"aud", BuildSettings::appleServicesId()}});
         }, mismatch, {}},
        {"unreadable token", [](const Flow &f, const QString &) { return "state=" + f.state + "&id_token=abc.def"; },
         mismatch, {}},
        {"user not JSON", [](const Flow &f, const QString &t) { return "state=" + f.state + "&id_token=" + t + "&user=Ann"; },
         ok, {}},
    };
    // Each row starts a fresh flow, because every callback that reaches a waiting flow ends it.
    for (const auto &row : rows) {
        Flow flow = start();
        const QString token = goodToken(flow);
        AppleSignInWeb::handleCallback(callback(row.query(flow, token)));
        // failureOf awaits the task and yields its exception, or null when it succeeds.
        const std::exception_ptr error = failureOf(std::move(flow.task));
        if (row.expect == ok) {
            EXPECT_FALSE(error) << row.name;
            continue;
        }
        const auto failure = as<AppleSignInError>(error);
        ASSERT_TRUE(failure) << row.name;
        const AppleSignInError::Case expected = row.expect == mismatch ? AppleSignInError::Case::stateMismatch
            : row.expect == appleErr                                   ? AppleSignInError::Case::appleError
                                                                       : AppleSignInError::Case::noIdentityToken;
        EXPECT_EQ(failure->errorCase(), expected) << row.name;
        if (row.expect == appleErr) {
            // The appleError description is a fixed localized prefix followed by the decoded error
            // value: "invalid%20request" appears as "invalid request", and an empty error leaves
            // the prefix alone.
            EXPECT_EQ(failure->errorDescription(), QStringLiteral("Apple 登录失败：") + row.detail) << row.name;
        }
    }

    // The successful result, in detail.
    Flow flow = start();
    const QString token = goodToken(flow);
    AppleSignInWeb::handleCallback(callback("state=" + flow.state + "&id_token=" + token + "&user="
                                            + encode(QStringLiteral(R"({"name":{"firstName":"Ann","lastName":"Lee"}})"))));
    const AppleSignInWeb::Result result = runSync(std::move(flow.task));
    EXPECT_EQ(result.idToken, token);
    EXPECT_EQ(result.displayName, QStringLiteral("Ann Lee"));
    // A successful callback logs the token's aud claim.
    EXPECT_TRUE(logText().contains(QStringLiteral("AppleSignInWeb: idToken aud claim = ") + BuildSettings::appleServicesId()));
}

// Callbacks whose scheme or host differ, even only in letter case, are ignored without ending the
// flow. Callbacks that arrive with no pending flow are only logged.
TEST_F(AppleSignInWebTest, OtherUrlsAreDroppedAndLateCallbacksOnlyLogged)
{
    Flow flow = start();
    const QString good = "state=" + flow.state + "&id_token=" + goodToken(flow);
    // The four URLs are another host, the host in upper camel case, the scheme in upper case, and
    // a different scheme; each carries a valid state and token.
    for (const QString &raw : {QStringLiteral("talwen-mac://payment-complete?") + good,
                               QStringLiteral("talwen-mac://Apple-Callback?") + good,
                               QStringLiteral("TALWEN-MAC://apple-callback?") + good,
                               QStringLiteral("talwen://apple-callback?") + good}) {
        AppleSignInWeb::handleCallback(raw);
    }
    // None of them ended the flow: a matching one still completes it.
    waitUntil([] { return false; }, 50ms);
    // After a short wait that lets any queued handling run, the proper callback still completes
    // the flow, which shows that none of the four ended it.
    AppleSignInWeb::handleCallback(callback(good));
    EXPECT_NO_THROW(runSync(std::move(flow.task)));

    // A callback that finds no flow is logged without its query.
    const QString line = QStringLiteral("AppleSignInWeb: callback received but no pending flow — talwen-mac://apple-callback\n");
    // The log accumulates across tests, so the count is taken first and the check expects exactly
    // one more line.
    const qsizetype before = logText().count(line);
    AppleSignInWeb::handleCallback(callback(QStringLiteral("state=SECRETSTATE&id_token=abc")));
    // The log line may be written after handleCallback returns, so the check polls until it
    // appears.
    ASSERT_TRUE(waitUntil([&] { return logText().count(line) == before + 1; }));
}

TEST_F(AppleSignInWebTest, AFlowWithoutCallbackTimesOutAndOnlyItsOwnTimeoutCounts)
{
    // With no callback at all, the flow ends after 150 ms with the timeout case and its fixed
    // localized text.
    AppleSignInWeb::setTimeoutForTesting(150ms);
    Flow flow = start();
    const auto failure = as<AppleSignInError>(failureOf(std::move(flow.task)));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->errorCase(), AppleSignInError::Case::timeout);
    EXPECT_EQ(failure->errorDescription(), QStringLiteral("Apple 登录超时，请重试。"));

    // A cancelled flow's time-out does not end its successor.
    AppleSignInWeb::setTimeoutForTesting(100ms);
    // The timeout is read when each flow starts: the first flow gets 100 ms, and the second,
    // started after the setting is raised, gets 10 s.
    Flow first = start();
    AppleSignInWeb::setTimeoutForTesting(10s);
    Flow second = start();
    // Starting the second flow cancels the first.
    EXPECT_EQ(as<AppleSignInError>(failureOf(std::move(first.task)))->errorCase(), AppleSignInError::Case::userCanceled);
    // Waiting 250 ms passes the first flow's 100 ms timer, and the second flow must still be alive
    // to accept its callback.
    waitUntil([] { return false; }, 250ms);
    AppleSignInWeb::handleCallback(callback("state=" + second.state + "&id_token=" + goodToken(second)));
    EXPECT_NO_THROW(runSync(std::move(second.task)));
}

} // namespace
