// The sign-in page and the phone sheet as widgets: what they show for their models' states, what
// their controls do, the alert, plain-text error lines, and pages or sheets that close while their
// work still runs.
#include "UI/Common/SheetHost.h"
#include "UI/Login/LoginModel.h"
#include "UI/Login/LoginView.h"
#include "UI/Login/PhoneSignInModel.h"
#include "UI/Login/PhoneSignInSheet.h"

#include "Utilities/L10n.h"

#include "LoginTestSupport.h"
#include "support/VirtualTimerSource.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using namespace login_testing;
using testing_support::waitUntil;

class LoginViewTest : public AccountsFixture {
protected:
    void SetUp() override
    {
        AppleSignInWeb::setTimeoutForTesting(20s);
        provider.answerTokens(ScriptedResponse::json(
            200, QJsonObject{{"access_token", "g-access-token"}, {"id_token", "g-id-token"}, {"token_type", "Bearer"}}));
        provider.answerUserInfo(ScriptedResponse::json(200, QJsonObject{{"email", "ann@gmail.com"}}));
        backend.route("GET", "/auth/me", ScriptedResponse::json(200, meAnswer()));
        backend.route("POST", "/auth/send-code", ScriptedResponse::json(200, QJsonObject{}));
    }
    void TearDown() override
    {
        AppleSignInWeb::setTimeoutForTesting(120s);
        AccountsFixture::TearDown();
    }
    // The page in a window with the kit's sheet layer, as the main window hosts it.
    LoginView *makeView()
    {
        auto *window = new QWidget;
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *view = new LoginView(*appState, *authSession, *authManager, [this] { ++hostCallbacks; }, window);
        layout->addWidget(view);
        new SheetHost(window);
        window->resize(900, 760);
        window->show();
        views.append(window);
        return view;
    }
    static void click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    fakes::FakeIdentityProvider provider;
    FakeBrowser browser;
    QList<QPointer<QWidget>> views;
    int hostCallbacks = 0;

public:
    ~LoginViewTest() override
    {
        for (const QPointer<QWidget> &view : views)
            delete view.data();
    }
};

TEST_F(LoginViewTest, AnAttemptDisablesBothProviderButtonsOnly)
{
    backend.route("POST", "/auth/verify-login", ScriptedResponse::json(200, loginAnswer()));
    LoginView *view = makeView();
    EXPECT_EQ(view->appleButton()->text(), L("login.continue.apple"));
    EXPECT_TRUE(view->appleButton()->isEnabled());
    EXPECT_FALSE(view->errorLabel()->isVisibleTo(view));

    click(view->appleButton());
    EXPECT_EQ(view->appleButton()->text(), L("login.signing_in"));
    EXPECT_EQ(view->googleButton()->text(), L("login.continue.google"));
    EXPECT_FALSE(view->appleButton()->isEnabled());
    EXPECT_FALSE(view->googleButton()->isEnabled());
    EXPECT_TRUE(view->weChatButton()->isEnabled());
    EXPECT_TRUE(view->phoneButton()->isEnabled());

    // WeChat during the attempt: the kit's alert in the window's sheet layer (no desktop message box
    // with its icon), with plain text and one "OK".
    click(view->weChatButton());
    QWidget *alert = view->comingSoonAlert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_FALSE(qobject_cast<QMessageBox *>(alert));
    ASSERT_TRUE(SheetHost::of(view));
    EXPECT_TRUE(SheetHost::of(view)->isPresenting(alert));
    EXPECT_EQ(alert->accessibleName(), QStringLiteral("中国大陆版即将上线"));
    QStringList texts;
    for (QLabel *label : alert->findChildren<QLabel *>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        texts << label->text();
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("中国大陆版即将上线"),
                                  QStringLiteral("微信登录将在中国大陆版上线时启用。\n现在请先用 Apple、Google 或手机号登录。")}));
    const QList<QAbstractButton *> alertButtons = alert->findChildren<QAbstractButton *>();
    ASSERT_EQ(alertButtons.size(), 1);
    EXPECT_EQ(alertButtons.first()->text(), QStringLiteral("OK"));
    click(alertButtons.first());
    EXPECT_FALSE(view->model()->comingSoonProvider());
    EXPECT_FALSE(view->comingSoonAlert());
    EXPECT_EQ(view->model()->inFlight(), LoginModel::AuthInFlight::apple);

    // Phone during the attempt: the sheet.
    click(view->phoneButton());
    ASSERT_TRUE(view->phoneSheet());
    SheetHost *host = SheetHost::of(view);
    ASSERT_TRUE(host);
    EXPECT_TRUE(host->isPresenting(view->phoneSheet()));
    EXPECT_EQ(host->cardOf(view->phoneSheet())->width(), PhoneSignInSheet::sheetWidth);
    click(view->phoneSheet()->closeButton());
    EXPECT_FALSE(view->phoneSheet());
    EXPECT_FALSE(view->model()->showingPhoneSheet());

    extraSecrets << FakeBrowser::appleToken(browser.appleNonce());
    browser.answerApple();
    ASSERT_TRUE(waitUntil([&] { return view->appleButton()->isEnabled(); }));
    EXPECT_EQ(view->appleButton()->text(), L("login.continue.apple"));
    EXPECT_EQ(hostCallbacks, 1);
}

// Outside text in the error line is shown as written, never as markup or links.
TEST_F(LoginViewTest, AnErrorTextRendersLiterally)
{
    backend.route("POST", "/auth/verify-login",
                  ScriptedResponse::json(401, QJsonObject{{"error", "invalid_id_token"},
                                                          {"detail", "<b>x</b> <a href=\"https://e.x\">here</a>"}}));
    LoginView *view = makeView();
    click(view->googleButton());
    ASSERT_TRUE(waitUntil([&] { return view->errorLabel()->isVisibleTo(view); }));
    EXPECT_EQ(view->errorLabel()->text(), QStringLiteral("Sign-in failed: <b>x</b> <a href=\"https://e.x\">here</a>."));
    EXPECT_EQ(view->errorLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(view->errorLabel()->textInteractionFlags() & Qt::LinksAccessibleByMouse);
    EXPECT_FALSE(view->errorLabel()->openExternalLinks());
}

// The page goes away during an attempt (the main window swaps it for its pages): nothing
// crashes, the account still ends signed in, and the notification is posted once.
TEST_F(LoginViewTest, DeletingThePageMidAttempt)
{
    backend.route("POST", "/auth/verify-login", ScriptedResponse::json(200, loginAnswer()).after(150ms));
    QPointer<LoginView> view = makeView();
    QPointer<LoginModel> model = view->model();
    click(view->googleButton());
    ASSERT_TRUE(waitUntil([&] { return !backend.requestsTo("POST", "/auth/verify-login").isEmpty(); }));
    delete view.data();
    ASSERT_TRUE(model); // kept alive by its attempt
    ASSERT_TRUE(waitUntil([&] { return signedInPosts.count == 1; }));
    EXPECT_TRUE(appState->isAuthenticated());
    EXPECT_TRUE(authManager->isAuthenticated());
    EXPECT_EQ(hostCallbacks, 0);
    EXPECT_TRUE(waitUntil([&] { return model.isNull(); }));
    QTest::qWait(30);
    EXPECT_EQ(signedInPosts.count, 1);
}

TEST_F(LoginViewTest, ThePhoneSheetFiltersTypingAndCountsDown)
{
    auto timers = std::make_shared<VirtualTimerSource>();
    int done = 0;
    PhoneSignInSheet sheet(*appState, *authSession, *authManager, [&] { ++done; }, timers);
    sheet.show();
    EXPECT_EQ(sheet.width(), PhoneSignInSheet::sheetWidth);
    EXPECT_FALSE(sheet.sendButton()->isEnabled());
    EXPECT_FALSE(sheet.loginButton()->isEnabled());
    EXPECT_FALSE(sheet.errorLabel()->isVisibleTo(&sheet));
    QTest::keyClicks(sheet.phoneField(), QStringLiteral("186 0000 1111"));
    EXPECT_EQ(sheet.phoneField()->text(), QStringLiteral("18600001111"));
    EXPECT_EQ(sheet.sendButton()->text(), QStringLiteral("发送验证码"));
    ASSERT_TRUE(sheet.sendButton()->isEnabled());
    click(sheet.sendButton());
    ASSERT_TRUE(waitUntil([&] { return sheet.sendButton()->text() == QStringLiteral("60s"); }));
    EXPECT_FALSE(sheet.sendButton()->isEnabled());
    timers->advance(18s);
    EXPECT_EQ(sheet.sendButton()->text(), QStringLiteral("42s"));

    QTest::keyClicks(sheet.codeField(), QStringLiteral("12a34567"));
    EXPECT_EQ(sheet.codeField()->text(), QStringLiteral("123456"));
    EXPECT_TRUE(sheet.loginButton()->isEnabled());
    EXPECT_EQ(sheet.loginButton()->text(), QStringLiteral("登录"));
    EXPECT_EQ(sheet.errorLabel()->textFormat(), Qt::PlainText);

    click(sheet.closeButton());
    EXPECT_EQ(done, 1);
    EXPECT_EQ(timers->pendingCount(), 0u);
}

// A phone sign-in closes the sheet and runs the page's host callback once, so that the settings
// and meeting sign-in sheets close after it too.
TEST_F(LoginViewTest, APhoneSignInRunsTheHostCallbackOnceAndClosesTheSheet)
{
    backend.route("POST", "/auth/login-sms", ScriptedResponse::json(200, loginAnswer()));
    LoginView *view = makeView();
    click(view->phoneButton());
    PhoneSignInSheet *sheet = view->phoneSheet();
    ASSERT_TRUE(sheet);
    QTest::keyClicks(sheet->codeField(), QStringLiteral("493817"));
    click(sheet->loginButton());
    ASSERT_TRUE(waitUntil([&] { return !view->phoneSheet(); }));
    EXPECT_EQ(hostCallbacks, 1);
    EXPECT_TRUE(appState->isAuthenticated());
    ASSERT_TRUE(waitUntil([&] { return signedInPosts.count == 1; }));
    EXPECT_EQ(hostCallbacks, 1);
}

// The sheet is closed while its login runs: nothing crashes, the user still ends signed in, the
// notification is posted once, and the closed sheet is not closed again.
TEST_F(LoginViewTest, ClosingTheSheetMidLogin)
{
    backend.route("POST", "/auth/login-sms", ScriptedResponse::json(200, loginAnswer()).after(150ms));
    LoginView *view = makeView();
    click(view->phoneButton());
    QPointer<PhoneSignInSheet> sheet = view->phoneSheet();
    QPointer<PhoneSignInModel> sheetModel = sheet->model();
    QTest::keyClicks(sheet->codeField(), QStringLiteral("493817"));
    click(sheet->loginButton());
    EXPECT_EQ(sheet->loginButton()->text(), QStringLiteral("登录中..."));
    click(sheet->closeButton());
    EXPECT_FALSE(view->phoneSheet());
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    ASSERT_TRUE(waitUntil([&] { return signedInPosts.count == 1; }));
    EXPECT_TRUE(appState->isAuthenticated());
    EXPECT_FALSE(view->model()->showingPhoneSheet());
    EXPECT_TRUE(waitUntil([&] { return sheetModel.isNull(); }));
    QTest::qWait(30);
    EXPECT_EQ(signedInPosts.count, 1);
}

} // namespace
