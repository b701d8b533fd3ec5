// The phone binding sheet as a view over its model: typing, the buttons, the error line, the
// conflict alert and closing, with the product backend on loopback and a virtual clock.
#include "UI/Main/Pages/PhoneBind/PhoneBindSheet.h"
#include "UI/Main/Pages/PhoneBind/PhoneBindModel.h"
#include "UI/Common/SheetHost.h"
#include "Utilities/L10n.h"

#include "fakes/FakeProductBackend.h"
#include "support/RunSync.h"
#include "support/SignedInSession.h"
#include "support/VirtualTimerSource.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using fakes::ScriptedResponse;
using testing_support::runSync;
using testing_support::waitUntil;
using namespace std::chrono_literals;

// Parses a JSON literal into an object; unparsable text yields an empty one.
QJsonObject obj(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

class PhoneBindSheetTest : public ::testing::Test {
protected:
    fakes::FakeProductBackend backend;
    testing_support::SignedInSession session{QStringLiteral("access-1")};
    std::shared_ptr<VirtualTimerSource> clock = std::make_shared<VirtualTimerSource>();
    int doneCount = 0;
    // Declared after session and clock because the constructor reads them and members initialize
    // in declaration order.
    std::unique_ptr<PhoneBindSheet> sheet =
        std::make_unique<PhoneBindSheet>(session.get(), [this] { ++doneCount; }, clock);

    // Shows the sheet and waits for it to be exposed, so simulated keys and clicks reach its
    // widgets.
    void SetUp() override
    {
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    }
};

TEST_F(PhoneBindSheetTest, FieldsKeepDigitsAndDriveTheButtons)
{
    // A fresh sheet is 380 wide, with both buttons disabled and showing their default texts, and
    // the error line hidden.
    EXPECT_EQ(sheet->width(), 380);
    EXPECT_FALSE(sheet->sendButton()->isEnabled());
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    EXPECT_EQ(sheet->sendButton()->text(), L("发送验证码"));
    EXPECT_EQ(sheet->confirmButton()->text(), L("确认绑定"));
    EXPECT_TRUE(sheet->errorLine()->isHidden());

    // Keys go in one at a time and the field shows what the model kept. Spaces and dashes vanish,
    // and the eleven digits are invalid because they begin with 2.
    QTest::keyClicks(sheet->phoneField(), QStringLiteral("238 0013-8000"));
    EXPECT_EQ(sheet->phoneField()->text(), QStringLiteral("23800138000"));
    EXPECT_FALSE(sheet->sendButton()->isEnabled()); // begins with 2

    sheet->phoneField()->clear();
    // Keys past the eleventh digit are dropped, and the field and model agree.
    QTest::keyClicks(sheet->phoneField(), QStringLiteral("138 0013-8000x99"));
    EXPECT_EQ(sheet->phoneField()->text(), QStringLiteral("13800138000"));
    EXPECT_EQ(sheet->model().phone(), QStringLiteral("13800138000"));
    EXPECT_TRUE(sheet->sendButton()->isEnabled());

    // The letter is dropped, leaving five digits and confirm still disabled; of 678 only the 6
    // fits, completing six digits.
    QTest::keyClicks(sheet->codeField(), QStringLiteral("12a345"));
    EXPECT_EQ(sheet->codeField()->text(), QStringLiteral("12345"));
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    QTest::keyClicks(sheet->codeField(), QStringLiteral("678"));
    EXPECT_EQ(sheet->codeField()->text(), QStringLiteral("123456"));
    EXPECT_TRUE(sheet->confirmButton()->isEnabled());
}

TEST_F(PhoneBindSheetTest, SendShowsTheCountdownOnTheButton)
{
    backend.route("POST", "/auth/send-code", ScriptedResponse::json(200, obj("{}")));
    QTest::keyClicks(sheet->phoneField(), QStringLiteral("13800138000"));
    // The send runs asynchronously after the click, so the test waits for the countdown rather
    // than checking at once.
    QTest::mouseClick(sheet->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet->model().countdown() == 60; }));
    EXPECT_EQ(sheet->sendButton()->text(), QStringLiteral("60s"));
    EXPECT_FALSE(sheet->sendButton()->isEnabled());
    // Eighteen virtual seconds take 60 to 42, and the remaining 42 bring the button back to its
    // enabled default.
    clock->advance(18s);
    EXPECT_EQ(sheet->sendButton()->text(), QStringLiteral("42s"));
    clock->advance(42s);
    EXPECT_EQ(sheet->sendButton()->text(), L("发送验证码"));
    EXPECT_TRUE(sheet->sendButton()->isEnabled());
}

TEST_F(PhoneBindSheetTest, ErrorLineIsPlainTextAndShowsOnlyWithAMessage)
{
    // The server's error string contains markup, yet the line shows the generic status text in
    // plain format, so markup would never render.
    backend.route("POST", "/auth/bind", ScriptedResponse::json(500, obj(R"({"error":"<b>x</b>"})")));
    QTest::keyClicks(sheet->codeField(), QStringLiteral("123456"));
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    // Straight after the click, before any answer, the button shows the binding text and is
    // disabled.
    EXPECT_EQ(sheet->confirmButton()->text(), L("绑定中..."));
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !sheet->model().binding(); }));
    EXPECT_FALSE(sheet->errorLine()->isHidden());
    EXPECT_EQ(sheet->errorLine()->text(), QStringLiteral("Network error (500)."));
    EXPECT_EQ(sheet->errorLine()->textFormat(), Qt::PlainText);
    EXPECT_EQ(sheet->confirmButton()->text(), L("确认绑定"));
    EXPECT_TRUE(sheet->confirmButton()->isEnabled());
}

TEST_F(PhoneBindSheetTest, TheConflictAlertIsPlainAndItsButtonDismissesIt)
{
    backend.route("POST", "/auth/bind", ScriptedResponse::json(409, obj(R"({"error":"identity_already_registered"})")));
    QTest::keyClicks(sheet->phoneField(), QStringLiteral("13800138000"));
    QTest::keyClicks(sheet->codeField(), QStringLiteral("123456"));
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    // A 409 with this code shows the conflict alert rather than the error line.
    ASSERT_TRUE(waitUntil([&] { return sheet->conflictAlert() != nullptr; }));
    // Standing alone, the sheet has no host: a message box, plain text throughout.
    QPointer<QMessageBox> alert = qobject_cast<QMessageBox *>(sheet->conflictAlert());
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    for (const QLabel *label : alert->findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    EXPECT_EQ(alert->text(), L("手机号已经注册过 Talwen"));
    EXPECT_TRUE(sheet->errorLine()->isHidden());
    const QList<QAbstractButton *> buttons = alert->buttons();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.front()->text(), L("知道了"));

    // Clicking the only button clears the model flag and drops the sheet's reference. The box
    // itself goes only once deferred deletes are processed.
    QTest::mouseClick(buttons.front(), Qt::LeftButton);
    EXPECT_FALSE(sheet->model().showConflictAlert());
    EXPECT_EQ(sheet->conflictAlert(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alert.isNull());
    EXPECT_EQ(doneCount, 0);
    EXPECT_EQ(sheet->phoneField()->text(), QStringLiteral("13800138000"));
}

TEST_F(PhoneBindSheetTest, CloseFinishesOnceAndLeavingStopsTheCountdown)
{
    backend.route("POST", "/auth/send-code", ScriptedResponse::json(200, obj("{}")));
    QTest::keyClicks(sheet->phoneField(), QStringLiteral("13800138000"));
    runSync(sheet->model().sendCode());
    EXPECT_TRUE(sheet->model().isTimerRunning());

    // The close button finishes once and stops the running countdown; a second click does nothing
    // more.
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    EXPECT_EQ(doneCount, 1);
    EXPECT_FALSE(sheet->model().isTimerRunning());
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    EXPECT_EQ(doneCount, 1);

    // Another sheet that simply leaves the screen stops its countdown too.
    PhoneBindSheet other(session.get(), [] {}, clock);
    other.show();
    other.model().setPhone(QStringLiteral("13800138000"));
    runSync(other.model().sendCode());
    EXPECT_TRUE(other.model().isTimerRunning());
    // Hiding alone, without the close button, stops the countdown.
    other.hide();
    EXPECT_FALSE(other.model().isTimerRunning());
    EXPECT_EQ(clock->pendingCount(), 0u);
}

// In the window, the sheet stands on the sheet host and its alert is the host's.
TEST_F(PhoneBindSheetTest, InTheWindowTheConflictAlertIsTheHostsAndEscapeClosesTheSheet)
{
    QWidget window;
    window.resize(700, 500);
    auto *host = new SheetHost(&window);
    int closed = 0;
    auto *presented = new PhoneBindSheet(session.get(), [&] { ++closed; }, clock);
    // The host gets a card width from sheetWidth and a dismiss action that closes the model.
    host->present(presented, QSize(PhoneBindSheet::sheetWidth, 0), [presented] { presented->model().close(); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(host->cardOf(presented)->width(), PhoneBindSheet::sheetWidth);

    backend.route("POST", "/auth/bind", ScriptedResponse::json(409, obj(R"({"error":"identity_already_registered"})")));
    presented->model().setCode(QStringLiteral("123456"));
    QTest::mouseClick(presented->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return presented->conflictAlert() != nullptr; }));
    QWidget *alert = presented->conflictAlert();
    // With a host, the alert becomes the host's top sheet, and all its labels stay plain text.
    EXPECT_EQ(host->topSheet(), alert);
    QStringList texts;
    for (const QLabel *label : alert->findChildren<QLabel *>()) {
        texts << label->text();
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    EXPECT_TRUE(texts.contains(L("手机号已经注册过 Talwen")));
    EXPECT_TRUE(texts.contains(L("该手机号已经注册过 Talwen，您无法 link 已经注册过的手机号。")));
    QAbstractButton *ok = nullptr;
    // The dismiss button is found by its localized text among the alert's buttons.
    for (QAbstractButton *button : alert->findChildren<QAbstractButton *>())
        if (button->text() == L("知道了"))
            ok = button;
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    // Dismissing removes the alert from the host and puts the sheet back on top without closing
    // it.
    EXPECT_FALSE(presented->model().showConflictAlert());
    EXPECT_FALSE(host->isPresenting(alert));
    EXPECT_EQ(host->topSheet(), presented);
    EXPECT_EQ(closed, 0);

    // Escape on the sheet is its close button: the presenter's completion runs once.
    QTest::keyClick(presented->codeField(), Qt::Key_Escape);
    EXPECT_EQ(closed, 1);
}

// The presenter deletes the sheet while its bind is on the wire (also run under AddressSanitizer).
TEST_F(PhoneBindSheetTest, ABindAnsweredAfterTheSheetIsGoneTouchesNothing)
{
    backend.route("POST", "/auth/bind", ScriptedResponse::json(200, obj(R"({"ok":true,"linkedIdentities":[]})")).after(1s));
    sheet->model().setPhone(QStringLiteral("13800138000"));
    sheet->model().setCode(QStringLiteral("123456"));
    auto bind = sheet->model().performBind();
    ASSERT_TRUE(waitUntil([&] { return !backend.requestsTo("POST", "/auth/bind").isEmpty(); }));
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    EXPECT_EQ(doneCount, 1);
    // Ownership passes from the unique_ptr to deleteLater: release prevents a second delete, and
    // the posted deletion runs before the bind answer arrives.
    sheet->deleteLater();
    sheet.release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The answer then resumes a task whose sheet and model no longer exist, and done must stay at
    // its single count from the close.
    runSync(std::move(bind));
    EXPECT_EQ(doneCount, 1);
}

} // namespace
