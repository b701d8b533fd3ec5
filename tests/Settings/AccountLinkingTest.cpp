// Linking and unlinking sign-in identities from the manage-account sheet, against the product
// backend and the identity provider on loopback.
#include "SettingsTestSupport.h"

#include "Login/LoginTestSupport.h"

#include "Auth/AppleSignInError.h"
#include "Auth/GoogleSignIn.h"
#include "UI/Main/Pages/Settings/AccountCard.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/Settings/ManageAccountSheet.h"
#include "UI/Main/Pages/Settings/SettingsPresentation.h"

#include "fakes/FakeIdentityProvider.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLabel>

namespace {

using namespace settings_testing;

// Serialises an identity with its own toJson, so the scripted /auth/me answer carries identities
// in the app's own format.
QJsonObject identityJson(const LinkedIdentity &identity)
{
    return identity.toJson();
}

// The co_return makes this a coroutine, so the cancellation thrown on its first run is stored in
// the task and surfaces where the linking flow awaits it.
QCoro::Task<QString> throwAppleCancel()
{
    throw AppleSignInError::plain(AppleSignInError::Case::userCanceled);
    co_return QString();
}

class LinkingFixture : public SettingsFixture {
protected:
    // Each test starts with the provider answering the token and user-info requests, bind and
    // unbind answering ok with an empty list, and /auth/me listing an apple and a google identity;
    // tests re-route single endpoints as they need.
    LinkingFixture()
    {
        provider.answerTokens(ScriptedResponse::json(200, QJsonObject{{"access_token", "g-access"},
                                                                      {"id_token", "g-id-token-77"},
                                                                      {"token_type", "Bearer"},
                                                                      {"expires_in", 3599}}));
        provider.answerUserInfo(ScriptedResponse::json(200, QJsonObject{{"email", "ada@gmail.com"}, {"name", "Ada"}}));
        backend.route("POST", "/auth/bind", ScriptedResponse::json(200, QJsonObject{{"ok", true}, {"linkedIdentities", QJsonArray()}}));
        backend.route("POST", "/auth/unbind", ScriptedResponse::json(200, QJsonObject{{"ok", true}, {"linkedIdentities", QJsonArray()}}));
        answerMe({identity("apple", "apple-sub"), identity("google", "google-sub", QStringLiteral("ada@gmail.com"))});
    }
    // After each test the whole log is searched for the scripted id token, the provider's access
    // token and the bearer token the requests carry; any flow that logs one of them fails the
    // test.
    ~LinkingFixture() override
    {
        const QString log = logText();
        for (const char *secret : {"g-id-token-77", "acc-1", "g-access"})
            EXPECT_FALSE(log.contains(QString::fromLatin1(secret))) << secret;
    }

    // Re-routes /auth/me; the optional delay keeps a reload in flight so a test can check state
    // while it is pending.
    void answerMe(const QList<LinkedIdentity> &identities, std::chrono::milliseconds delay = 0ms)
    {
        QJsonArray list;
        for (const LinkedIdentity &one : identities)
            list.append(identityJson(one));
        QJsonObject me = login_testing::meAnswer(QStringLiteral("u-1"));
        me.insert(QStringLiteral("linkedIdentities"), list);
        backend.route("GET", "/auth/me", ScriptedResponse::json(200, me).after(delay));
    }

    // Builds the page on first use only, then opens the sheet through the model flag and hands
    // back the page's sheet.
    ManageAccountSheet *openSheet()
    {
        if (!page)
            build();
        page->model().setShowingManageAccount(true);
        return page->manageSheet();
    }

    // Counts the recorded requests to one endpoint; tests call backend.clearRequests to start a
    // fresh count.
    int requests(const char *method, const char *path) const { return backend.requestsTo(method, path).size(); }

    fakes::FakeIdentityProvider provider;
    login_testing::FakeBrowser browser;
};

// The sheet is one colour, its card's: the scroll area under the header does not fill its body
// with the window colour.
TEST_F(LinkingFixture, TheSheetShowsOneBackgroundColour)
{
    signIn(UserPlan::pro, {identity("apple", "apple-sub")});
    ManageAccountSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    QWidget *card = host->cardOf(sheet);
    ASSERT_NE(card, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Posted layout requests are flushed first so the grab shows the laid-out sheet; 6 pixels down
    // lies in the header, 12 above the bottom in the empty body.
    const QImage picture = card->grab().toImage();
    const QColor header = picture.pixelColor(picture.width() / 2, 6);
    // Low in the body, under the last row, where nothing but the background shows.
    const QColor body = picture.pixelColor(picture.width() / 2, picture.height() - 12);
    EXPECT_EQ(header, Theme::surfaceContainerLowest());
    EXPECT_EQ(body, header);
}

TEST_F(LinkingFixture, LinkingGoogleBindsWithTheBearerAndExactBodyThenReloadsTheProfile)
{
    signIn(UserPlan::pro, {identity("apple", "apple-sub")});
    ManageAccountSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // The sheet's card is fixed at 480 by 420; with a single apple identity the apple link button
    // is disabled, since that provider is already linked.
    EXPECT_EQ(host->cardOf(sheet)->size(), QSize(480, 420));
    ASSERT_EQ(sheet->rows().size(), 1);
    EXPECT_FALSE(sheet->linkButton(AuthProvider::apple)->isEnabled());
    EXPECT_FALSE(sheet->unlinkButton(0)->isEnabled()); // one identity: nothing to unlink

    sheet->linkButton(AuthProvider::google)->click();
    // While one link runs, every link button is disabled, not only the one clicked.
    EXPECT_FALSE(sheet->linkButton(AuthProvider::google)->isEnabled());
    EXPECT_FALSE(sheet->linkButton(AuthProvider::phone)->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !page->model().linking().addingIdentityProvider(); }));

    const auto binds = backend.requestsTo("POST", "/auth/bind");
    ASSERT_EQ(binds.size(), 1);
    EXPECT_EQ(binds[0].header("Authorization"), "Bearer acc-1");
    // The raw body is compared as a string, so key order and compact formatting both matter; the
    // json comparison after it checks the values alone.
    EXPECT_EQ(binds[0].body, R"({"idToken":"g-id-token-77","provider":"google"})");
    EXPECT_EQ(binds[0].json(), (QJsonObject{{"provider", "google"}, {"idToken", "g-id-token-77"}}));
    ASSERT_EQ(requests("GET", "/auth/me"), 1);
    EXPECT_EQ(backend.requestsTo("GET", "/auth/me")[0].header("Authorization"), "Bearer acc-1");
    // The list follows the reloaded profile, the first row kept in place.
    ASSERT_EQ(sheet->rows().size(), 2);
    // The bind answered an empty list, yet two rows show: the rows come from the /auth/me answer,
    // which lists apple and google with its email as display value.
    EXPECT_EQ(sheet->rowTitle(1)->text(), QStringLiteral("Google"));
    EXPECT_EQ(sheet->rowValue(1)->text(), QStringLiteral("ada@gmail.com"));
    EXPECT_FALSE(sheet->linkButton(AuthProvider::google)->isEnabled());
    EXPECT_TRUE(sheet->linkButton(AuthProvider::phone)->isEnabled());
    // With two identities the first row can be unlinked again.
    EXPECT_TRUE(sheet->unlinkButton(0)->isEnabled());
    EXPECT_FALSE(sheet->errorLine()->isVisible());
    // The account card's providers line follows the same reload.
    EXPECT_EQ(page->accountCard()->findChild<QLabel *>(QStringLiteral("accountProviders"))->text(),
              QStringLiteral("Signed in with Apple, Google"));
}

TEST_F(LinkingFixture, AnIdentityOfAnotherAccountOpensTheConflictAlertAndNoRedLine)
{
    signIn(UserPlan::pro, {identity("apple", "apple-sub")});
    // A 409 with this error code sends the failure to the conflict alert instead of the sheet's
    // red line.
    backend.route("POST", "/auth/bind",
                  ScriptedResponse::json(409, QJsonObject{{"error", "identity_already_registered"}, {"detail", "taken"}}));
    ManageAccountSheet *sheet = openSheet();
    sheet->linkButton(AuthProvider::google)->click();
    ASSERT_TRUE(waitUntil([&] { return page->conflictAlert() != nullptr; }));
    QWidget *alert = page->conflictAlert();
    QStringList texts;
    // The alert's title and message are looked for among its labels, and its dismiss button by its
    // exact text.
    for (QLabel *label : alert->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Google 账号已经注册过 Talwen"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("该Google 账号已经注册过 Talwen，您无法 link 已经注册过的Google 账号。")));
    QAbstractButton *ok = nullptr;
    for (QAbstractButton *button : alert->findChildren<QAbstractButton *>())
        if (button->text() == QStringLiteral("知道了"))
            ok = button;
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !page->model().linking().addingIdentityProvider(); }));
    EXPECT_FALSE(sheet->errorLine()->isVisible());
    // A conflict reloads nothing: /auth/me is not requested.
    EXPECT_EQ(requests("GET", "/auth/me"), 0);

    // Dismissing clears the alert flag and the conflict provider at once, but the widget goes by
    // deferred deletion, so posted deletes are flushed before the pointer is checked for null.
    ok->click();
    EXPECT_FALSE(page->model().linking().showLinkConflictAlert());
    EXPECT_EQ(page->model().linking().conflictProvider(), std::nullopt);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page->conflictAlert(), nullptr);
}

TEST_F(LinkingFixture, FailuresOfTheFlowAndTheBackendEndAsOurOwnRedLineOrNothing)
{
    signIn(UserPlan::pro, {identity("apple", "apple-sub")});
    // Rows run in order and share state: the first swaps the token source for one that throws a
    // cancellation, the second resets linking to its default so the real flow runs, and the third
    // relies on that reset. A cancellation shows no red line and sends no bind; a 500 or a dropped
    // connection shows one after at least one bind.
    struct Row {
        const char *name;
        std::function<void()> arrange;
        AuthProvider provider;
        bool redLine;
        int binds;
    } rows[] = {
        {"apple cancelled", [&] { linking.identityToken = [](AuthProvider) { return throwAppleCancel(); }; }, AuthProvider::google, false, 0},
        {"backend 500", [&] {
             linking = {};
             backend.route("POST", "/auth/bind", ScriptedResponse::json(500, QJsonObject{{"error", "internal"}}));
         }, AuthProvider::google, true, 1},
        {"backend unreachable", [&] {
             backend.route("POST", "/auth/bind", ScriptedResponse::dropped());
         }, AuthProvider::google, true, 1},
    };
    for (Row &row : rows) {
        backend.clearRequests();
        row.arrange();
        // The page is rebuilt for each row and the sheet reopened on it before the link starts.
        rebuild();
        ManageAccountSheet *sheet = openSheet();
        page->model().linking().startAddIdentity(row.provider);
        ASSERT_TRUE(waitUntil([&] { return !page->model().linking().addingIdentityProvider(); })) << row.name;
        EXPECT_EQ(sheet->errorLine()->isVisible(), row.redLine) << row.name;
        // A dropped connection may be retried once by the network stack itself.
        if (row.binds == 0)
            EXPECT_EQ(requests("POST", "/auth/bind"), 0) << row.name;
        else
            EXPECT_GE(requests("POST", "/auth/bind"), row.binds) << row.name;
        // No failure reloads the profile.
        EXPECT_EQ(requests("GET", "/auth/me"), 0) << row.name;
        // The red line must show no URL or loopback address, and it is plain text, so any backend
        // text is shown literally.
        const QString line = sheet->errorLine()->text();
        EXPECT_FALSE(line.contains(QStringLiteral("http"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("127.0.0.1"))) << line.toStdString();
        EXPECT_EQ(sheet->errorLine()->textFormat(), Qt::PlainText);
    }
}

TEST_F(LinkingFixture, AGoogleRedirectWithAnotherStateSendsNoBind)
{
    signIn(UserPlan::pro, {identity("apple", "apple-sub")});
    // The fake browser does not follow the redirect, so the test calls the local redirect listener
    // itself.
    browser.googleRedirects = false;
    ManageAccountSheet *sheet = openSheet();
    sheet->linkButton(AuthProvider::google)->click();
    ASSERT_TRUE(waitUntil([&] { return !browser.opened.isEmpty(); }));
    const QUrlQuery query(browser.opened.last());
    // The listener's port is read from the redirect_uri of the authorisation URL the browser
    // opened.
    const int port = QUrl(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)).port();
    // A callback whose state does not match is refused before the code is exchanged: no token
    // request, no bind, and a red line.
    fakes::FakeIdentityProvider::sendRaw(quint16(port), "GET /?code=g-auth-code&state=forged HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(waitUntil([&] { return !page->model().linking().addingIdentityProvider(); }));
    EXPECT_EQ(requests("POST", "/auth/bind"), 0);
    EXPECT_TRUE(provider.tokenRequests().isEmpty());
    EXPECT_TRUE(sheet->errorLine()->isVisible());
}

TEST_F(LinkingFixture, ABindAnsweredNotOkLogsAndChangesNothing)
{
    signIn(UserPlan::pro, {identity("apple", "apple-sub")});
    // A 200 answer with ok false logs one "did not link" line, reloads nothing and shows no red
    // line.
    backend.route("POST", "/auth/bind", ScriptedResponse::json(200, QJsonObject{{"ok", false}, {"linkedIdentities", QJsonArray()}}));
    // The count is taken first so that log lines from earlier tests do not matter.
    const qsizetype before = logText().count(QStringLiteral("did not link"));
    ManageAccountSheet *sheet = openSheet();
    sheet->linkButton(AuthProvider::google)->click();
    ASSERT_TRUE(waitUntil([&] { return !page->model().linking().addingIdentityProvider(); }));
    EXPECT_EQ(requests("POST", "/auth/bind"), 1);
    EXPECT_EQ(requests("GET", "/auth/me"), 0);
    EXPECT_FALSE(sheet->errorLine()->isVisible());
    EXPECT_EQ(logText().count(QStringLiteral("did not link")) - before, 1);
}

TEST_F(LinkingFixture, UnlinkingSendsTheIdentityAndReloadsWhileAnEarlierRedLineStays)
{
    signIn(UserPlan::pro, {identity("apple", "apple-sub"), identity("google", "google-sub"),
                           identity("phone", "13812345678"), identity("wechat", "wx-1", QStringLiteral("Ada"))});
    ManageAccountSheet *sheet = openSheet();
    ASSERT_EQ(sheet->rows().size(), 4);
    // Rows keep the order of the identities; the phone value is masked three in front and four
    // behind, and a google identity without a display value has no value label at all.
    EXPECT_EQ(sheet->rowValue(2)->text(), QStringLiteral("138****5678"));
    EXPECT_EQ(sheet->rowValue(1), nullptr); // Google without a display value: one line
    EXPECT_EQ(sheet->rowTitle(3)->text(), QStringLiteral("WeChat"));

    // A red line from an earlier attempt.
    backend.route("POST", "/auth/bind", ScriptedResponse::json(500, QJsonObject{{"error", "internal"}}));
    // A 500 on bind leaves a red line that the later unlink must leave in place.
    page->model().linking().startAddIdentity(AuthProvider::google);
    ASSERT_TRUE(waitUntil([&] { return !page->model().linking().addingIdentityProvider(); }));
    const QString redLine = sheet->errorLine()->text();
    ASSERT_FALSE(redLine.isEmpty());

    // WeChat cannot be unlinked here: nothing is sent, one log line.
    const qsizetype logBefore = logText().count(QStringLiteral("unlink skipped"));
    // The WeChat button is enabled, yet its click sends nothing.
    EXPECT_TRUE(sheet->unlinkButton(3)->isEnabled());
    sheet->unlinkButton(3)->click();
    QTest::qWait(20);
    EXPECT_EQ(requests("POST", "/auth/unbind"), 0);
    EXPECT_EQ(logText().count(QStringLiteral("unlink skipped")) - logBefore, 1);

    // The reload is delayed 100 ms so the unlink is still in flight when the other unlink buttons
    // are checked.
    answerMe({identity("google", "google-sub"), identity("phone", "13812345678")}, 100ms);
    sheet->unlinkButton(0)->click();
    EXPECT_FALSE(sheet->unlinkButton(1)->isEnabled()); // one unlink at a time
    ASSERT_TRUE(waitUntil([&] { return !page->model().linking().unbindingProvider() && requests("GET", "/auth/me") == 1; }));
    const auto unbinds = backend.requestsTo("POST", "/auth/unbind");
    ASSERT_EQ(unbinds.size(), 1);
    EXPECT_EQ(unbinds[0].header("Authorization"), "Bearer acc-1");
    // The unbind body names the provider and the identity's identifier.
    EXPECT_EQ(unbinds[0].json(), (QJsonObject{{"provider", "apple"}, {"identifier", "apple-sub"}}));
    EXPECT_EQ(sheet->rows().size(), 2);
    // A successful unlink keeps the earlier red line; with apple gone, its link button is enabled
    // again.
    EXPECT_EQ(sheet->errorLine()->text(), redLine);
    EXPECT_TRUE(sheet->linkButton(AuthProvider::apple)->isEnabled());

    // Without a token pair an unlink sends nothing and logs one line.
    session->clearLocally(QStringLiteral("test"));
    session->setLinkedIdentities({identity("google", "google-sub"), identity("phone", "13812345678")});
    const qsizetype noToken = logText().count(QStringLiteral("unlink skipped"));
    // runSync waits for the unbind coroutine to end; the unbind count stays at the one request
    // from before.
    runSync(page->model().linking().unbind(identity("google", "google-sub")));
    EXPECT_EQ(requests("POST", "/auth/unbind"), 1);
    EXPECT_EQ(logText().count(QStringLiteral("unlink skipped")) - noToken, 1);
}

TEST_F(LinkingFixture, ThePhoneSheetStacksOverTheSheetAndItsCloseReloadsTheProfile)
{
    signIn(UserPlan::pro, {identity("apple", "apple-sub")});
    ManageAccountSheet *sheet = openSheet();
    sheet->linkButton(AuthProvider::phone)->click();
    // Phone linking opens a second sheet on top, while the manage sheet stays presented under it.
    ASSERT_NE(page->phoneSheet(), nullptr);
    EXPECT_EQ(host->topSheet(), page->phoneSheet());
    EXPECT_TRUE(host->isPresenting(sheet));
    // Closing the phone sheet clears its model flag and triggers one /auth/me reload.
    page->phoneSheet()->closeButton()->click();
    EXPECT_EQ(page->phoneSheet(), nullptr);
    EXPECT_FALSE(page->model().linking().showBindPhoneSheet());
    ASSERT_TRUE(waitUntil([&] { return requests("GET", "/auth/me") == 1; }));
    EXPECT_TRUE(host->isPresenting(sheet));
}

TEST_F(LinkingFixture, ClosingTheSheetOrLeavingThePageMidwayLetsTheRequestsFinish)
{
    signIn(UserPlan::pro, {identity("apple", "apple-sub"), identity("google", "google-sub")});
    // The sheet closes during a link that fails: the red line is there when it opens again.
    backend.route("POST", "/auth/bind", ScriptedResponse::json(500, QJsonObject{{"error", "internal"}}).after(100ms));
    ManageAccountSheet *sheet = openSheet();
    page->model().linking().startAddIdentity(AuthProvider::google);
    // Closing the sheet does not cancel the pending bind; the red line is kept by the model and
    // shows when the sheet is built again.
    page->model().setShowingManageAccount(false);
    EXPECT_EQ(page->manageSheet(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !page->model().linking().addingIdentityProvider(); }));
    sheet = openSheet();
    EXPECT_TRUE(sheet->errorLine()->isVisible());

    // The page goes during a link: the bind and the profile reload still happen.
    backend.route("POST", "/auth/bind", ScriptedResponse::json(200, QJsonObject{{"ok", true}, {"linkedIdentities", QJsonArray()}}).after(100ms));
    backend.clearRequests();
    page->model().linking().startAddIdentity(AuthProvider::google);
    const qsizetype opened = browser.opened.size();
    // Waiting until the browser opens makes sure the flow is past its start before the page goes.
    ASSERT_TRUE(waitUntil([&] { return browser.opened.size() > opened; }));
    // Destroying the root takes the page with it; the bind and the profile reload still complete
    // afterwards.
    root.reset();
    page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return requests("GET", "/auth/me") == 1; }));
    EXPECT_EQ(requests("POST", "/auth/bind"), 1);

    // The page goes during an unlink.
    build();
    backend.clearRequests();
    backend.route("POST", "/auth/unbind", ScriptedResponse::json(200, QJsonObject{{"ok", true}, {"linkedIdentities", QJsonArray()}}).after(100ms));
    // The unlink starts on the first linked identity and the page goes at once; the unbind and the
    // reload still happen.
    page->model().linking().startUnbind(session->linkedIdentities().first());
    root.reset();
    page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return requests("GET", "/auth/me") == 1; }));
    EXPECT_EQ(requests("POST", "/auth/unbind"), 1);
}

} // namespace
