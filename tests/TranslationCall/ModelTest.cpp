// The call page's model against the fake call backend, with a fake microphone and a recording
// speaker: placing, ringing, talking, hanging up, and the calls that must not outlive the page.
#include "Core/TranslationCallAudio.h"
#include "TranslationCall/TranslationCallSupport.h"
#include "UI/Main/Pages/TranslationCall/TranslationCallModel.h"
#include "fakes/FakeCallBackend.h"
#include "support/DebugLogCapture.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using fakes::EventFrame;
using fakes::ScriptedResponse;
using testing_support::runSync;
using testing_support::waitUntil;
using translation_call::ForwardingAudioInput;
using Phase = TranslationCallModel::Phase;
using SessionPhase = TranslationCallSession::Phase;

namespace {

// Each test gets its own fake backend, fake microphone and speaker log; the model reaches the
// latter two only through the factories below.
class ModelTest : public ::testing::Test {
protected:
    std::unique_ptr<TranslationCallModel> makeModel()
    {
        TranslationCallModel::Dependencies deps;
        // The microphone is shared, so whatever input the model creates forwards to the same fake
        // the test inspects for start counts and installed taps.
        deps.makeAudioInput = [this] { return std::make_unique<ForwardingAudioInput>(mic); };
        // The speaker log is shared the same way; tests set its failure fields to make the speaker
        // fail before the model creates it.
        deps.makeAudioOutput = [this] { return std::make_unique<RecordingAudioOutputStream>(speaker); };
        // A fixed call id makes the start request body exact; the backend answers with its own id,
        // and the model uses that one afterwards.
        deps.newCallId = [] { return QStringLiteral("tr_1700000000000"); };
        auto model = std::make_unique<TranslationCallModel>(deps);
        // Nine digits meet the six-digit minimum, so a default model can dial.
        model->setPhoneDigits(QStringLiteral("812345678"));
        return model;
    }

    // Dials and waits until the call's socket is open; returns the backend's call id.
    QString dialAndOpen(TranslationCallModel &model, const QString &backendId = QStringLiteral("tr_backend_1"))
    {
        // Must be set before dialling, since the start answer carries this id.
        backend.setTranslationCallId(backendId);
        // Dial completes once the start request is answered; the socket opens later, hence the
        // wait.
        runSync(model.dial());
        EXPECT_TRUE(waitUntil([&] { return model.session() && model.session()->isOpen(); }));
        return backendId;
    }

    // Pushes a status frame and waits for the session to reach the given phase; an ASSERT failure
    // here returns only from this helper, not from the calling test.
    void status(const QString &id, const char *value, TranslationCallModel &model, SessionPhase expected)
    {
        backend.pushTranslationStatus(id, QString::fromLatin1(value));
        ASSERT_TRUE(waitUntil([&] { return model.session() && model.session()->phase() == expected; }));
    }

    fakes::FakeCallBackend backend;
    std::shared_ptr<FakeAudioInput> mic = std::make_shared<FakeAudioInput>(AudioInputFormat{48000, 1});
    std::shared_ptr<RecordingAudioOutputStream::Log> speaker = std::make_shared<RecordingAudioOutputStream::Log>();
};

// The cases show the rules: five digits fail, six pass, the same language on both sides fails,
// "zh" against "ZH" counts as different and passes, and no digits fail.
TEST(TranslationCallTextsTest, CanCallNeedsSixDigitsAndTwoLanguages)
{
    struct Case {
        const char *digits;
        const char *mine;
        const char *theirs;
        bool can;
    };
    for (const Case &c : {Case{"12345", "zh", "th", false}, Case{"123456", "zh", "th", true},
                          Case{"1234567890", "th", "th", false}, Case{"123456", "zh", "ZH", true}, Case{"", "zh", "th", false}}) {
        EXPECT_EQ(TranslationCallTexts::canCall(QString::fromLatin1(c.digits), QString::fromLatin1(c.mine),
                                                QString::fromLatin1(c.theirs)),
                  c.can)
            << c.digits << " " << c.mine << " " << c.theirs;
    }
}

TEST_F(ModelTest, DialSendsTheStartRequestAndConnectsToTheReturnedCall)
{
    auto model = makeModel();
    QList<Phase> phases;
    QObject::connect(model.get(), &TranslationCallModel::phaseChanged, [&] { phases.append(model->phase()); });
    const QString id = dialAndOpen(*model, QStringLiteral("tr_other_id"));

    const auto starts = backend.translationStartRequests();
    ASSERT_EQ(starts.size(), 1);
    // The number is the default country code "+66" joined to the digits, and the default languages
    // are "zh" for the user and "th" for the far end.
    EXPECT_EQ(starts[0].body,
              QByteArray(R"({"callId":"tr_1700000000000","phoneNumber":"+66812345678","userLanguage":"zh","targetLanguage":"th"})"));
    EXPECT_EQ(starts[0].header("Content-Type"), "application/json");
    // The start request is expected to carry no Authorization header.
    EXPECT_FALSE(starts[0].hasHeader("Authorization"));
    ASSERT_EQ(backend.translationUpgrades().size(), 1);
    // The socket path uses the id the backend returned, not the id the model sent.
    EXPECT_EQ(backend.translationUpgrades()[0].path, "/translate-client-ws/tr_other_id");
    EXPECT_EQ(model->activeCallId(), std::optional<QString>(id));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Ringing…"));
    EXPECT_EQ(model->displayPhoneNumber(), QStringLiteral("+66 812345678"));
    // Dialling through to an open socket changes the page phase exactly once, to ringing.
    EXPECT_EQ(phases, (QList<Phase>{Phase::ringing}));

    // Ready for audio: the audio starts, the page keeps ringing. Connected: the page goes active.
    status(id, "ready_for_audio", *model, SessionPhase::readyForAudio);
    // Ready for audio already starts the microphone and speaker while the page still shows
    // ringing.
    EXPECT_NE(model->audio(), nullptr);
    EXPECT_EQ(mic->startCount(), 1);
    EXPECT_EQ(model->phase(), Phase::ringing);
    status(id, "connected", *model, SessionPhase::connected);
    EXPECT_EQ(model->phase(), Phase::active);
    // Connected must not start the microphone a second time.
    EXPECT_EQ(mic->startCount(), 1);
    EXPECT_EQ(model->statusLine(),
              QStringLiteral("通话中（音频管线开发中：你和对方的字幕已在下方实时显示，语音 D2/D3 接入）"));

    // End call: the hang-up frame and 1001, no HTTP hang-up, the audio stopped.
    runSync(model->hangup());
    EXPECT_EQ(model->phase(), Phase::ended);
    EXPECT_EQ(model->session(), nullptr);
    EXPECT_EQ(model->activeCallId(), std::nullopt);
    EXPECT_FALSE(mic->running());
    EXPECT_EQ(mic->tapsInstalled(), 0);
    ASSERT_TRUE(waitUntil([&] { return backend.translationSocketEnded(id); }));
    const auto frames = backend.translationFramesReceived(id);
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_EQ(frames.last().data, QByteArray(R"({"action":"hangup"})"));
    EXPECT_EQ(backend.translationClientCloseCode(id), std::optional<int>(1001));
    EXPECT_TRUE(backend.translationHangupRequests().isEmpty());

    // New call: the dialler again, inputs kept, nothing else.
    model->resetDialer();
    EXPECT_EQ(model->phase(), Phase::dialer);
    EXPECT_EQ(model->phoneDigits(), QStringLiteral("812345678"));
    EXPECT_EQ(model->countryCode(), QStringLiteral("+66"));
    EXPECT_EQ(model->myLanguage(), QStringLiteral("zh"));
    EXPECT_EQ(model->theirLanguage(), QStringLiteral("th"));
    EXPECT_EQ(model->dialError(), std::nullopt);
    EXPECT_TRUE(model->statusMessage().isEmpty());
}

// The first dial is refused for five digits and the second for equal languages; neither sends a
// start request.
TEST_F(ModelTest, DialNeedsTheDiallerAndACallableNumber)
{
    auto model = makeModel();
    model->setPhoneDigits(QStringLiteral("12345"));
    runSync(model->dial());
    model->setPhoneDigits(QStringLiteral("123456"));
    model->setTheirLanguage(QStringLiteral("zh"));
    runSync(model->dial());
    EXPECT_EQ(model->phase(), Phase::dialer);
    EXPECT_TRUE(backend.translationStartRequests().isEmpty());

    model->setTheirLanguage(QStringLiteral("th"));
    dialAndOpen(*model);
    // A dial while ringing is ignored, so there is still only one start request.
    runSync(model->dial()); // ringing: not a second call
    EXPECT_EQ(backend.translationStartRequests().size(), 1);
}

// A JSON error answer shows "detail" if present, else "error"; a non-JSON body, a 200 answer
// holding only success, and a dropped connection all show the unreachable text.
TEST_F(ModelTest, ARefusedStartShowsDetailElseErrorAndAnUnreachableBackendOurText)
{
    struct Case {
        ScriptedResponse answer;
        QString shown;
    };
    const QList<Case> cases{
        {ScriptedResponse::json(400, QJsonObject{{"error", "bad_number"}, {"detail", "号码无效"}}), QStringLiteral("号码无效")},
        {ScriptedResponse::json(503, QJsonObject{{"error", "no_lines"}}), QStringLiteral("no_lines")},
        {ScriptedResponse::raw(500, "<html>oops</html>"), TranslationCallTexts::backendUnreachableText()},
        {ScriptedResponse::json(200, QJsonObject{{"success", true}}), TranslationCallTexts::backendUnreachableText()},
        {ScriptedResponse::dropped(), TranslationCallTexts::backendUnreachableText()},
    };
    // The unreachable text must name the backend's host and port.
    const QString where = backend.baseUrl().authority();
    EXPECT_TRUE(TranslationCallTexts::backendUnreachableText().contains(where)) << where.toStdString();
    for (const Case &c : cases) {
        backend.setTranslationStartAnswer(c.answer);
        auto model = makeModel();
        // A non-default country code checks that a failed dial keeps the user's inputs.
        model->setCountryCode(QStringLiteral("+1"));
        runSync(model->dial());
        EXPECT_EQ(model->phase(), Phase::dialer);
        EXPECT_EQ(model->dialError(), std::optional<QString>(c.shown));
        EXPECT_EQ(model->phoneDigits(), QStringLiteral("812345678"));
        EXPECT_EQ(model->countryCode(), QStringLiteral("+1"));
        EXPECT_EQ(model->session(), nullptr);
    }
    // No case may open a socket.
    EXPECT_TRUE(backend.translationUpgrades().isEmpty());
}

// The start answer is delayed so the hangup happens while it is out; the page ends at once, and
// when the late answer arrives the call it started is hung up over HTTP with no socket and no
// microphone tap.
TEST_F(ModelTest, CancelDuringADelayedStartHangsUpTheCallThatStartedAnyway)
{
    auto model = makeModel();
    backend.setTranslationCallId(QStringLiteral("tr_late"));
    backend.setTranslationStartDelay(std::chrono::milliseconds(200));
    auto dialling = model->dial();
    ASSERT_TRUE(waitUntil([&] { return backend.translationStartRequests().size() == 1; }));
    EXPECT_EQ(model->phase(), Phase::ringing);
    runSync(model->hangup());
    EXPECT_EQ(model->phase(), Phase::ended);
    // The dial coroutine is kept alive and only then run to its end, which is where the late
    // answer is handled.
    runSync(std::move(dialling));
    ASSERT_TRUE(waitUntil([&] { return backend.translationHangupRequests().size() == 1; }));
    EXPECT_EQ(backend.translationHangupRequests()[0].path, "/translate-calls/tr_late/hangup");
    EXPECT_EQ(model->phase(), Phase::ended);
    EXPECT_EQ(model->session(), nullptr);
    EXPECT_TRUE(backend.translationUpgrades().isEmpty());
    EXPECT_EQ(mic->tapInstallCount(), 0);
}

// Upgrades stall, so the socket never opens and the hangup cannot go as a frame; it must go over
// HTTP.
TEST_F(ModelTest, CancelWhileTheSocketOpensHangsUpOverHttp)
{
    auto model = makeModel();
    backend.setTranslationCallId(QStringLiteral("tr_slow"));
    backend.setStallTranslationUpgrades(true);
    runSync(model->dial());
    ASSERT_NE(model->session(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return backend.translationUpgrades().size() == 1; }));
    ASSERT_FALSE(model->session()->isOpen());
    runSync(model->hangup());
    EXPECT_EQ(model->phase(), Phase::ended);
    ASSERT_TRUE(waitUntil([&] { return backend.translationHangupRequests().size() == 1; }));
    EXPECT_EQ(backend.translationHangupRequests()[0].path, "/translate-calls/tr_slow/hangup");
}

// The backend closing the socket mid-call ends the page with the network error, tears down audio
// and sends exactly one HTTP hangup.
TEST_F(ModelTest, TheBackendClosingMidCallHangsUpOnceAndShowsTheError)
{
    testing_support::DebugLogCapture log;
    auto model = makeModel();
    const QString id = dialAndOpen(*model);
    status(id, "connected", *model, SessionPhase::connected);
    ASSERT_NE(model->audio(), nullptr);
    backend.closeTranslationSocket(id);
    ASSERT_TRUE(waitUntil([&] { return model->phase() == Phase::ended; }));
    EXPECT_EQ(model->dialError(), std::optional<QString>(QStringLiteral("The network connection was lost.")));
    EXPECT_EQ(model->audio(), nullptr);
    EXPECT_FALSE(mic->running());
    ASSERT_TRUE(waitUntil([&] { return backend.translationHangupRequests().size() == 1; }));
    EXPECT_TRUE(log.contains(QStringLiteral("TranslationCall: session error: The network connection was lost.")));
    EXPECT_FALSE(log.contains(QStringLiteral("ws://")));
    // The ended call's session stays for display; New call lets it go. Still one hang-up.
    runSync(model->hangup());
    QCoreApplication::processEvents();
    EXPECT_EQ(backend.translationHangupRequests().size(), 1);
}

// An error frame followed by an ended status shows the far end's message, keeps the session for
// display and needs no hangup request.
TEST_F(ModelTest, TheFarEndEndingTheCallNeedsNoHangup)
{
    auto model = makeModel();
    const QString id = dialAndOpen(*model);
    status(id, "connected", *model, SessionPhase::connected);
    backend.pushTranslation(id, EventFrame::json(QJsonObject{{"type", "error"}, {"message", "对方已挂断"}}));
    status(id, "ended", *model, SessionPhase::ended);
    EXPECT_EQ(model->phase(), Phase::ended);
    EXPECT_EQ(model->dialError(), std::optional<QString>(QStringLiteral("对方已挂断")));
    EXPECT_NE(model->session(), nullptr);
    EXPECT_FALSE(mic->running());
    QCoreApplication::processEvents();
    EXPECT_TRUE(backend.translationHangupRequests().isEmpty());
}

// Checked right after the reset: the capture must stop and its taps be removed while the model is
// destroyed, not on a later event.
TEST_F(ModelTest, DestroyingThePageMidCallHangsUpAndStopsTheCapture)
{
    auto model = makeModel();
    const QString id = dialAndOpen(*model);
    status(id, "connected", *model, SessionPhase::connected);
    ASSERT_TRUE(mic->running());
    model.reset();
    EXPECT_FALSE(mic->running());
    EXPECT_EQ(mic->tapsInstalled(), 0);
    ASSERT_TRUE(waitUntil([&] { return backend.translationSocketEnded(id); }));
    EXPECT_EQ(backend.translationFramesReceived(id).last().data, QByteArray(R"({"action":"hangup"})"));
    EXPECT_EQ(backend.translationClientCloseCode(id), std::optional<int>(1001));
    EXPECT_TRUE(backend.translationHangupRequests().isEmpty());
}

// Three ids: one with path characters that must be percent-encoded, one of 129 characters, and
// ".." which no encoding can turn into a usable path segment.
TEST_F(ModelTest, ACallIdThatFormsNoPathNeverChangesARequestPath)
{
    for (const QString &id : {QStringLiteral("../x?y"), QString(129, QLatin1Char('9')), QStringLiteral("..")}) {
        SCOPED_TRACE(id.left(10).toStdString());
        backend.clearRequests();
        auto model = makeModel();
        backend.setTranslationCallId(id);
        runSync(model->dial());
        // With ".." the session ends at once with the address error, and no hangup request is
        // sent.
        if (id == QStringLiteral("..")) {
            // No address can hold it: the session ends at once, and no hang-up can be sent.
            EXPECT_EQ(model->phase(), Phase::ended);
            EXPECT_EQ(model->dialError(), std::optional<QString>(QStringLiteral("The address of the server is not valid.")));
            QCoreApplication::processEvents();
            EXPECT_TRUE(backend.translationHangupRequests().isEmpty());
            continue;
        }
        // An id over 128 characters ends the call without a socket, yet the HTTP hangup still
        // carries the id unchanged in its path.
        if (id.size() > 128) {
            EXPECT_EQ(model->phase(), Phase::ended);
            ASSERT_TRUE(waitUntil([&] { return backend.translationHangupRequests().size() == 1; }));
            EXPECT_EQ(backend.translationHangupRequests()[0].path, "/translate-calls/" + id.toLatin1() + "/hangup");
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return model->session() && model->session()->isOpen(); }));
        // "/" and "?" arrive encoded as %2F and %3F, so the id stays one path segment.
        EXPECT_EQ(backend.translationUpgrades().last().path, "/translate-client-ws/..%2Fx%3Fy");
        // Dropping the socket from the backend side makes the model hang up over HTTP, with the
        // same encoded id.
        backend.dropTranslationSocket(QStringLiteral("..%2Fx%3Fy"));
        ASSERT_TRUE(waitUntil([&] { return backend.translationHangupRequests().size() == 1; }));
        EXPECT_EQ(backend.translationHangupRequests()[0].path, "/translate-calls/..%2Fx%3Fy/hangup");
    }
}

// The speaker fails only on its first start, so the next status change shows whether audio is
// tried again.
TEST_F(ModelTest, AnAudioStartFailureIsLoggedAndShownAndRetriedAtTheNextChange)
{
    testing_support::DebugLogCapture log;
    speaker->failuresLeft = 1;
    speaker->failure = QStringLiteral("device busy");
    auto model = makeModel();
    const QString id = dialAndOpen(*model);
    status(id, "ready_for_audio", *model, SessionPhase::readyForAudio);
    EXPECT_EQ(model->audio(), nullptr);
    EXPECT_EQ(model->statusLine(), QStringLiteral("音频启动失败：Audio: the speaker did not start: device busy"));
    EXPECT_TRUE(log.contains(QStringLiteral("TranslationCall: audio start failed: Audio: the speaker did not start: device busy")));
    // The microphone is not left running when the speaker failed.
    EXPECT_FALSE(mic->running());
    status(id, "connected", *model, SessionPhase::connected);
    // On connected the audio is tried again, succeeds, and the status line returns to the normal
    // in-call text.
    EXPECT_NE(model->audio(), nullptr);
    EXPECT_TRUE(mic->running());
    EXPECT_EQ(model->statusLine(),
              QStringLiteral("通话中（音频管线开发中：你和对方的字幕已在下方实时显示，语音 D2/D3 接入）"));
}

TEST_F(ModelTest, FarEndAudioReachesTheSpeakerAndMicrophoneFramesTheSocket)
{
    auto model = makeModel();
    const QString id = dialAndOpen(*model);
    status(id, "ready_for_audio", *model, SessionPhase::readyForAudio);
    // Far-end binary audio is expected to reach the speaker as two writes.
    backend.pushTranslation(id, EventFrame::binaryFrame(QByteArray(4800, '\x05')));
    ASSERT_TRUE(waitUntil([&] { return speaker->written.size() == 2; }));
    // A 0.2-second tone played into the microphone must reach the backend as at least four binary
    // frames.
    mic->play(FakeAudioInput::tone(440, 0.2, {48000, 1}), 1024);
    ASSERT_TRUE(waitUntil([&] {
        const auto frames = backend.translationFramesReceived(id);
        return std::count_if(frames.begin(), frames.end(), [](const EventFrame &f) { return f.binary; }) >= 4;
    }));
}

} // namespace
