// The phone sign-in sheet's model against the fake product backend: input filtering, the send-code
// request and its countdown on a virtual clock, the error lines, and the login's completion.
#include "UI/Login/PhoneSignInModel.h"

#include "Network/AuthError.h"
#include "Network/URLError.h"

#include "LoginTestSupport.h"
#include "Network/NetworkTestSupport.h"
#include "support/ScopedEnv.h"
#include "support/VirtualTimerSource.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>

namespace {

using namespace login_testing;
using network_testing::ownHeaders;
using testing_support::waitUntil;

// Builds each model on the shared accounts and a virtual timer source, so a countdown moves only
// when a test calls advance; doneCalls counts every run of the model's done callback.
class PhoneSignInModelTest : public AccountsFixture {
protected:
    // Each call gives a fresh model that shares the same timers and done counter, so two models in
    // one test advance and count together.
    std::unique_ptr<PhoneSignInModel> makeModel()
    {
        return std::make_unique<PhoneSignInModel>(*appState, *authSession, *authManager, [this] { ++doneCalls; }, timers);
    }
    // Sends a code for a valid number and waits for the answer.
    void sendFrom(PhoneSignInModel &model)
    {
        // Waits on sending() rather than on the countdown, since a failed send also ends sending
        // but leaves the countdown at 0; callers check the outcome themselves.
        model.sendCode();
        ASSERT_TRUE(waitUntil([&] { return !model.sending(); }));
    }

    // Shared by every model from makeModel; the tests read pendingCount as the number of countdown
    // timers still scheduled.
    std::shared_ptr<VirtualTimerSource> timers = std::make_shared<VirtualTimerSource>();
    int doneCalls = 0;
};

// A loopback port with nothing listening on it, whose number contains `digits` when asked.
quint16 closedPort(const QString &digits = {})
{
    // Scans upward from 1024; with digits set, numbers without them are skipped before any socket
    // opens, so for "429" the first port tried is 1429.
    for (int candidate = 1024; candidate < 65536; ++candidate) {
        if (!digits.isEmpty() && !QString::number(candidate).contains(digits))
            continue;
        // A successful listen shows the port is free at this moment; closing the probe leaves
        // nothing listening on it.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, quint16(candidate)))
            continue;
        // The bound port is read back from the server, and the digits check is repeated on it
        // before it is returned.
        const quint16 port = probe.serverPort();
        probe.close();
        if (digits.isEmpty() || QString::number(port).contains(digits))
            return port;
    }
    // 0 when no candidate could be bound; the 429 row checks the digits itself because of this.
    return 0;
}

// filtered keeps, in order, the characters that count as numbers in any script and stops at the
// limit. The "+86" row shows the cut: 86 followed by the number's first nine digits makes eleven,
// so the last two 1s are lost.
TEST(PhoneSignInRules, TheFieldsKeepTheFirstNumbersOfAnyScript)
{
    const struct {
        QString typed;
        int limit;
        QString kept;
    } rows[] = {
        {QStringLiteral("186 0000 1111"), 11, QStringLiteral("18600001111")},
        {QStringLiteral("+86 186-0000-1111"), 11, QStringLiteral("86186000011")},
        {QStringLiteral("１８６００００１１１１"), 11, QStringLiteral("１８６００００１１１１")}, // full-width stays
        {QStringLiteral("1½²Ⅻ①x٣"), 11, QStringLiteral("1½²Ⅻ①٣")},
        {QStringLiteral("1𝟐3"), 11, QStringLiteral("1𝟐3")}, // a numeral outside the basic plane
        {QStringLiteral("1234567890123"), 6, QStringLiteral("123456")},
        {QStringLiteral("abc"), 6, QString()},
        {QString(), 6, QString()},
    };
    // The typed text is streamed with a failure so the failing row is named.
    for (const auto &row : rows)
        EXPECT_EQ(PhoneSignInModel::filtered(row.typed, row.limit), row.kept) << row.typed.toStdString();
}

// Valid means exactly eleven numbers whose first is an ASCII 1; the rest may come from any script,
// so a leading full-width 1 or a trailing letter fails while an ASCII 1 before full-width digits
// passes.
TEST(PhoneSignInRules, AValidNumberHasElevenNumbersAfterAnAsciiOne)
{
    const struct {
        QString phone;
        bool valid;
    } rows[] = {
        {QStringLiteral("18600001111"), true},
        {QStringLiteral("28600001111"), false},
        {QStringLiteral("1860000111"), false},
        {QStringLiteral("86186000011"), false},
        {QStringLiteral("１８６００００１１１１"), false},
        {QStringLiteral("1８６００００１１１１"), true},
        {QStringLiteral("1860000111x"), false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(PhoneSignInModel::isValidPhone(row.phone), row.valid) << row.phone.toStdString();
}

// Any count at or below zero gives the idle text, a positive count gives the seconds with an "s";
// the login text depends only on whether a login runs.
TEST(PhoneSignInRules, ButtonTexts)
{
    EXPECT_EQ(PhoneSignInModel::sendButtonText(0), QStringLiteral("发送验证码"));
    EXPECT_EQ(PhoneSignInModel::sendButtonText(-1), QStringLiteral("发送验证码"));
    EXPECT_EQ(PhoneSignInModel::sendButtonText(1), QStringLiteral("1s"));
    EXPECT_EQ(PhoneSignInModel::sendButtonText(60), QStringLiteral("60s"));
    EXPECT_EQ(PhoneSignInModel::loginButtonText(false), QStringLiteral("登录"));
    EXPECT_EQ(PhoneSignInModel::loginButtonText(true), QStringLiteral("登录中..."));
}

TEST_F(PhoneSignInModelTest, TypingFiltersAndEnablesTheButtons)
{
    auto model = makeModel();
    // The spy counts phoneChanged emissions, which follow changes of the stored filtered text.
    QSignalSpy phoneChanged(model.get(), &PhoneSignInModel::phoneChanged);
    model->setPhone(QStringLiteral("186 0000 1111"));
    EXPECT_EQ(model->phone(), QStringLiteral("18600001111"));
    EXPECT_EQ(phoneChanged.count(), 1);
    EXPECT_TRUE(model->canSend());
    // The twelfth digit is cut by the eleven-number limit, so the stored text is unchanged and no
    // second signal is emitted.
    model->setPhone(QStringLiteral("18600001111 2")); // a twelfth digit is dropped: nothing changes
    EXPECT_EQ(phoneChanged.count(), 1);

    // Login checks only the code's length; the number may be empty.
    auto other = makeModel();
    // Five numbers are too few for canLogin; seven are cut to six, which is enough.
    other->setCode(QStringLiteral("12345"));
    EXPECT_FALSE(other->canLogin());
    other->setCode(QStringLiteral("1234567"));
    EXPECT_EQ(other->code(), QStringLiteral("123456"));
    EXPECT_TRUE(other->canLogin());
    // canSend needs a valid phone, and this model never got one.
    EXPECT_FALSE(other->canSend());
}

TEST_F(PhoneSignInModelTest, SendingPostsTheNumberAndCountsDownOnceASecond)
{
    backend.route("POST", "/auth/send-code", ScriptedResponse::json(200, QJsonObject{{"ok", true}}));
    auto model = makeModel();
    model->setPhone(QStringLiteral("186 0000 1111"));
    // sending becomes true at once, before the request returns, and canSend is false while it
    // runs.
    model->sendCode();
    EXPECT_TRUE(model->sending());
    EXPECT_FALSE(model->canSend());
    ASSERT_TRUE(waitUntil([&] { return !model->sending(); }));

    const auto requests = backend.requestsTo("POST", "/auth/send-code");
    ASSERT_EQ(requests.size(), 1);
    // The body holds only the filtered number, content-type is the one header the client adds, and
    // the backend saw no other request.
    EXPECT_EQ(QJsonDocument::fromJson(requests.first().body).object(), (QJsonObject{{"phone", "18600001111"}}));
    EXPECT_EQ(ownHeaders(requests.first()), (QMap<QByteArray, QByteArray>{{"content-type", "application/json"}}));
    EXPECT_EQ(backend.requests().size(), 1);

    EXPECT_EQ(model->sendButtonText(), QStringLiteral("60s"));
    EXPECT_FALSE(model->canSend());
    // A successful send starts the countdown at 60 with exactly one scheduled timer.
    EXPECT_EQ(timers->pendingCount(), 1u);
    QStringList seen;
    // Sixty one-second ticks: entry 0 reads 59s, entry 58 reads 1s and entry 59 reaches 0, which
    // shows the idle text again.
    for (int i = 0; i < 60; ++i) {
        timers->advance(1s);
        seen << model->sendButtonText();
    }
    EXPECT_EQ(seen.first(), QStringLiteral("59s"));
    EXPECT_EQ(seen.at(58), QStringLiteral("1s"));
    EXPECT_EQ(seen.last(), QStringLiteral("发送验证码"));
    EXPECT_TRUE(model->canSend());
    // The timer stops on the next tick.
    EXPECT_EQ(timers->pendingCount(), 1u);
    // The timer that brought the count to 0 is still pending; only its next tick stops it, so
    // pendingCount drops after the 61st second.
    timers->advance(1s);
    EXPECT_EQ(timers->pendingCount(), 0u);
    EXPECT_EQ(model->countdown(), 0);

    // Half a second between ticks changes nothing.
    sendFrom(*model);
    // A fresh send restarts at 60, and 500ms is short of a tick, so the count stays.
    timers->advance(500ms);
    EXPECT_EQ(model->countdown(), 60);
}

TEST_F(PhoneSignInModelTest, ASecondSendRestartsAtSixtyWithOneLiveTimer)
{
    backend.route("POST", "/auth/send-code", ScriptedResponse::json(200, QJsonObject{}));
    auto model = makeModel();
    model->setPhone(QStringLiteral("18600001111"));
    sendFrom(*model);
    // 60 ticks reach 0 and the 61st stops the timer, leaving none pending before the second send.
    timers->advance(61s); // 0 reached, the timer stopped on the next tick
    ASSERT_TRUE(model->canSend());
    sendFrom(*model);
    timers->advance(3s);
    // Three ticks from 60 leave 57.
    EXPECT_EQ(model->countdown(), 57);
    // Send is disabled during a countdown; reaching 0 enables it again, before the stale tick.
    timers->advance(57s);
    ASSERT_TRUE(model->canSend());
    // The new send must not add a second live timer: pendingCount stays 1, and one second takes 60
    // to 59, where two timers would give 58.
    sendFrom(*model);
    EXPECT_EQ(model->countdown(), 60);
    EXPECT_EQ(timers->pendingCount(), 1u);
    timers->advance(1s);
    EXPECT_EQ(model->countdown(), 59); // one step a second, not two
}

// Every failure and its line; the typed code and a running countdown survive each of them.
TEST_F(PhoneSignInModelTest, FailuresShowTheirLineAndKeepInputAndCountdown)
{
    // Each row holds a name, whether the send or the login fails, a setUp that routes the backend
    // or points the API base URL at a closed port through a ScopedEnv, and the expected error
    // line.
    enum Action { send, login };
    const struct {
        const char *name;
        Action action;
        std::function<std::unique_ptr<testing_support::ScopedEnv>(fakes::FakeHttpServer &)> setUp;
        QString line;
    } rows[] = {
        {"send answered 429", send,
         [](fakes::FakeHttpServer &b) {
             b.route("POST", "/auth/send-code", ScriptedResponse::json(429, QJsonObject{{"error", "rate_limited"}}));
             return nullptr;
         },
         QStringLiteral("Network error (429).")},
        {"send to a closed port", send,
         [](fakes::FakeHttpServer &) {
             // Nothing listens on the port, so the send fails to connect and shows the sheet's own
             // send-failure line rather than a status line.
             return std::make_unique<testing_support::ScopedEnv>(
                 "TALWEN_API_BASE_URL", "http://127.0.0.1:" + QByteArray::number(closedPort()));
         },
         QStringLiteral("发送失败，请检查手机号或稍后重试")},
        {"send to a closed port with 429 in its number", send,
         [](fakes::FakeHttpServer &) {
             // The port number contains 429, and the line must still be the connection one, not
             // the rate-limit line.
             const quint16 port = closedPort(QStringLiteral("429"));
             EXPECT_TRUE(QString::number(port).contains(QStringLiteral("429")));
             return std::make_unique<testing_support::ScopedEnv>("TALWEN_API_BASE_URL",
                                                                 "http://127.0.0.1:" + QByteArray::number(port));
         },
         QStringLiteral("发送失败，请检查手机号或稍后重试")},
        {"login with a wrong code", login,
         [](fakes::FakeHttpServer &b) {
             // invalid_code and code_expired each have a line of their own.
             b.route("POST", "/auth/login-sms", ScriptedResponse::json(400, QJsonObject{{"error", "invalid_code"}}));
             return nullptr;
         },
         QStringLiteral("验证码错误")},
        {"login with an expired code", login,
         [](fakes::FakeHttpServer &b) {
             b.route("POST", "/auth/login-sms", ScriptedResponse::json(401, QJsonObject{{"error", "code_expired"}}));
             return nullptr;
         },
         QStringLiteral("验证码已过期，请重新发送")},
        {"login refused by the server otherwise", login,
         [](fakes::FakeHttpServer &b) {
             // Another error code falls to the general text for that code.
             b.route("POST", "/auth/login-sms", ScriptedResponse::json(400, QJsonObject{{"error", "invalid_phone"}}));
             return nullptr;
         },
         QStringLiteral("Invalid phone number.")},
        {"login to a refused connection", login,
         [](fakes::FakeHttpServer &) {
             // A refused connection during login puts the login-failure prefix before the URL
             // error's own description.
             return std::make_unique<testing_support::ScopedEnv>(
                 "TALWEN_API_BASE_URL", "http://127.0.0.1:" + QByteArray::number(closedPort()));
         },
         QStringLiteral("登录失败：") + URLError(URLError::Code::cannotConnectToHost).errorDescription()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A backend per row, routed for a successful send; a row's setUp adds its routes to it, so
        // they end with the row.
        fakes::FakeProductBackend local;
        local.route("POST", "/auth/send-code", ScriptedResponse::json(200, QJsonObject{}));
        auto model = makeModel();
        model->setPhone(QStringLiteral("18600001111"));
        model->setCode(QStringLiteral("493817"));
        model->sendCode();
        ASSERT_TRUE(waitUntil([&] { return !model->sending(); }));
        // Five ticks leave 55, a running countdown that each failure must keep.
        timers->advance(5s);
        ASSERT_EQ(model->countdown(), 55);

        // override holds the row's ScopedEnv, if any, until the end of the row.
        auto override = row.setUp(local);
        if (row.action == send) {
            // 55 more ticks reach 0, so a send is allowed again.
            timers->advance(55s); // the send button is back
            ASSERT_TRUE(model->canSend());
            model->sendCode();
            ASSERT_TRUE(waitUntil([&] { return !model->sending(); }));
            // A failed send leaves the count at 0: no new countdown starts.
            EXPECT_EQ(model->countdown(), 0);
        } else {
            model->performLogin();
            EXPECT_EQ(model->loginButtonText(), QStringLiteral("登录中..."));
            ASSERT_TRUE(waitUntil([&] { return !model->loggingIn(); }));
            // A failed login leaves the countdown at 55, and it keeps ticking.
            EXPECT_EQ(model->countdown(), 55);
            timers->advance(1s);
            EXPECT_EQ(model->countdown(), 54); // still counting
        }
        EXPECT_EQ(model->errorMessage(), row.line);
        EXPECT_EQ(model->code(), QStringLiteral("493817"));
        EXPECT_EQ(model->phone(), QStringLiteral("18600001111"));
        EXPECT_FALSE(appState->isAuthenticated());
        EXPECT_EQ(doneCalls, 0);
        EXPECT_EQ(signedInPosts.count, 0);
        // 120 seconds let every pending tick stop its timer before the next row's model uses the
        // same timer source.
        timers->advance(120s);
    }
}

TEST_F(PhoneSignInModelTest, TheErrorLineClearsWhenTheNextRequestStarts)
{
    backend.route("POST", "/auth/login-sms", ScriptedResponse::json(400, QJsonObject{{"error", "invalid_code"}}));
    // The send answers after 200ms, so errorMessage is read while the send still runs: the line
    // clears when the request starts, not when it ends.
    backend.route("POST", "/auth/send-code", ScriptedResponse::json(200, QJsonObject{}).after(200ms));
    auto model = makeModel();
    model->setPhone(QStringLiteral("18600001111"));
    model->setCode(QStringLiteral("493817"));
    model->performLogin();
    ASSERT_TRUE(waitUntil([&] { return !model->loggingIn(); }));
    ASSERT_TRUE(model->errorMessage());
    model->sendCode();
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(PhoneSignInModelTest, ALoginSignsInClosesOnceAndLeavesTheRestToTheBackground)
{
    backend.route("POST", "/auth/send-code", ScriptedResponse::json(200, QJsonObject{}));
    backend.route("POST", "/auth/login-sms", ScriptedResponse::json(200, loginAnswer()));
    // The profile answers after 300ms, so the done callback can be seen to run before the profile
    // read finishes.
    backend.route("GET", "/auth/me", ScriptedResponse::json(200, meAnswer()).after(300ms));
    bool authenticatedAtDone = false;
    auto model = std::make_unique<PhoneSignInModel>(*appState, *authSession, *authManager, [&] {
        ++doneCalls;
        authenticatedAtDone = appState->isAuthenticated();
    }, timers);
    QSignalSpy signedInSpy(model.get(), &PhoneSignInModel::signedIn);
    model->setPhone(QStringLiteral("18600001111"));
    sendFrom(*model);
    model->setCode(QStringLiteral("493817"));
    model->performLogin();
    // At done the user is already authenticated with the login answer's id, signedIn has been
    // emitted once, the countdown timer is gone and nothing is posted yet.
    ASSERT_TRUE(waitUntil([&] { return doneCalls == 1; }));
    EXPECT_TRUE(authenticatedAtDone);
    EXPECT_EQ(signedInSpy.count(), 1);
    EXPECT_EQ(timers->pendingCount(), 0u); // the countdown stopped
    EXPECT_EQ(signedInPosts.count, 0);     // the profile is still being read
    EXPECT_EQ(appState->userId(), QStringLiteral("answer-user"));

    const auto logins = backend.requestsTo("POST", "/auth/login-sms");
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(logins.first().body).object(),
              (QJsonObject{{"phone", "18600001111"}, {"smsCode", "493817"}}));
    EXPECT_FALSE(logins.first().hasHeader("Authorization"));

    // Once the profile answers, the notification is posted and the profile's canonical id replaces
    // the answer's.
    ASSERT_TRUE(waitUntil([&] { return signedInPosts.count == 1; }));
    EXPECT_EQ(appState->userId(), QStringLiteral("canonical-user"));
    // A close afterwards does not call onDone again.
    model->close();
    EXPECT_EQ(doneCalls, 1);
}

// The phone has no name of its own: an answer without a display name leaves the user unnamed.
TEST_F(PhoneSignInModelTest, TheNameHasNoFallback)
{
    // A name set beforehand shows that sign-in clears it rather than keeping it; the failing
    // profile read supplies no name either.
    appState->setUserName(QStringLiteral("someone before"));
    backend.route("POST", "/auth/login-sms", ScriptedResponse::json(200, loginAnswer()));
    backend.route("GET", "/auth/me", ScriptedResponse::json(500, QJsonObject{}));
    auto model = makeModel();
    model->setCode(QStringLiteral("493817"));
    model->performLogin();
    ASSERT_TRUE(waitUntil([&] { return doneCalls == 1; }));
    EXPECT_FALSE(appState->userName());
    ASSERT_TRUE(waitUntil([&] { return signedInPosts.count == 1; }));
}

TEST_F(PhoneSignInModelTest, ClosingStopsTheCountdownAndCallsOnDoneOnce)
{
    backend.route("POST", "/auth/send-code", ScriptedResponse::json(200, QJsonObject{}));
    auto model = makeModel();
    model->setPhone(QStringLiteral("18600001111"));
    sendFrom(*model);
    ASSERT_EQ(timers->pendingCount(), 1u);
    // close stops the countdown timer at once, not on a later tick, and onDone runs only on the
    // first close.
    model->close();
    EXPECT_EQ(timers->pendingCount(), 0u);
    EXPECT_EQ(doneCalls, 1);
    model->close();
    EXPECT_EQ(doneCalls, 1);
}

} // namespace
