// The sign-in page by keyboard alone: Tab reaches every provider button in reading order; Return
// on the phone button opens the phone sheet, which takes the focus and keeps Tab inside; typing,
// Tab and Return there send the code and sign in; Escape closes a sheet with the focus back.
#include "LoginTestSupport.h"

#include "UI/Common/SheetHost.h"
#include "UI/Login/LoginView.h"
#include "UI/Login/PhoneSignInSheet.h"
#include "Calls/QtPrinters.h"
#include "support/AccessibilityCheck.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

using namespace login_testing;
using testing_support::waitUntil;

class LoginKeyboardTest : public AccountsFixture {
protected:
    void SetUp() override
    {
        backend.route("GET", "/auth/me", ScriptedResponse::json(200, meAnswer()));
        backend.route("POST", "/auth/send-code", ScriptedResponse::json(200, QJsonObject{}));
        backend.route("POST", "/auth/login-sms", ScriptedResponse::json(200, loginAnswer()));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new LoginView(*appState, *authSession, *authManager, [this] { ++hostCallbacks; }, &window);
        layout->addWidget(view);
        host = new SheetHost(&window);
        window.resize(900, 760);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
    LoginView *view = nullptr;
    SheetHost *host = nullptr;
    int hostCallbacks = 0;
};

TEST_F(LoginKeyboardTest, ThePageAndThePhoneSheetByKeyboard)
{
    EXPECT_EQ(AccessibilityCheck::keyboardFaults(&window), QStringList{});
    const QList<QWidget *> cycle = AccessibilityCheck::tabCycle(&window);
    for (QWidget *button : {view->appleButton(), view->googleButton(), view->phoneButton()})
        EXPECT_TRUE(cycle.contains(button)) << AccessibilityCheck::pathOf(button).toStdString();

    ASSERT_TRUE(AccessibilityCheck::tabTo(view->phoneButton(), AccessibilityCheck::firstControl(&window)));
    QTest::keyClick(view->phoneButton(), Qt::Key_Return);
    PhoneSignInSheet *sheet = view->phoneSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isAncestorOf(QApplication::focusWidget()));
    for (QWidget *w : AccessibilityCheck::tabCycle(&window))
        EXPECT_TRUE(sheet->isAncestorOf(w)) << "Tab left the sheet for " << AccessibilityCheck::pathOf(w).toStdString();

    // Escape closes it; the focus is back on the phone button; Space opens it again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !view->phoneSheet(); }));
    EXPECT_EQ(QApplication::focusWidget(), view->phoneButton());
    QTest::keyClick(view->phoneButton(), Qt::Key_Space);
    sheet = view->phoneSheet();
    ASSERT_TRUE(sheet);

    // Number, Tab to "send", Return; code, Tab to "sign in", Return.
    ASSERT_TRUE(AccessibilityCheck::tabTo(sheet->phoneField()));
    QTest::keyClicks(sheet->phoneField(), QStringLiteral("18600001111"));
    ASSERT_TRUE(AccessibilityCheck::tabTo(sheet->sendButton()));
    QTest::keyClick(sheet->sendButton(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return backend.requestsTo("POST", "/auth/send-code").size() == 1; }));
    ASSERT_TRUE(AccessibilityCheck::tabTo(sheet->codeField()));
    QTest::keyClicks(sheet->codeField(), QStringLiteral("493817"));
    ASSERT_TRUE(AccessibilityCheck::tabTo(sheet->loginButton()));
    QTest::keyClick(sheet->loginButton(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !view->phoneSheet(); }));
    EXPECT_EQ(hostCallbacks, 1);
    EXPECT_TRUE(appState->isAuthenticated());
}

} // namespace
