#pragma once
// Everything a dictation session needs, played by fakes: the application state on a private
// defaults file, a microphone that plays what the test gives it, the recognition service and the
// product backend on loopback, a key cache whose key requests the test can hold back or fail, and a
// text inserter on an in-memory clipboard and key poster. With virtual time, the level tick, the
// paste timers, the watchdog and the invite-reward reset all run on one clock the test advances.
#include "App/AppState.h"
#include "support/WiredAppState.h"
#include "Core/AudioEngine.h"
#include "Core/TextInserter.h"
#include "Core/TranscriptionSession.h"
#include "Network/APIError.h"
#include "Network/SonioxKeyCache.h"
#include "Platform/UserDefaults.h"
#include "Utilities/CancellableSleep.h"
#include "Utilities/SoundPlayer.h"
#include "fakes/FakeProductBackend.h"
#include "fakes/FakeRecognitionService.h"
#include "support/FakeApplicationWorkspace.h"
#include "support/FakeAudioInput.h"
#include "support/FakeClipboard.h"
#include "support/FakePasteKeyPoster.h"
#include "support/RecordingClipPlayerFactory.h"
#include "support/RunSync.h"
#include "support/ScopedEnv.h"
#include "support/VirtualTimerSource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <exception>
#include <memory>
#include <optional>
#include <stop_token>

namespace testing_support {

// The key requests of the rig's key cache: answered at once, held until released, or failed.
struct KeyService {
    QString key = QStringLiteral("tmp-key-7d2e90");
    bool hold = false;
    bool fail = false;
    int requests = 0;
    std::optional<SessionEndpoint::Request> lastRequest;
    std::stop_source release;

    static QCoro::Task<SessionEndpoint::Response> answer(std::shared_ptr<KeyService> service,
                                                         SessionEndpoint::Request request)
    {
        ++service->requests;
        service->lastRequest = request;
        if (service->hold)
            co_await sleepFor(std::chrono::hours(1), service->release.get_token());
        if (service->fail)
            throw APIError::httpError(503);
        SessionEndpoint::Response response;
        response.key = service->key;
        co_return response;
    }
};

// The outcome of a task the test starts but does not wait for.
struct Launched {
    bool done = false;
    std::exception_ptr error;
};

inline QCoro::Task<> driveLaunched(QCoro::Task<> task, std::shared_ptr<Launched> outcome)
{
    try {
        co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

inline std::shared_ptr<Launched> launch(QCoro::Task<> task)
{
    auto outcome = std::make_shared<Launched>();
    driveLaunched(std::move(task), outcome);
    return outcome;
}

class DictationRig {
public:
    enum class Time { virtualClock, real };

    explicit DictationRig(Time time = Time::virtualClock)
        : timers(time == Time::virtualClock ? std::shared_ptr<TimerSource>(virtualTimers) : TimerSource::qt())
        , isVirtual(time == Time::virtualClock)
    {
        auto fakeInput = std::make_unique<FakeAudioInput>();
        input = fakeInput.get();
        engine = std::make_shared<AudioEngine>(std::move(fakeInput));
        state.setTranslateTargetLanguage(QStringLiteral("en"));
        workspace->activate(4242, QStringLiteral("Notes"));
        backend.route("POST", "/usage", fakes::ScriptedResponse::json(200, usageAnswer()));
    }

    static QJsonObject usageAnswer(QJsonObject extra = {})
    {
        QJsonObject answer{{"totalSeconds", 120}, {"monthlySeconds", 60}, {"plan", "free"}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            answer.insert(it.key(), it.value());
        return answer;
    }

    TranscriptionSession::Seams seams()
    {
        TranscriptionSession::Seams seams;
        seams.textInserter = &inserter;
        seams.soundPlayer = &sounds;
        seams.timers = timers;
        if (isVirtual)
            seams.now = [clock = wallClock] { return *clock; };
        seams.quotaFetch = quotaFetch;
        seams.socketTiming = socketTiming;
        return seams;
    }

    std::unique_ptr<TranscriptionSession> makeSession(bool withKeyCache = true)
    {
        auto session = std::make_unique<TranscriptionSession>(state, engine, withKeyCache ? &keyCache : nullptr,
                                                              seams());
        session->onQuotaExhausted = [this] { ++quotaExhaustedCalls; };
        return session;
    }

    // Virtual time and the wall clock the session reads move together.
    void advance(std::chrono::milliseconds by)
    {
        *wallClock = wallClock->addMSecs(by.count());
        virtualTimers->advance(by);
    }

    // Waits until connection `index` has sent its configuration.
    bool waitForConfig(int index = 0)
    {
        return waitUntil([&] {
            return recognition.connections().size() > index && recognition.connections()[index].config.has_value();
        });
    }

    void sendFinal(const QString &text, int endMs, int connection = 0)
    {
        QJsonObject token{{"text", text}, {"is_final", true}, {"end_ms", endMs}};
        recognition.send(connection, "{\"tokens\":[" + QJsonDocument(token).toJson(QJsonDocument::Compact) + "]}");
    }
    void sendPartial(const QString &text, int connection = 0)
    {
        QJsonObject token{{"text", text}, {"is_final", false}};
        recognition.send(connection, "{\"tokens\":[" + QJsonDocument(token).toJson(QJsonDocument::Compact) + "]}");
    }

    QTemporaryDir dir;
    UserDefaults defaults{dir.path() + QStringLiteral("/defaults.json")};
    testing_support::WiredAppState state{defaults};

    FakeRecognitionService recognition;
    ScopedEnv sttAddress{"TALWEN_STT_URL", recognition.url().toString().toUtf8()};
    fakes::FakeProductBackend backend;

    FakeAudioInput *input = nullptr;
    std::shared_ptr<AudioEngine> engine;

    std::shared_ptr<VirtualTimerSource> virtualTimers = std::make_shared<VirtualTimerSource>();
    std::shared_ptr<QDateTime> wallClock =
        std::make_shared<QDateTime>(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC));
    std::shared_ptr<TimerSource> timers;
    bool isVirtual;

    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakePasteKeyPoster> keys = std::make_shared<FakePasteKeyPoster>();
    std::shared_ptr<FakeApplicationWorkspace> workspace = std::make_shared<FakeApplicationWorkspace>();
    TextInserter inserter{clipboard, keys, workspace, timers};

    RecordingClipPlayerFactory players;
    SoundPlayer sounds{defaults, players};

    std::shared_ptr<KeyService> keyService = std::make_shared<KeyService>();
    SonioxKeyCache keyCache{nullptr, {}, [service = keyService](SessionEndpoint::Request request) {
                                return KeyService::answer(service, std::move(request));
                            }};

    // The watchdog's quota check: nothing to say unless a test sets an answer.
    std::shared_ptr<std::optional<QuotaEndpoint::Response>> quotaAnswer =
        std::make_shared<std::optional<QuotaEndpoint::Response>>();
    QuotaWatchdog::QuotaFetch quotaFetch = [answer = quotaAnswer](QString) -> QCoro::Task<QuotaEndpoint::Response> {
        return answerQuota(answer);
    };
    // Short finalising waits keep the tests quick; timing tests use the standard ones.
    std::optional<SonioxWebSocket::Timing> socketTiming = SonioxWebSocket::Timing{
        std::chrono::milliseconds(1000), std::chrono::milliseconds(10), std::chrono::milliseconds(80),
        std::chrono::milliseconds(10000)};

    int quotaExhaustedCalls = 0;

private:
    static QCoro::Task<QuotaEndpoint::Response> answerQuota(std::shared_ptr<std::optional<QuotaEndpoint::Response>> answer)
    {
        if (*answer)
            co_return **answer;
        QuotaEndpoint::Response nothingToSay;
        nothingToSay.plan = QStringLiteral("free");
        co_return nothingToSay;
    }
};

} // namespace testing_support
