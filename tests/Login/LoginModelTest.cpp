// The sign-in page's model: the Apple and Google attempts against the fake identity providers and
// the fake product backend, what the page shows meanwhile, failures and their log lines, the
// coming-soon alert, and attempts that outlive their page.
#include "UI/Login/LoginModel.h"

#include "Auth/AppleSignInError.h"
#include "Auth/GoogleSignIn.h"
#include "Network/AuthError.h"
#include "Utilities/L10n.h"

#include "LoginTestSupport.h"
#include "support/DebugLogCapture.h"

#include <QSignalSpy>
#include <QTest>

namespace {

using namespace login_testing;
using testing_support::DebugLogCapture;
using testing_support::waitUntil;

// Adds a fake identity provider and a fake browser to the shared account objects. Every model
// comes from makeModel, which keeps a QPointer to it. The destructor then deletes only the models
// still alive: a model that deleted itself, or that a test deleted, has become null, and deleting
// null does nothing.
class LoginModelTest : public AccountsFixture {
public:
    void SetUp() override
    {
        // The Apple flow's timeout is static state shared with other tests, so it is shortened
        // here and restored in TearDown.
        AppleSignInWeb::setTimeoutForTesting(20s);
        // The default Google token exchange carries an id token, so Google attempts reach
        // verify-login unless a test scripts the exchange again.
        provider.answerTokens(ScriptedResponse::json(
            200, QJsonObject{{"access_token", "g-access-token"}, {"refresh_token", "g-refresh-token"},
                             {"id_token", "g-id-token"}, {"token_type", "Bearer"}, {"expires_in", 3599}}));
        provider.answerUserInfo(ScriptedResponse::json(200, QJsonObject{{"email", "ann@gmail.com"}, {"name", "Ann G"}}));
        backend.route("GET", "/auth/me", ScriptedResponse::json(200, meAnswer()));
    }
    void TearDown() override
    {
        // After restoring the timeout, the base TearDown has to be called explicitly, because it
        // scans the debug log for every secret and for query strings.
        AppleSignInWeb::setTimeoutForTesting(120s);
        AccountsFixture::TearDown();
    }
    LoginModel *makeModel()
    {
        // Besides counting calls, the callback records how many sign-in notifications had arrived
        // at that moment. This lets a test check that the host callback runs before the
        // notification is posted.
        auto *model = new LoginModel(*appState, *authSession, *authManager, [this] {
            ++signedInCalls;
            postsAtSignedIn = signedInPosts.count;
        });
        // Tracked for the fixture destructor, so models a test never deletes do not leak.
        models.append(model);
        return model;
    }
    void answerVerify(ScriptedResponse response) { backend.route("POST", "/auth/verify-login", std::move(response)); }
    QJsonObject verifyBody(int index = 0) const
    {
        // Parses the JSON body of the index-th recorded verify-login request; the tests call this
        // only after the attempt has ended, so the request exists.
        return QJsonDocument::fromJson(backend.requestsTo("POST", "/auth/verify-login").at(index).body).object();
    }
    // The Apple flow's identity token for the last opened flow.
    QString appleToken() { return FakeBrowser::appleToken(browser.appleNonce()); }

    fakes::FakeIdentityProvider provider;
    FakeBrowser browser;
    QList<QPointer<LoginModel>> models;
    int signedInCalls = 0;
    // A value of -1 means the host callback never ran.
    int postsAtSignedIn = -1;

public:
    ~LoginModelTest() override
    {
        for (const QPointer<LoginModel> &model : models)
            delete model.data();
    }
};

// Checks the static text helpers against a table, one row per in-flight state. Only the running
// provider's button changes its text, and the buttons are enabled only when nothing runs.
TEST(LoginPresentation, ButtonsAndAlertTexts)
{
    using F = LoginModel::AuthInFlight;
    const struct {
        F inFlight;
        QString apple, google;
        bool enabled;
    } rows[] = {
        {F::none, L("login.continue.apple"), L("login.continue.google"), true},
        {F::apple, L("login.signing_in"), L("login.continue.google"), false},
        {F::google, L("login.continue.apple"), L("login.signing_in"), false},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(LoginModel::appleButtonText(row.inFlight), row.apple);
        EXPECT_EQ(LoginModel::googleButtonText(row.inFlight), row.google);
        EXPECT_EQ(LoginModel::providerButtonsEnabled(row.inFlight), row.enabled);
    }
    // Every key has a text of its own in the tables.
    for (const char *key : {"login.tos", "login.signing_in", "login.continue.apple", "login.continue.google"})
        EXPECT_NE(L(key), QString::fromLatin1(key));
    // Compares the coming-soon title and WeChat message with their exact texts, not with
    // localisation keys.
    EXPECT_EQ(LoginModel::comingSoonTitle(), QStringLiteral("中国大陆版即将上线"));
    EXPECT_EQ(LoginModel::comingSoonMessage(LoginModel::ComingSoon::wechat),
              QStringLiteral("微信登录将在中国大陆版上线时启用。\n现在请先用 Apple、Google 或手机号登录。"));
}

TEST_F(LoginModelTest, AnAppleSignInSendsTokenAndNameAndFallsBackToTheAppleName)
{
    answerVerify(ScriptedResponse::json(200, loginAnswer()));
    LoginModel *model = makeModel();
    model->signInWithApple();
    // Starting opens exactly one browser address, and appleToken reads the flow's nonce from it.
    ASSERT_EQ(browser.opened.size(), 1);
    // The identity token is made during the test, so it is added to the secrets the final log scan
    // looks for.
    extraSecrets << appleToken();

    // While the attempt runs.
    EXPECT_EQ(model->inFlight(), LoginModel::AuthInFlight::apple);
    EXPECT_EQ(LoginModel::appleButtonText(model->inFlight()), L("login.signing_in"));
    EXPECT_EQ(LoginModel::googleButtonText(model->inFlight()), L("login.continue.google"));
    EXPECT_FALSE(LoginModel::providerButtonsEnabled(model->inFlight()));
    // With Apple in flight, a Google start is ignored, so the browser still shows a single opened
    // address.
    model->signInWithGoogle(); // disabled: no second attempt starts
    EXPECT_EQ(browser.opened.size(), 1);
    // WeChat and phone still react.
    model->chooseWeChat();
    EXPECT_EQ(model->comingSoonProvider(), LoginModel::ComingSoon::wechat);
    model->dismissComingSoon();
    EXPECT_FALSE(model->comingSoonProvider());
    model->openPhoneSheet();
    EXPECT_TRUE(model->showingPhoneSheet());
    model->phoneSheetDone();

    // The callback's user JSON carries first and last names and no other name. The request body at
    // 211 joins them into "Ann Lee".
    browser.answerApple(QStringLiteral(R"({"name":{"firstName":"Ann","lastName":"Lee"}})"));
    ASSERT_TRUE(waitUntil([&] { return model->inFlight() == LoginModel::AuthInFlight::none; }));
    EXPECT_EQ(verifyBody(), (QJsonObject{{"provider", "apple"}, {"idToken", appleToken()}, {"displayName", "Ann Lee"}}));
    // No Authorization header is sent, because no session exists before this login answer.
    EXPECT_FALSE(backend.requestsTo("POST", "/auth/verify-login").first().hasHeader("Authorization"));
    EXPECT_TRUE(appState->isAuthenticated());
    // loginAnswer has no displayName, so the name from Apple is kept.
    EXPECT_EQ(appState->userName(), QStringLiteral("Ann Lee")); // the answer had none
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(signedInCalls, 1);
    // Zero means the host callback ran before the talwenUserSignedIn notification reached the
    // counter; the notification arrives later, hence the wait that follows.
    EXPECT_EQ(postsAtSignedIn, 0);
    ASSERT_TRUE(waitUntil([&] { return signedInPosts.count == 1; }));
}

TEST_F(LoginModelTest, AGoogleAccountWithoutANameSendsNoDisplayName)
{
    // The user info has no name, so the body carries no displayName, and the displayName from the
    // backend's answer becomes the user name.
    provider.answerUserInfo(ScriptedResponse::json(200, QJsonObject{{"email", "ann@gmail.com"}}));
    QJsonObject answer = loginAnswer();
    answer.insert(QStringLiteral("displayName"), QStringLiteral("Backend Name"));
    answerVerify(ScriptedResponse::json(200, answer));
    LoginModel *model = makeModel();
    model->signInWithGoogle();
    EXPECT_EQ(model->inFlight(), LoginModel::AuthInFlight::google);
    ASSERT_TRUE(waitUntil([&] { return model->inFlight() == LoginModel::AuthInFlight::none; }));
    EXPECT_FALSE(model->errorMessage()) << model->errorMessage().value_or(QString()).toStdString();
    EXPECT_EQ(verifyBody(), (QJsonObject{{"provider", "google"}, {"idToken", "g-id-token"}}));
    EXPECT_EQ(appState->userName(), QStringLiteral("Backend Name"));
    EXPECT_EQ(signedInCalls, 1);
    ASSERT_TRUE(waitUntil([&] { return signedInPosts.count == 1; }));
}

TEST_F(LoginModelTest, ASecondAppleStartEndsTheFirstSilently)
{
    answerVerify(ScriptedResponse::json(200, loginAnswer()));
    LoginModel *first = makeModel();
    LoginModel *second = makeModel();
    first->signInWithApple();
    // Log capture starts after the first start, so only lines from the takeover onwards are
    // checked.
    DebugLogCapture log;
    second->signInWithApple();
    ASSERT_TRUE(waitUntil([&] { return first->inFlight() == LoginModel::AuthInFlight::none; }));
    EXPECT_FALSE(first->errorMessage());
    EXPECT_TRUE(log.matching(QStringLiteral("LoginView:")).isEmpty()) << log.text().toStdString();
    EXPECT_EQ(second->inFlight(), LoginModel::AuthInFlight::apple);
    // appleToken reads the last opened address, which belongs to the second flow.
    extraSecrets << appleToken();
    browser.answerApple();
    ASSERT_TRUE(waitUntil([&] { return second->inFlight() == LoginModel::AuthInFlight::none; }));
    EXPECT_TRUE(appState->isAuthenticated());
    // Only the second flow reaches the backend; the first one ended without a verify request.
    EXPECT_EQ(backend.requestsTo("POST", "/auth/verify-login").size(), 1);
}

// Failures show their own user text and log one line with our short description only.
TEST_F(LoginModelTest, FailuresShowTheirTextAndLogAShortDescription)
{
    const struct {
        const char *name;
        LoginModel::AuthInFlight provider;
        // Each row's action scripts or triggers the failure; the expected message and the one
        // expected log line follow it.
        std::function<void(LoginModelTest &)> act;
        QString message;
        QString logLine;
    } rows[] = {
        {"apple state mismatch", LoginModel::AuthInFlight::apple,
         [](LoginModelTest &t) { t.browser.answerAppleWithWrongState(); },
         AppleSignInError::plain(AppleSignInError::Case::stateMismatch).errorDescription(),
         QStringLiteral("LoginView: Apple sign in failed: AppleSignInError.stateMismatch")},
        {"apple refused by apple", LoginModel::AuthInFlight::apple,
         [](LoginModelTest &t) {
             // A callback built by hand with the flow's real state and a percent-encoded error
             // value; the expected description is built from the decoded value.
             AppleSignInWeb::handleCallback(QStringLiteral("talwen-mac://apple-callback?state=") + t.browser.appleState()
                                            + QStringLiteral("&error=user_said_no_http%3A%2F%2Fx"));
         },
         AppleSignInError::appleError(QStringLiteral("user_said_no_http://x")).errorDescription(),
         QStringLiteral("LoginView: Apple sign in failed: AppleSignInError.appleError")},
        {"verification answered 500", LoginModel::AuthInFlight::apple,
         [](LoginModelTest &t) {
             // The 500 carries a detail holding an address and query, and the user sees only the
             // generic "Network error (500)." text.
             t.answerVerify(ScriptedResponse::json(500, QJsonObject{{"detail", "secret http://internal?x=1"}}));
             t.extraSecrets << t.appleToken();
             t.browser.answerApple();
         },
         QStringLiteral("Network error (500)."), QStringLiteral("LoginView: Apple sign in failed: AuthError.httpError(500)")},
        {"google verification refused", LoginModel::AuthInFlight::google,
         [](LoginModelTest &t) {
             // A 401 with invalid_id_token puts its detail into the message: "bad aud" becomes
             // "Sign-in failed: bad aud.".
             t.answerVerify(ScriptedResponse::json(401, QJsonObject{{"error", "invalid_id_token"}, {"detail", "bad aud"}}));
         },
         QStringLiteral("Sign-in failed: bad aud."),
         QStringLiteral("LoginView: Google sign in failed: AuthError.invalidIdToken")},
        {"google token exchange without id token", LoginModel::AuthInFlight::google,
         [](LoginModelTest &t) {
             // A token answer without id_token makes the Google flow fail at the exchange, before
             // verify-login is called.
             t.provider.answerTokens(ScriptedResponse::json(
                 200, QJsonObject{{"access_token", "g-access-token"}, {"token_type", "Bearer"}}));
         },
         QStringLiteral("Failed to exchange authorization code for tokens."),
         QStringLiteral("LoginView: Google sign in failed: GoogleSignInError.tokenExchangeFailed")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Requests are cleared for each row so earlier rows' requests cannot satisfy later checks;
        // each row also gets a fresh model.
        backend.clearRequests();
        LoginModel *model = makeModel();
        DebugLogCapture log;
        const bool apple = row.provider == LoginModel::AuthInFlight::apple;
        // Google rows script their answers before starting, because the fake browser redirects as
        // soon as the flow opens. Apple rows act afterwards, because they need the state and nonce
        // of the opened address.
        if (!apple)
            row.act(*this); // scripted before the browser visits
        apple ? model->signInWithApple() : model->signInWithGoogle();
        if (apple)
            row.act(*this);
        ASSERT_TRUE(waitUntil([&] { return model->inFlight() == LoginModel::AuthInFlight::none; }));
        EXPECT_EQ(model->errorMessage(), row.message);
        const QStringList lines = log.matching(QStringLiteral("LoginView:"));
        EXPECT_EQ(lines, QStringList{row.logLine});
        // No log line may carry "http" or a '?', so no address or query from the failure reaches
        // the log.
        for (const QString &line : lines) {
            EXPECT_FALSE(line.contains(QLatin1String("http")));
            EXPECT_FALSE(line.contains(QLatin1Char('?')));
        }
        EXPECT_FALSE(appState->isAuthenticated());
        EXPECT_EQ(signedInCalls, 0);
        // The next attempt clears the line as it starts.
        provider.answerTokens(ScriptedResponse::json(
            200, QJsonObject{{"access_token", "g-access-token"}, {"id_token", "g-id-token"}, {"token_type", "Bearer"}}));
        answerVerify(ScriptedResponse::json(500, QJsonObject{}).after(200ms));
        model->signInWithGoogle();
        EXPECT_FALSE(model->errorMessage());
        ASSERT_TRUE(waitUntil([&] { return model->inFlight() == LoginModel::AuthInFlight::none; }));
    }
    // No row sent a sign-in notification, and neither did the trailing attempts that fail with
    // 500.
    EXPECT_EQ(signedInPosts.count, 0);
}

// An answer the session cannot adopt (expiry times that do not parse) is a failed sign-in.
TEST_F(LoginModelTest, AnAnswerTheSessionRefusesSignsNobodyIn)
{
    QJsonObject answer = loginAnswerWithQuota();
    // A text expiry that cannot be parsed makes the session refuse an answer that is otherwise
    // complete.
    answer.insert(QStringLiteral("accessExpiresAt"), QStringLiteral("next tuesday"));
    answerVerify(ScriptedResponse::json(200, answer));
    LoginModel *model = makeModel();
    // The spies show that nothing was partly applied to the app state before the refusal.
    QSignalSpy authenticated(appState.get(), &AppState::isAuthenticatedChanged);
    QSignalSpy userId(appState.get(), &AppState::userIdChanged);
    DebugLogCapture log;
    model->signInWithGoogle();
    ASSERT_TRUE(waitUntil([&] { return model->inFlight() == LoginModel::AuthInFlight::none; }));
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Sign-in failed: please try again."));
    EXPECT_EQ(log.matching(QStringLiteral("LoginView:")),
              QStringList{QStringLiteral("LoginView: Google sign in failed: AuthError.invalidIdToken")});
    EXPECT_FALSE(appState->isAuthenticated());
    EXPECT_EQ(authenticated.count(), 0);
    EXPECT_EQ(userId.count(), 0);
    EXPECT_FALSE(defaults.contains(QStringLiteral("userId")));
    EXPECT_FALSE(authSession->isSignedIn());
    EXPECT_EQ(signedInCalls, 0);
    // The wait gives any late notification time to arrive before the check that none came.
    QTest::qWait(50);
    EXPECT_EQ(signedInPosts.count, 0);
    // No profile fetch follows a refused answer.
    EXPECT_TRUE(backend.requestsTo("GET", "/auth/me").isEmpty());
}

TEST_F(LoginModelTest, WeChatShowsTheAlertAndNothingElse)
{
    LoginModel *model = makeModel();
    QSignalSpy provider(model, &LoginModel::comingSoonProviderChanged);
    model->chooseWeChat();
    EXPECT_EQ(model->comingSoonProvider(), LoginModel::ComingSoon::wechat);
    model->dismissComingSoon();
    EXPECT_FALSE(model->comingSoonProvider());
    // Two changes: set by chooseWeChat, then cleared by dismissComingSoon.
    EXPECT_EQ(provider.count(), 2);
    EXPECT_EQ(model->inFlight(), LoginModel::AuthInFlight::none);
    EXPECT_FALSE(model->showingPhoneSheet());
    EXPECT_TRUE(browser.opened.isEmpty());
}

// The page goes away during its attempt: the attempt still signs the user in, calls no host
// callback, and the model then deletes itself.
TEST_F(LoginModelTest, AnAttemptOutlivesItsPage)
{
    // The 100 ms delay keeps verify-login in flight when release is called.
    answerVerify(ScriptedResponse::json(200, loginAnswer()).after(100ms));
    QPointer<LoginModel> model = makeModel();
    model->signInWithGoogle();
    // A released model stays alive until its attempt ends, then deletes itself, and the QPointer
    // becomes null.
    model->release();
    ASSERT_TRUE(waitUntil([&] { return signedInPosts.count == 1; }));
    EXPECT_TRUE(appState->isAuthenticated());
    // The stored id is canonical-user from auth/me, not answer-user from the login answer, so the
    // profile fetch after sign-in decides the id.
    EXPECT_EQ(defaults.stringValue(QStringLiteral("userId")), QStringLiteral("canonical-user"));
    // A released model does not run the host callback.
    EXPECT_EQ(signedInCalls, 0);
    EXPECT_TRUE(waitUntil([&] { return model.isNull(); }));
    // After the wait, the notification count is still one, so it was posted only once.
    QTest::qWait(50);
    EXPECT_EQ(signedInPosts.count, 1);

    // A model released while idle goes at once.
    QPointer<LoginModel> idle = makeModel();
    idle->release();
    EXPECT_TRUE(waitUntil([&] { return idle.isNull(); }));
}

// Deleting the model itself mid-attempt (no release) still completes the sign-in.
TEST_F(LoginModelTest, ADeletedModelStillCompletesTheSignIn)
{
    answerVerify(ScriptedResponse::json(200, loginAnswer()).after(100ms));
    LoginModel *model = makeModel();
    model->signInWithGoogle();
    // The QPointer kept by makeModel becomes null here, so the fixture destructor does not delete
    // the model again.
    delete model;
    ASSERT_TRUE(waitUntil([&] { return signedInPosts.count == 1; }));
    EXPECT_TRUE(appState->isAuthenticated());
    EXPECT_EQ(signedInCalls, 0);
}

// The phone path reports success through phoneSignedIn, then closes with phoneSheetDone. The host
// callback runs once and the sheet is no longer shown; no browser or backend is involved.
TEST_F(LoginModelTest, APhoneSignInRunsTheHostCallbackOnce)
{
    LoginModel *model = makeModel();
    model->openPhoneSheet();
    model->phoneSignedIn();
    model->phoneSheetDone();
    EXPECT_EQ(signedInCalls, 1);
    EXPECT_FALSE(model->showingPhoneSheet());
}

} // namespace
