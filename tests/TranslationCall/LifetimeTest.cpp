// The page can go away at any moment of a call: while the start request is out, while the
// socket opens, while a hang-up request is out, with audio frames still queued. Nothing of the
// page may be touched afterwards (these tests also run under AddressSanitizer), and no call is
// left ringing.
#include "TranslationCall/TranslationCallSupport.h"
#include "UI/Main/Pages/TranslationCall/CallPageParts.h"
#include "UI/Main/Pages/TranslationCall/TranslationCallModel.h"
#include "UI/Main/Pages/TranslationCallPage.h"
#include "fakes/FakeCallBackend.h"
#include "support/RunSync.h"
#include "Utilities/QuitSteps.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

using testing_support::waitUntil;
using translation_call::ForwardingAudioInput;
using Phase = TranslationCallModel::Phase;
using SessionPhase = TranslationCallSession::Phase;

namespace {

class LifetimeTest : public ::testing::Test {
protected:
    std::unique_ptr<TranslationCallPage> makePage()
    {
        TranslationCallModel::Dependencies deps;
        deps.makeAudioInput = [this] { return std::make_unique<ForwardingAudioInput>(mic); };
        deps.makeAudioOutput = [this] { return std::make_unique<RecordingAudioOutputStream>(speaker); };
        auto *model = new TranslationCallModel(deps);
        model->setPhoneDigits(QStringLiteral("812345678"));
        return std::make_unique<TranslationCallPage>(model);
    }

    // Runs the event loop for a while: whatever was pending for the page runs now.
    static void drain(std::chrono::milliseconds span)
    {
        QEventLoop loop;
        QTimer::singleShot(span, &loop, &QEventLoop::quit);
        loop.exec();
    }

    fakes::FakeCallBackend backend;
    std::shared_ptr<FakeAudioInput> mic = std::make_shared<FakeAudioInput>(AudioInputFormat{48000, 1});
    std::shared_ptr<RecordingAudioOutputStream::Log> speaker = std::make_shared<RecordingAudioOutputStream::Log>();
};

TEST_F(LifetimeTest, ThePageGoesWhileTheStartRequestIsOut)
{
    backend.setTranslationCallId(QStringLiteral("tr_orphan"));
    backend.setTranslationStartDelay(std::chrono::milliseconds(100));
    auto page = makePage();
    page->callButton()->click();
    ASSERT_TRUE(waitUntil([&] { return backend.translationStartRequests().size() == 1; }));
    page.reset();
    // The answer arrives for a page that is gone: the call it started is hung up.
    ASSERT_TRUE(waitUntil([&] { return backend.translationHangupRequests().size() == 1; }));
    EXPECT_EQ(backend.translationHangupRequests()[0].path, "/translate-calls/tr_orphan/hangup");
    EXPECT_TRUE(backend.translationUpgrades().isEmpty());
}

TEST_F(LifetimeTest, ThePageGoesWhileTheSocketOpens)
{
    backend.setTranslationCallId(QStringLiteral("tr_opening"));
    backend.setStallTranslationUpgrades(true);
    auto page = makePage();
    page->callButton()->click();
    ASSERT_TRUE(waitUntil([&] { return backend.translationUpgrades().size() == 1; }));
    page.reset();
    ASSERT_TRUE(waitUntil([&] { return backend.translationHangupRequests().size() == 1; }));
    drain(std::chrono::milliseconds(50));
}

TEST_F(LifetimeTest, TheQuitRoutineWaitsForTheHangupOfACallWhoseSocketIsStillOpening)
{
    backend.setTranslationCallId(QStringLiteral("tr_quit"));
    backend.setStallTranslationUpgrades(true);
    backend.setTranslationHangupAnswer(fakes::ScriptedResponse::json(200, QJsonObject{{"success", true}})
                                           .after(std::chrono::milliseconds(150)));
    auto page = makePage();
    page->callButton()->click();
    ASSERT_TRUE(waitUntil([&] { return backend.translationUpgrades().size() == 1; }));

    std::vector<QuitSteps::Registered> calls;
    for (auto &step : QuitSteps::shared().steps())
        if (step.name == QStringLiteral("translated call"))
            calls.push_back(step);
    ASSERT_EQ(calls.size(), 1u);
    QElapsedTimer clock;
    clock.start();
    testing_support::runSync(calls.front().step());
    // The step ends once the backend has answered the hang-up, not when it is merely sent.
    EXPECT_GE(clock.elapsed(), 140);
    ASSERT_EQ(backend.translationHangupRequests().size(), 1);
    EXPECT_EQ(backend.translationHangupRequests()[0].path, "/translate-calls/tr_quit/hangup");

    // The page going afterwards sends nothing more, and its step goes with it.
    page.reset();
    drain(std::chrono::milliseconds(50));
    EXPECT_EQ(backend.translationHangupRequests().size(), 1);
    for (const auto &step : QuitSteps::shared().steps())
        EXPECT_NE(step.name, QStringLiteral("translated call"));
}

TEST_F(LifetimeTest, ThePageGoesWhileAHangupRequestIsOut)
{
    backend.setTranslationCallId(QStringLiteral("tr_hangup"));
    backend.setTranslationHangupAnswer(fakes::ScriptedResponse::json(200, QJsonObject{{"success", true}})
                                           .after(std::chrono::milliseconds(100)));
    auto page = makePage();
    page->callButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->model()->session() && page->model()->session()->isOpen(); }));
    backend.pushTranslationStatus(QStringLiteral("tr_hangup"), QStringLiteral("ended"));
    ASSERT_TRUE(waitUntil([&] { return page->model()->phase() == Phase::ended; }));
    // The session ended by itself: a hang-up now goes over HTTP and waits for its answer.
    auto hangingUp = page->model()->hangup();
    ASSERT_TRUE(waitUntil([&] { return backend.translationHangupRequests().size() == 1; }));
    page.reset();
    drain(std::chrono::milliseconds(200));
}

TEST_F(LifetimeTest, ThePageGoesWithMicrophoneFramesQueuedAndAudioArriving)
{
    backend.setTranslationCallId(QStringLiteral("tr_live"));
    auto page = makePage();
    page->callButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->model()->session() && page->model()->session()->isOpen(); }));
    backend.pushTranslationStatus(QStringLiteral("tr_live"), QStringLiteral("connected"));
    ASSERT_TRUE(waitUntil([&] { return page->model()->audio() != nullptr; }));
    mic->playOnThread(FakeAudioInput::tone(440, 1.0, {48000, 1}), 256);
    for (int i = 0; i < 20; ++i)
        backend.pushTranslation(QStringLiteral("tr_live"), fakes::EventFrame::binaryFrame(QByteArray(1920, '\x01')));
    ASSERT_TRUE(waitUntil([&] { return !speaker->written.isEmpty(); }));
    page.reset();
    mic->joinPlayer();
    EXPECT_EQ(mic->tapsInstalled(), 0);
    ASSERT_TRUE(waitUntil([&] { return backend.translationSocketEnded(QStringLiteral("tr_live")); }));
    EXPECT_EQ(backend.translationClientCloseCode(QStringLiteral("tr_live")), std::optional<int>(1001));
    drain(std::chrono::milliseconds(50));
}

TEST_F(LifetimeTest, TheEndCallButtonsCoroutineOutlivesThePage)
{
    backend.setTranslationCallId(QStringLiteral("tr_button"));
    auto page = makePage();
    page->callButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->model()->session() && page->model()->session()->isOpen(); }));
    // Before the socket can carry it: the hang-up goes over HTTP, and the page goes at once.
    backend.setTranslationHangupAnswer(fakes::ScriptedResponse::json(200, QJsonObject{{"success", true}})
                                           .after(std::chrono::milliseconds(50)));
    page->model()->session()->disconnect();
    ASSERT_TRUE(waitUntil([&] { return page->model()->phase() == Phase::ended; }));
    auto hangingUp = page->model()->hangup();
    page.reset();
    drain(std::chrono::milliseconds(150));
    EXPECT_EQ(backend.translationHangupRequests().size(), 1);
}

} // namespace
