// The phone binding sheet's model: what the fields keep, when the buttons work, and its requests
// to the product backend (a loopback fake) with the countdown on a virtual clock.
#include "UI/Main/Pages/PhoneBind/PhoneBindModel.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"

#include "fakes/FakeProductBackend.h"
#include "support/RunSync.h"
#include "support/SignedInSession.h"
#include "support/VirtualTimerSource.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSignalSpy>

namespace {

using fakes::ScriptedResponse;
using testing_support::runSync;
using namespace std::chrono_literals;

// Parses a JSON literal into an object; text that does not parse yields an empty object, so a typo
// in a fixture would send {} instead of failing.
QJsonObject obj(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

TEST(PhoneBindInput, KeepsDigitsOnlyUpToTheLimit)
{
    struct Row {
        QString typed;
        QString phone; // with the limit of 11
        QString code;  // with the limit of 6
    };
    // Only decimal digits survive: fullwidth, Arabic-Indic and mathematical ones come back as
    // ASCII, while the fraction, superscript and Roman numeral are dropped. The rest is cut to 11
    // digits for the phone and 6 for the code, so 13 typed digits keep their first 11 or 6.
    const Row rows[] = {
        {QStringLiteral("138 0013-8000x"), QStringLiteral("13800138000"), QStringLiteral("138001")},
        {QStringLiteral("1380013800099"), QStringLiteral("13800138000"), QStringLiteral("138001")},
        {QStringLiteral("１３８００１３８０００"), QStringLiteral("13800138000"), QStringLiteral("138001")},
        {QStringLiteral("1½38"), QStringLiteral("138"), QStringLiteral("138")},
        {QStringLiteral("²Ⅻ1٣8"), QStringLiteral("138"), QStringLiteral("138")}, // Arabic-Indic three
        {QStringLiteral("\U0001D7CF\U0001D7D1"), QStringLiteral("13"), QStringLiteral("13")}, // mathematical digits
        {QStringLiteral("12345678"), QStringLiteral("12345678"), QStringLiteral("123456")},
        {QStringLiteral("abc +86"), QStringLiteral("86"), QStringLiteral("86")},
        {QString(), QString(), QString()},
    };
    for (const Row &row : rows) {
        // Filtering needs neither a session nor a done callback, so both are empty here.
        PhoneBindModel model(nullptr, {});
        model.setPhone(row.typed);
        model.setCode(row.typed);
        EXPECT_EQ(model.phone(), row.phone) << row.typed.toStdString();
        EXPECT_EQ(model.code(), row.code) << row.typed.toStdString();
    }
}

TEST(PhoneBindInput, SendNeedsAMainlandMobileNumber)
{
    struct Row {
        QString phone;
        bool valid;
    };
    // A valid number is 11 digits beginning with 1, judged after filtering, so fullwidth input
    // passes; with no countdown running, sendEnabled matches it.
    const Row rows[] = {
        {QStringLiteral("13800138000"), true},  {QStringLiteral("23800138000"), false},
        {QStringLiteral("1380013800"), false},  {QString(), false},
        {QStringLiteral("１３８００１３８０００"), true},
    };
    for (const Row &row : rows) {
        PhoneBindModel model(nullptr, {});
        model.setPhone(row.phone);
        EXPECT_EQ(model.isValidPhone(), row.valid) << row.phone.toStdString();
        EXPECT_EQ(model.sendEnabled(), row.valid) << row.phone.toStdString();
    }
}

TEST(PhoneBindInput, ConfirmNeedsSixDigitsOnly)
{
    struct Row {
        QString code;
        QString phone;
        bool enabled;
    };
    // Confirming looks only at the code. Longer input is cut to six digits and spaces are dropped,
    // so both still enable it, while five digits do not.
    const Row rows[] = {
        {QStringLiteral("12345678"), QStringLiteral("13800138000"), true},
        {QStringLiteral("12345"), QStringLiteral("13800138000"), false},
        {QStringLiteral("123456"), QString(), true}, // the number is not part of the test
        {QStringLiteral("12 34 56"), QString(), true},
    };
    for (const Row &row : rows) {
        PhoneBindModel model(nullptr, {});
        model.setPhone(row.phone);
        model.setCode(row.code);
        EXPECT_EQ(model.confirmEnabled(), row.enabled) << row.code.toStdString();
    }
}

TEST(PhoneBindInput, EqualFilteredInputNotifiesNothing)
{
    PhoneBindModel model(nullptr, {});
    QSignalSpy changes(&model, &PhoneBindModel::phoneChanged);
    model.setPhone(QStringLiteral("138"));
    // The letter is filtered out and the stored digits stay 138, so no second phoneChanged is
    // emitted.
    model.setPhone(QStringLiteral("138a")); // the same digits
    EXPECT_EQ(changes.count(), 1);
}

TEST(PhoneBindTexts, ButtonsAndFormats)
{
    // Zero or a negative countdown shows the localized send text; a positive one shows the seconds
    // followed by s.
    EXPECT_EQ(PhoneBindModel::sendButtonText(0), L("发送验证码"));
    EXPECT_EQ(PhoneBindModel::sendButtonText(-1), L("发送验证码"));
    EXPECT_EQ(PhoneBindModel::sendButtonText(60), QStringLiteral("60s"));
    EXPECT_EQ(PhoneBindModel::sendButtonText(1), QStringLiteral("1s"));
    EXPECT_EQ(PhoneBindModel::confirmButtonText(false), L("确认绑定"));
    EXPECT_EQ(PhoneBindModel::confirmButtonText(true), L("绑定中..."));

    // The Chinese tables show the sheet's texts as they are written.
    const L10n chinese(QStringLiteral(":/l10n"), {QStringLiteral("zh-Hans")});
    // The Chinese literals are themselves the keys, and the Chinese table maps each to itself.
    for (const char *literal : {"绑定手机号", "发送验证码", "确认绑定", "绑定中...", "知道了", "验证码", "+86"})
        EXPECT_EQ(chinese.lookup(QString::fromUtf8(literal)), QString::fromUtf8(literal)) << literal;
    // The %llds format key, filled with 42, gives 42s in Chinese.
    EXPECT_EQ(fillFormat(chinese.lookup(QStringLiteral("%llds")), {QStringLiteral("42")}), QStringLiteral("42s"));
}

// The model against the product backend on loopback, signed in, with the countdown on a virtual clock.
class PhoneBindWireTest : public ::testing::Test {
protected:
    fakes::FakeProductBackend backend;
    testing_support::SignedInSession session{QStringLiteral("access-1")};
    std::shared_ptr<VirtualTimerSource> clock = std::make_shared<VirtualTimerSource>();
    int doneCount = 0;
    // Members initialize in declaration order, so the model must stay below session and clock,
    // whose values its constructor receives. Its callback counts how often the sheet finishes.
    std::unique_ptr<PhoneBindModel> model =
        std::make_unique<PhoneBindModel>(session.get(), [this] { ++doneCount; }, clock);

    void fillForm()
    {
        model->setPhone(QStringLiteral("13800138000"));
        model->setCode(QStringLiteral("123456"));
    }
    // Answers send-code with 200 and requires the 60-second countdown to have started, for tests
    // that bind while it runs.
    void sendSuccessfully()
    {
        backend.route("POST", "/auth/send-code", ScriptedResponse::json(200, obj("{}")));
        runSync(model->sendCode());
        ASSERT_EQ(model->countdown(), 60);
    }
};

TEST_F(PhoneBindWireTest, SendCodeAsksWithoutBearerAndCountsDown)
{
    fillForm();
    backend.route("POST", "/auth/send-code", ScriptedResponse::json(200, obj("{}")));
    QSignalSpy sending(model.get(), &PhoneBindModel::sendingChanged);
    runSync(model->sendCode());

    const auto requests = backend.requestsTo("POST", "/auth/send-code");
    ASSERT_EQ(requests.size(), 1);
    // Sending a code goes without a bearer header and carries only the phone.
    EXPECT_EQ(requests[0].json(), obj(R"({"phone":"13800138000"})"));
    EXPECT_FALSE(requests[0].hasHeader("Authorization"));
    EXPECT_EQ(sending.count(), 2); // on, then off
    EXPECT_FALSE(model->sending());
    EXPECT_FALSE(model->errorMessage().has_value());

    EXPECT_EQ(model->sendButtonText(), QStringLiteral("60s"));
    EXPECT_FALSE(model->sendEnabled());
    // The countdown starts at 60 and drops one per virtual second, so after 59 ticks the button
    // reads 1s.
    for (int left = 59; left >= 1; --left) {
        clock->advance(1s);
        ASSERT_EQ(model->sendButtonText(), QString::number(left) + QStringLiteral("s"));
    }
    // The 60th second brings it to 0. The button is usable again, but the timer stays scheduled
    // until the following tick stops it.
    clock->advance(1s);
    EXPECT_EQ(model->countdown(), 0);
    EXPECT_EQ(model->sendButtonText(), L("发送验证码"));
    EXPECT_TRUE(model->sendEnabled());
    EXPECT_TRUE(model->isTimerRunning());
    clock->advance(1s); // the next tick stops the timer
    EXPECT_FALSE(model->isTimerRunning());
    EXPECT_EQ(clock->pendingCount(), 0u);
    EXPECT_EQ(model->countdown(), 0);
}

TEST_F(PhoneBindWireTest, AFailedSendShowsOneTextAndNoCountdown)
{
    // A server error, a rejected phone and a dropped connection all give the same error text,
    // leave the countdown at 0 and keep the typed phone.
    const ScriptedResponse answers[] = {
        ScriptedResponse::json(500, obj(R"({"error":"internal_error"})")),
        ScriptedResponse::json(400, obj(R"({"error":"invalid_phone"})")),
        ScriptedResponse::dropped(),
    };
    for (const ScriptedResponse &answer : answers) {
        // A fresh model for each answer, so no state from the previous one leaks in.
        model = std::make_unique<PhoneBindModel>(session.get(), [] {}, clock);
        fillForm();
        backend.route("POST", "/auth/send-code", answer);
        runSync(model->sendCode());
        EXPECT_EQ(model->errorMessage(), QStringLiteral("发送失败，请检查手机号或稍后重试"));
        EXPECT_EQ(model->countdown(), 0);
        EXPECT_FALSE(model->isTimerRunning());
        EXPECT_FALSE(model->sending());
        EXPECT_EQ(model->phone(), QStringLiteral("13800138000"));
        EXPECT_TRUE(model->sendEnabled());
    }
    // A new attempt clears the line.
    backend.route("POST", "/auth/send-code", ScriptedResponse::json(200, obj("{}")));
    runSync(model->sendCode());
    EXPECT_FALSE(model->errorMessage().has_value());
}

TEST_F(PhoneBindWireTest, BindSendsThePhoneAndCodeWithTheBearerAndFinishesOnce)
{
    fillForm();
    sendSuccessfully();
    backend.route("POST", "/auth/bind", ScriptedResponse::json(200, obj(R"({"ok":true,"linkedIdentities":[]})")));
    QSignalSpy binding(model.get(), &PhoneBindModel::bindingChanged);
    runSync(model->performBind());

    const auto requests = backend.requestsTo("POST", "/auth/bind");
    ASSERT_EQ(requests.size(), 1);
    // Binding sends the session's token as a bearer header, with provider, phone and smsCode in
    // the body.
    EXPECT_EQ(requests[0].header("Authorization"), QByteArray("Bearer access-1"));
    EXPECT_EQ(requests[0].json(), obj(R"({"provider":"phone","phone":"13800138000","smsCode":"123456"})"));
    EXPECT_FALSE(requests[0].json().contains(QStringLiteral("idToken")));
    // A successful bind calls the done callback once. It also stops the countdown left running by
    // sendSuccessfully, leaving nothing pending on the clock.
    EXPECT_EQ(doneCount, 1);
    EXPECT_FALSE(model->isTimerRunning());
    EXPECT_EQ(clock->pendingCount(), 0u);
    EXPECT_FALSE(model->binding());
    EXPECT_EQ(binding.count(), 2);

    // Closing afterwards does not finish a second time.
    model->close();
    EXPECT_EQ(doneCount, 1);
}

TEST_F(PhoneBindWireTest, AnOkFalseAnswerCountsAsSuccess)
{
    fillForm();
    // Only the 200 status decides success; the ok field of the body need not be true.
    backend.route("POST", "/auth/bind", ScriptedResponse::json(200, obj(R"({"ok":false,"linkedIdentities":[]})")));
    runSync(model->performBind());
    EXPECT_EQ(doneCount, 1);
    EXPECT_FALSE(model->errorMessage().has_value());
}

TEST_F(PhoneBindWireTest, BindFailuresShowTheirTexts)
{
    struct Row {
        const char *name;
        ScriptedResponse answer;
        std::optional<QString> message;
        bool conflict;
    };
    // Known codes map to their own texts, and a 409 identity_already_registered raises the
    // conflict alert instead of an error line. A revoked token gives the sign-out text, and an
    // unrecognized code falls back to a network error with the status.
    const Row rows[] = {
        {"invalid code", ScriptedResponse::json(400, obj(R"({"error":"invalid_code"})")), QStringLiteral("验证码错误"), false},
        {"expired code", ScriptedResponse::json(401, obj(R"({"error":"code_expired"})")),
         QStringLiteral("验证码已过期，请重新发送"), false},
        {"already registered", ScriptedResponse::json(409, obj(R"({"error":"identity_already_registered"})")),
         std::nullopt, true},
        {"revoked token", ScriptedResponse::json(401, obj(R"({"error":"token_revoked"})")),
         QStringLiteral("You've been signed out — please sign in again."), false},
        {"server error", ScriptedResponse::json(500, obj(R"({"error":"boom"})")), QStringLiteral("Network error (500)."),
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each model shares doneCount through the capture, so the check after the loop covers
        // every row.
        model = std::make_unique<PhoneBindModel>(session.get(), [this] { ++doneCount; }, clock);
        fillForm();
        backend.route("POST", "/auth/bind", row.answer);
        runSync(model->performBind());
        EXPECT_EQ(model->errorMessage(), row.message);
        EXPECT_EQ(model->showConflictAlert(), row.conflict);
        EXPECT_FALSE(model->binding());
        EXPECT_EQ(model->phone(), QStringLiteral("13800138000"));
        EXPECT_EQ(model->code(), QStringLiteral("123456"));
        // After any failure the inputs are kept and the user can confirm again.
        EXPECT_TRUE(model->confirmEnabled());
    }
    EXPECT_EQ(doneCount, 0);

    // The alert's button dismisses it.
    model->setShowConflictAlert(false);
    EXPECT_FALSE(model->showConflictAlert());
}

TEST_F(PhoneBindWireTest, ADroppedBindShowsOurOwnTextWithoutTheAddress)
{
    fillForm();
    backend.route("POST", "/auth/bind", ScriptedResponse::dropped());
    runSync(model->performBind());
    ASSERT_TRUE(model->errorMessage().has_value());
    const QString message = *model->errorMessage();
    // A dropped bind reports a prefix followed by some detail; the checks below ensure that detail
    // names neither a URL scheme nor the loopback address.
    EXPECT_TRUE(message.startsWith(QStringLiteral("绑定失败："))) << message.toStdString();
    EXPECT_GT(message.size(), QStringLiteral("绑定失败：").size());
    EXPECT_FALSE(message.contains(QStringLiteral("http"), Qt::CaseInsensitive)) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("127.0.0.1"))) << message.toStdString();
    EXPECT_EQ(doneCount, 0);
}

TEST_F(PhoneBindWireTest, SignedOutShowsTheSignInText)
{
    fillForm();
    // Signing out before the bind means no request is sent at all.
    session.signOut();
    runSync(model->performBind());
    EXPECT_EQ(model->errorMessage(), L("settings.account.not_signed_in"));
    // The text must be a real translation, because lookup hands back the key itself when no table
    // has it.
    EXPECT_NE(*model->errorMessage(), QStringLiteral("settings.account.not_signed_in"));
    EXPECT_TRUE(backend.requestsTo("POST", "/auth/bind").isEmpty());
    EXPECT_FALSE(model->binding());
    EXPECT_EQ(doneCount, 0);
}

TEST_F(PhoneBindWireTest, CloseStopsTheCountdownAndFinishesOnce)
{
    fillForm();
    sendSuccessfully();
    // Closing five seconds into the countdown cancels its timer outright, with nothing left
    // pending.
    clock->advance(5s);
    model->close();
    EXPECT_EQ(doneCount, 1);
    EXPECT_FALSE(model->isTimerRunning());
    EXPECT_EQ(clock->pendingCount(), 0u);
    model->close();
    EXPECT_EQ(doneCount, 1);
}

TEST_F(PhoneBindWireTest, ClosingDuringABindFinishesOnceWhenTheBindSucceeds)
{
    fillForm();
    // The answer is held for 200 ms so that close lands while the request is outstanding.
    backend.route("POST", "/auth/bind",
                  ScriptedResponse::json(200, obj(R"({"ok":true,"linkedIdentities":[]})")).after(std::chrono::milliseconds(200)));
    auto bind = model->performBind();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !backend.requestsTo("POST", "/auth/bind").isEmpty(); }));
    // Closing finishes at once; the later successful answer must not call done again.
    model->close();
    EXPECT_EQ(doneCount, 1);
    runSync(std::move(bind));
    EXPECT_EQ(doneCount, 1);
    EXPECT_FALSE(model->binding());
    EXPECT_FALSE(model->errorMessage().has_value()); // the bind itself succeeded
}

// The sheet is gone before the answers come: they touch nothing (run under AddressSanitizer too).
TEST_F(PhoneBindWireTest, AnswersAfterTheSheetIsGoneTouchNothing)
{
    fillForm();
    // Both answers are held for a second so the model can be destroyed while both requests are
    // outstanding.
    backend.route("POST", "/auth/bind", ScriptedResponse::json(200, obj(R"({"ok":true,"linkedIdentities":[]})")).after(1s));
    backend.route("POST", "/auth/send-code", ScriptedResponse::json(200, obj("{}")).after(1s));
    auto send = model->sendCode();
    auto bind = model->performBind();
    ASSERT_TRUE(testing_support::waitUntil([&] {
        return !backend.requestsTo("POST", "/auth/bind").isEmpty()
            && !backend.requestsTo("POST", "/auth/send-code").isEmpty();
    }));
    model->close();
    // The model is gone before either task resumes. The tasks are then run to completion, and only
    // the close counted as done.
    model.reset();
    runSync(std::move(send));
    runSync(std::move(bind));
    EXPECT_EQ(doneCount, 1);
    // The late send answer starts no countdown on the clock.
    EXPECT_EQ(clock->pendingCount(), 0u);
}

} // namespace
