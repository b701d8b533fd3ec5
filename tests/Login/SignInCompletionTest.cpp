// The one completion of every sign-in: the order in which AppState learns of the user, the host's
// callback before the background refresh, and what the refresh copies and announces afterwards.
#include "UI/Login/LoginModel.h"
#include "UI/Login/PhoneSignInModel.h"
#include "UI/Login/SignInCompletion.h"

#include "Network/AuthLoginResponse.h"

#include "LoginTestSupport.h"
#include "support/VirtualTimerSource.h"

namespace {

using namespace login_testing;
using testing_support::waitUntil;

// Records in one list each AppState user-field change by name, the host callback and each
// signed-in notification as "posted", so the tests can check their order.
class SignInCompletionTest : public AccountsFixture {
protected:
    void SetUp() override
    {
        // The Google path takes its tokens and user info from the fake identity provider; the
        // phone path does not use them.
        provider.answerTokens(ScriptedResponse::json(
            200, QJsonObject{{"access_token", "g-access-token"}, {"id_token", "g-id-token"}, {"token_type", "Bearer"}}));
        provider.answerUserInfo(ScriptedResponse::json(200, QJsonObject{{"email", "ann@gmail.com"}}));
        // Records every change of the user fields, in order.
        const struct {
            const char *name;
            void (AppState::*signal)();
        } fields[] = {
            {"isAuthenticated", &AppState::isAuthenticatedChanged}, {"userId", &AppState::userIdChanged},
            {"userEmail", &AppState::userEmailChanged},             {"userName", &AppState::userNameChanged},
            {"userPlan", &AppState::userPlanChanged},               {"userQuota", &AppState::userQuotaChanged},
        };
        for (const auto &field : fields) {
            const QString name = QString::fromLatin1(field.name);
            // appState is the connection's context, so these connections end with it.
            QObject::connect(appState.get(), field.signal, appState.get(), [this, name] { events << name; });
        }
        NotificationCenter::defaultCenter().addObserver(talwenUserSignedIn, &observerContext, [this](const QVariant &) {
            events << QStringLiteral("posted");
        });
    }

    // Starts a sign-in by the given method; `done` runs as the host's callback.
    void signInBy(const QString &method, std::function<void()> done)
    {
        // One model per method is kept, and a later call replaces the earlier one; the phone login
        // goes without a send-code, as performLogin needs only the six-number code.
        if (method == QLatin1String("phone")) {
            phone = std::make_unique<PhoneSignInModel>(*appState, *authSession, *authManager, std::move(done),
                                                       std::make_shared<VirtualTimerSource>());
            phone->setCode(QStringLiteral("493817"));
            phone->performLogin();
        } else {
            login = std::make_unique<LoginModel>(*appState, *authSession, *authManager, std::move(done));
            login->signInWithGoogle();
        }
    }
    void answerLogin(const QJsonObject &answer)
    {
        // Both login endpoints get the same answer, so phone and Google complete from identical
        // data.
        backend.route("POST", "/auth/login-sms", ScriptedResponse::json(200, answer));
        backend.route("POST", "/auth/verify-login", ScriptedResponse::json(200, answer));
    }

    fakes::FakeIdentityProvider provider;
    FakeBrowser browser;
    QObject observerContext;
    QStringList events;
    std::unique_ptr<PhoneSignInModel> phone;
    std::unique_ptr<LoginModel> login;
};

TEST_F(SignInCompletionTest, AppStateFirstThenTheCallbackThenTheBackgroundRefresh)
{
    for (const QString &method : {QStringLiteral("phone"), QStringLiteral("google")}) {
        SCOPED_TRACE(method.toStdString());
        for (const int meStatus : {200, 500}) {
            SCOPED_TRACE(meStatus);
            // Each of the four runs starts signed out, with the stored userId removed, requests
            // forgotten and every user field reset; events are cleared after the resets, so only
            // the sign-in's own changes are recorded.
            authSession->clearLocally(QStringLiteral("test"));
            defaults.remove(QStringLiteral("userId"));
            backend.clearRequests();
            QJsonObject answer = loginAnswerWithQuota();
            answer.insert(QStringLiteral("primaryEmail"), QStringLiteral("a@b.c"));
            answer.insert(QStringLiteral("displayName"), QStringLiteral("Answer Name"));
            answerLogin(answer);
            // The profile answers a second late, with 200 or 500, so the callback runs well before
            // it in both cases.
            backend.route("GET", "/auth/me", ScriptedResponse::json(meStatus, meStatus == 200 ? meAnswer() : QJsonObject{})
                                                 .after(std::chrono::seconds(1)));
            appState->setIsAuthenticated(false);
            appState->setUserId(std::nullopt);
            appState->setUserEmail(std::nullopt);
            appState->setUserName(std::nullopt);
            appState->setUserPlan(UserPlan::free);
            events.clear();

            int callbacks = 0;
            // Stays false only if, at the callback, nothing was posted and the id is still the
            // login answer's; a profile already applied would have posted or replaced the id.
            bool meAnsweredAtCallback = true;
            signInBy(method, [&] {
                ++callbacks;
                events << QStringLiteral("callback");
                meAnsweredAtCallback = events.contains(QStringLiteral("posted"))
                    || appState->userId() != std::optional<QString>(QStringLiteral("answer-user"));
            });
            ASSERT_TRUE(waitUntil([&] { return callbacks == 1; }));
            EXPECT_FALSE(meAnsweredAtCallback);
            // Every AppState field changes in this fixed order, and all before the callback.
            EXPECT_EQ(events, (QStringList{"isAuthenticated", "userId", "userEmail", "userName", "userPlan", "userQuota",
                                           "callback"}));
            EXPECT_EQ(appState->userId(), QStringLiteral("answer-user"));
            EXPECT_EQ(appState->userEmail(), QStringLiteral("a@b.c"));
            EXPECT_EQ(appState->userName(), QStringLiteral("Answer Name"));
            EXPECT_EQ(appState->userPlan(), UserPlan::pro);

            // Up to five seconds for the notification, after the one-second profile delay.
            ASSERT_TRUE(waitUntil([&] { return events.contains(QStringLiteral("posted")); }, std::chrono::seconds(5)));
            const auto me = backend.requestsTo("GET", "/auth/me");
            ASSERT_EQ(me.size(), 1);
            // The profile read uses the access token from the login answer.
            EXPECT_EQ(me.first().header("Authorization"), "Bearer answer-access-token");
            // The canonical id when the profile came, the answer's id still when it did not.
            const QString finalId = meStatus == 200 ? QStringLiteral("canonical-user") : QStringLiteral("answer-user");
            EXPECT_EQ(appState->userId(), finalId);
            EXPECT_EQ(defaults.stringValue(QStringLiteral("userId")), finalId);
            EXPECT_EQ(authManager->userId(), finalId);
            EXPECT_TRUE(authManager->isAuthenticated());
            // The plan follows the profile when it answers (plus) and stays the login answer's
            // (pro) when it fails.
            EXPECT_EQ(appState->userPlan(), meStatus == 200 ? UserPlan::plus : UserPlan::pro);
            EXPECT_EQ(events.count(QStringLiteral("posted")), 1);
            // The notification comes last, after every field change.
            EXPECT_EQ(events.last(), QStringLiteral("posted"));
            EXPECT_EQ(callbacks, 1);
        }
    }
}

// A login answer without quota fields leaves the cached quota alone.
TEST_F(SignInCompletionTest, AnAnswerWithoutQuotaLeavesTheCachedOne)
{
    // A cached quota of 42 seconds; the plain login answer has no quota fields, so no userQuota
    // change is recorded and the 42 remains.
    UserQuota cached;
    cached.totalSeconds = 42;
    appState->setUserQuota(cached);
    events.clear();
    answerLogin(loginAnswer());
    backend.route("GET", "/auth/me", ScriptedResponse::json(500, QJsonObject{}));
    int callbacks = 0;
    signInBy(QStringLiteral("phone"), [&] { ++callbacks; });
    ASSERT_TRUE(waitUntil([&] { return events.contains(QStringLiteral("posted")); }));
    EXPECT_FALSE(events.contains(QStringLiteral("userQuota")));
    ASSERT_TRUE(appState->userQuota());
    EXPECT_EQ(appState->userQuota()->totalSeconds, 42);
}

TEST_F(SignInCompletionTest, AnAnswerWithBadExpiryChangesNothing)
{
    // Each expiry field in turn gets a string that is not accepted; complete returns false and
    // adopts nothing: no changes, no authentication, no stored userId and no profile read.
    for (const char *field : {"accessExpiresAt", "refreshExpiresAt"}) {
        SCOPED_TRACE(field);
        events.clear();
        AuthLoginResponse response = AuthLoginResponse::fromJson(loginAnswerWithQuota());
        (QString::fromLatin1(field) == QLatin1String("accessExpiresAt") ? response.accessExpiresAt
                                                                        : response.refreshExpiresAt) =
            QStringLiteral("2099-01-01 00:00");
        const SignInAccounts accounts{appState.get(), authSession.get(), authManager.get()};
        EXPECT_FALSE(SignInCompletion::complete(accounts, response, QStringLiteral("Fallback")));
        // The short wait lets any queued signal or request arrive before their absence is checked.
        QTest::qWait(20);
        EXPECT_TRUE(events.isEmpty()) << events.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(appState->isAuthenticated());
        EXPECT_FALSE(defaults.contains(QStringLiteral("userId")));
        EXPECT_TRUE(backend.requestsTo("GET", "/auth/me").isEmpty());
    }
    EXPECT_EQ(SignInCompletion::notAdoptedText(), QStringLiteral("Sign-in failed: please try again."));

    // Through the phone sheet: its own error line, no onDone.
    QJsonObject answer = loginAnswer();
    // Through the phone model, a bad refresh expiry shows notAdoptedText as the error line and
    // never runs the callback.
    answer.insert(QStringLiteral("refreshExpiresAt"), QStringLiteral("soon"));
    answerLogin(answer);
    int callbacks = 0;
    signInBy(QStringLiteral("phone"), [&] { ++callbacks; });
    ASSERT_TRUE(waitUntil([&] { return !phone->loggingIn(); }));
    EXPECT_EQ(phone->errorMessage(), QStringLiteral("Sign-in failed: please try again."));
    EXPECT_EQ(callbacks, 0);
    QTest::qWait(20);
    EXPECT_TRUE(events.isEmpty()) << events.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(appState->isAuthenticated());
}

// The sheet closes during the login: the user is still signed in, once, and no callback runs.
TEST_F(SignInCompletionTest, ALoginThatEndsAfterTheSheetClosedStillSignsIn)
{
    answerLogin(loginAnswer());
    // login-sms is routed again with a 100ms delay, so the close comes while the login runs.
    backend.route("POST", "/auth/login-sms", ScriptedResponse::json(200, loginAnswer()).after(100ms));
    backend.route("GET", "/auth/me", ScriptedResponse::json(200, meAnswer()));
    int callbacks = 0;
    signInBy(QStringLiteral("phone"), [&] { ++callbacks; });
    // Ownership leaves the unique_ptr; from here the QPointer only observes, and the model's
    // lifetime is its own after release().
    QPointer<PhoneSignInModel> model = phone.release();
    // close runs the callback at once; the login finishing later must not run it again.
    model->close();    // the close button
    EXPECT_EQ(callbacks, 1);
    model->release();  // the sheet is gone
    ASSERT_TRUE(waitUntil([&] { return events.contains(QStringLiteral("posted")); }));
    EXPECT_TRUE(appState->isAuthenticated());
    EXPECT_EQ(defaults.stringValue(QStringLiteral("userId")), QStringLiteral("canonical-user"));
    EXPECT_EQ(callbacks, 1);
    // The released model goes away by itself once its login has finished.
    EXPECT_TRUE(waitUntil([&] { return model.isNull(); }));
    QTest::qWait(20);
    // A little more waiting shows the notification was posted only once.
    EXPECT_EQ(events.count(QStringLiteral("posted")), 1);
}

} // namespace
