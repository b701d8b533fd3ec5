/*
 * Runs one dictation at a time, from the first sound cue to the final paste and usage report.
 * start() begins buffering audio at once, marks the app state as recording and starts the quota
 * watchdog and a tick task, then awaits a key and connects the socket. After that it launches an
 * audio pump that feeds the socket and a transcription task that turns results into text. stop()
 * cancels the tick and the pump, stops the engine, finalises and disconnects the socket, and waits
 * for the transcription task to end. It then inserts the text, reports usage and resets the state.
 * m_recording, m_generation and m_stopping are what start, stop and the tasks check to tell
 * whether the recording they act on is still current; Completion lets one coroutine wait for
 * another's end.
 */
#include "Core/TranscriptionSession.h"

#include "App/AppState.h"
#include "Utilities/DebugLog.h"
#include "Core/AudioEngine.h"
#include "Core/TextInserter.h"
#include "Models/Language.h"
#include "Models/QuotaBucket.h"
#include "Network/APIError.h"
#include "Utilities/LocalizedError.h"
#include "Network/PolishPlusEndpoint.h"
#include "Network/SessionEndpoint.h"
#include "Network/SonioxKeyCache.h"
#include "Network/TranslateEndpoint.h"
#include "Network/UsageEndpoint.h"
#include "Platform/AudioInput.h"
#include "Platform/ClipPlayer.h"
#include "Utilities/L10n.h"
#include "Utilities/SoundPlayer.h"
#include "Utilities/Graphemes.h"
#include "Utilities/TimerSleep.h"

#include <QMetaObject>

#include <charconv>
#include <cmath>
#include <coroutine>
#include <exception>
#include <vector>

// Something coroutines wait for that happens once: the end of a task, the end of a stop.
// Waiters resume from the event loop, never inside set().
class TranscriptionSession::Completion {
public:
    // Holds the completion through a shared pointer, so the completion cannot be destroyed while a
    // coroutine is registered on it.
    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<Completion> completion)
            : m_completion(std::move(completion))
        {
        }
        // An already set completion is not suspended on at all: awaiting it continues at once.
        bool await_ready() const { return m_completion->m_done; }
        // The handle is only stored here; set() later posts its resumption to the event loop.
        void await_suspend(std::coroutine_handle<> handle) { m_completion->m_waiters.push_back(handle); }
        void await_resume() const noexcept {}

    private:
        std::shared_ptr<Completion> m_completion;
    };

    // Releases the waiters when it goes away, so that a completion dropped unset strands nobody.
    ~Completion() { set(); }

    bool isDone() const { return m_done; }
    void set()
    {
        // Idempotent: the destructor calls set() again, and a second call must not post any handle
        // twice.
        if (m_done)
            return;
        m_done = true;
        // The list is emptied by exchange before the resumptions are posted, so each stored handle
        // is resumed exactly once.
        for (std::coroutine_handle<> handle : std::exchange(m_waiters, {}))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }

private:
    bool m_done = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

// A running task as its owner holds it: a way to cancel it and a way to wait for its end.
struct TranscriptionSession::RunningTask {
    // The token of this source is handed to the task's coroutine; cancel() only requests the stop
    // and does not wait for it.
    std::stop_source stop;
    // Created together with the task, so an owner can wait on it even before the coroutine first
    // suspends.
    std::shared_ptr<Completion> finished = std::make_shared<Completion>();

    void cancel() { stop.request_stop(); }
    bool isFinished() const { return finished->isDone(); }
};

namespace {

// Characters as the user sees them, not UTF-16 units.
qsizetype characterCount(const QString &text)
{
    return Graphemes::count(text);
}

// "%.1f" whatever the process locale says.
QString oneDecimal(double value)
{
    char buffer[64];
    // Fixed notation with one decimal, e.g. 2.349 gives "2.3" and 12 gives "12.0".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    // If conversion fails the length is 0, so the result is an empty string rather than garbage.
    return QString::fromLatin1(buffer, result.ec == std::errc() ? result.ptr - buffer : 0);
}

// The name the backend expects for a target: the table's own name, or the setting itself when
// the table does not know it.
QString targetLanguageName(const QString &code)
{
    // Linear search with the first match winning; a code not in the table is returned unchanged as
    // the name.
    for (const Language &language : Language::supportedTargets()) {
        if (language.code == code)
            return language.name;
    }
    return code;
}

} // namespace

// Delegates with default seams: shared inserter and sound player, Qt timers and the real UTC
// clock.
TranscriptionSession::TranscriptionSession(AppState &appState, std::shared_ptr<AudioEngine> audioEngine,
                                           SonioxKeyCache *keyCache, QObject *parent)
    : TranscriptionSession(appState, std::move(audioEngine), keyCache, Seams(), parent)
{
}

// Every seam left empty falls back to the desktop's own piece, here or lazily in inserter() and
// playCue().
TranscriptionSession::TranscriptionSession(AppState &appState, std::shared_ptr<AudioEngine> audioEngine,
                                           SonioxKeyCache *keyCache, Seams seams, QObject *parent)
    : QObject(parent)
    , m_appState(&appState)
    , m_audioEngine(audioEngine ? std::move(audioEngine) : std::make_shared<AudioEngine>(makePlatformAudioInput()))
    , m_webSocket(new SonioxWebSocket(this))
    , m_keyCache(keyCache)
    , m_textInserter(seams.textInserter)
    , m_soundPlayer(seams.soundPlayer)
    , m_timers(seams.timers ? std::move(seams.timers) : TimerSource::qt())
    , m_now(seams.now ? std::move(seams.now) : WallClock([] { return QDateTime::currentDateTimeUtc(); }))
{
    // The watchdog gets the same timer source and clock as the session, so tests that drive the
    // seams drive it too.
    m_quotaWatchdog = new QuotaWatchdog(this, m_timers, m_now, std::move(seams.quotaFetch));
    if (seams.socketTiming)
        m_webSocket->setTiming(*seams.socketTiming);
    // A paste whose keys could not be sent leaves the text on the clipboard; the user must hear
    // of it, or the dictation is lost without a word. One connection per inserter and state.
    QObject::connect(&inserter(), &TextInserter::pasteFailed, m_appState.data(), &AppState::setErrorMessage,
                     Qt::UniqueConnection);
}

TranscriptionSession::~TranscriptionSession()
{
    // Only requests a stop on each task present; the coroutines see the request or the cleared
    // session pointer on their next resumption.
    for (RunningTask *task : {m_audioStreamTask.get(), m_transcriptionTask.get(), m_timerTask.get()}) {
        if (task)
            task->cancel();
    }
    stopQuotaWatchdog();
    // Dropped while recording: let go of the microphone, or the shared engine keeps capturing.
    if (m_recording)
        m_audioEngine->stop();
}

bool TranscriptionSession::hasRunningTasks() const
{
    // A task counts as running until its completion is set; a stop request alone does not make it
    // finished.
    for (const RunningTask *task : {m_audioStreamTask.get(), m_transcriptionTask.get(), m_timerTask.get()}) {
        if (task && !task->isFinished())
            return true;
    }
    return false;
}

TextInserter &TranscriptionSession::inserter()
{
    // Falls back to the process-wide inserter, which is fatal if no maker was installed; the
    // constructor already calls this, so that maker must be in place before a session without an
    // injected inserter is built.
    if (!m_textInserter)
        m_textInserter = &TextInserter::shared();
    return *m_textInserter;
}

void TranscriptionSession::playCue(bool start)
{
    SoundPlayer &sounds = m_soundPlayer ? *m_soundPlayer : SoundPlayer::shared();
    // Either player may be missing, in which case no cue is played.
    if (const std::shared_ptr<ClipPlayer> player = start ? sounds.startPlayer() : sounds.stopPlayer()) {
        // Rewound first, so a cue played again starts from its beginning.
        player->setCurrentTime(0);
        player->play();
    }
}

QCoro::Task<> TranscriptionSession::start(TranscriptionMode mode, std::optional<PerfStart> perfStart)
{
    QPointer<TranscriptionSession> self(this);
    AppState *state = m_appState;
    // Refuses a second start while either the app state or this session says a recording is on.
    if (!state || state->isRecording() || m_recording)
        co_return;

    if (state->soundEnabled())
        playCue(true);
    if (perfStart) {
        // perfStart is a steady-clock moment taken by the caller; the log shows how many
        // milliseconds passed until the cue.
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - *perfStart);
        vlog(QStringLiteral("hot-path → sound cue: ") + QString::number(elapsed.count()) + QStringLiteral("ms"));
    }

    // Buffering from the first moment: the key and the connection are still to come.
    m_audioEngine->setNoiseCancellationEnabled(state->noiseCancellation());
    m_audioEngine->start();

    state->setIsRecording(true);
    state->setCurrentMode(mode);
    m_finalText.clear();
    state->setCurrentTranscript(QString());
    state->setPartialTranscript(QString());
    state->setRecordingDuration(0);
    state->setAudioLevel(0);
    m_recording = true;
    m_startMode = mode;
    // Each start gets a new generation: if a start (1) awaits its key, is stopped, and a start (2)
    // begins, then when key 1 arrives m_generation is 2 and the first start gives up.
    const quint64 generation = ++m_generation;

    m_recordingStartTime = m_now();
    vlog(QStringLiteral("Recording started (audio buffering)"));

    // The trip is posted to the event loop rather than run inside the watchdog's coroutine, and
    // checks the session pointer since the session may be gone by then.
    m_quotaWatchdog->startMonitoring(state->userKey(), QuotaBucket::voice, 1.0, *m_recordingStartTime,
                                     [self]() -> QCoro::Task<> {
                                         QMetaObject::invokeMethod(
                                             QCoreApplication::instance(),
                                             [self] {
                                                 if (self)
                                                     self->handleWatchdogTrip();
                                             },
                                             Qt::QueuedConnection);
                                         co_return;
                                     });

    // Started before the key wait, so level and duration update while the key and the connection
    // are still on their way.
    m_timerTask = std::make_unique<RunningTask>();
    runTick(self, m_timers, m_timerTask->stop.get_token(), m_timerTask->finished);

    QString key;
    std::exception_ptr keyError;
    // The error is kept and examined after the try, since the cleanup below first needs the
    // session check.
    try {
        key = co_await obtainKey(mode);
    } catch (...) {
        keyError = std::current_exception();
    }
    // The session was destroyed during the key wait: no member may be touched.
    if (!self)
        co_return;
    // A stop came while the key was on its way: that recording is over, and whatever runs now
    // (possibly the next dictation) is not ours to touch.
    const bool abandoned = !m_recording || m_generation != generation || m_stopping;

    if (keyError) {
        vlog(QStringLiteral("ERROR: Failed to get key: ") + describeError(keyError));
        // Whatever stopped or replaced this recording owns its cleanup, so the error is only
        // logged here.
        if (abandoned)
            co_return;
        // Undoes everything start did so far, then rethrows so the caller of start sees the
        // failure.
        m_recording = false;
        m_recordingStartTime.reset();
        if (m_appState)
            m_appState->setIsRecording(false);
        m_audioEngine->stop();
        if (m_timerTask)
            m_timerTask->cancel();
        stopQuotaWatchdog();
        std::rethrow_exception(keyError);
    }
    if (abandoned)
        co_return;

    // Returns at once; readiness is awaited by the audio pump, not here.
    std::shared_ptr<SonioxWebSocket::ResultStream> results =
        m_webSocket->connect(key, Language::systemLanguageHints(), std::nullopt);

    m_audioStreamTask = std::make_unique<RunningTask>();
    // The pump is given the socket and the engine, not the session, so it runs on without the
    // session.
    runAudioPump(QPointer<SonioxWebSocket>(m_webSocket), m_audioEngine, m_audioStreamTask->stop.get_token(),
                 m_audioStreamTask->finished);

    m_transcriptionTask = std::make_unique<RunningTask>();
    // The result stream is moved into the transcription task, which reads it until the socket ends
    // it.
    runTranscription(self, std::move(results), mode, m_transcriptionTask->finished);
}

QCoro::Task<QString> TranscriptionSession::obtainKey(TranscriptionMode mode)
{
    AppState *state = m_appState;
    const QString userId = state->userKey();
    // With a cache the key comes from it; otherwise a session request is sent directly to the
    // backend.
    if (SonioxKeyCache *cache = m_keyCache) {
        const UserPlan plan = state->userPlan();
        std::optional<QString> email = state->userEmail();
        std::optional<QString> name = state->userName();
        QString key = co_await cache->getKey(userId, plan, mode, std::move(email), std::move(name));
        co_return key;
    }
    SessionEndpoint::Request request;
    request.userId = userId;
    request.plan = UserPlans::rawValue(state->userPlan());
    request.mode = TranscriptionModes::rawValue(mode);
    request.email = state->userEmail();
    request.name = state->userName();
    const SessionEndpoint::Response answer = co_await SessionEndpoint::send(std::move(request));
    co_return answer.key;
}

void TranscriptionSession::stopQuotaWatchdog()
{
    // Reset after the cancel, so a second call does nothing.
    if (m_quotaWatchdog->task) {
        m_quotaWatchdog->task->cancel();
        m_quotaWatchdog->task.reset();
    }
}

QCoro::Task<> TranscriptionSession::runTick(QPointer<TranscriptionSession> session, std::shared_ptr<TimerSource> timers,
                                            std::stop_token stop, std::shared_ptr<Completion> finished)
{
    while (!stop.stop_requested()) {
        {
            // The sleep is scoped so it is destroyed before the tick is applied and before the
            // next sleep starts.
            TimerSleep sleep(timers, tickInterval, stop);
            co_await sleep;
        }
        // Checked again after waking: the stop or the session's end may have come during the
        // sleep.
        if (stop.stop_requested() || !session)
            break;
        session->applyTick();
    }
    // Set on every exit from the loop, whether by stop request or by the session going away.
    finished->set();
}

void TranscriptionSession::applyTick()
{
    AppState *state = m_appState;
    if (!state)
        return;
    state->setAudioLevel(m_audioEngine->audioLevel());
    if (m_recordingStartTime)
        state->setRecordingDuration(double(m_recordingStartTime->msecsTo(m_now())) / 1000.0);
}

QCoro::Task<> TranscriptionSession::runAudioPump(QPointer<SonioxWebSocket> socket, std::shared_ptr<AudioEngine> engine,
                                                 std::stop_token stop, std::shared_ptr<Completion> finished)
{
    // Taken now: after a stop the engine hands out the next capture's stream.
    const std::shared_ptr<AudioEngine::ChunkStream> chunks = engine->stream();
    int count = 0;
    // The wait has no time limit; the pump stays parked until the configuration send finishes or
    // disconnect() lets it go.
    if (socket)
        co_await socket->waitForReady();
    // Cancelled while waiting: the engine may already be buffering for the next dictation.
    if (socket && !stop.stop_requested()) {
        // The engine's buffer is flushed only once the socket can take audio.
        engine->flushBuffer();
        vlog(QStringLiteral("WebSocket ready, buffer flushed"));
        for (;;) {
            std::optional<QByteArray> chunk = co_await chunks->next();
            // The loop ends when the chunk stream yields nothing or a stop has been requested.
            if (!chunk || stop.stop_requested())
                break;
            // Chunks taken while there is no connection are skipped, yet still counted, so the
            // logged count is of chunks read, not sent.
            if (socket && socket->webSocketTask())
                socket->sendAudio(*chunk);
            ++count;
            if (count % 100 == 0)
                vlog(QStringLiteral("Audio chunks: ") + QString::number(count));
        }
    }
    vlog(QStringLiteral("Audio stream ended, chunks: ") + QString::number(count));
    finished->set();
}

QCoro::Task<> TranscriptionSession::runTranscription(QPointer<TranscriptionSession> session,
                                                     std::shared_ptr<SonioxWebSocket::ResultStream> results,
                                                     TranscriptionMode mode, std::shared_ptr<Completion> finished)
{
    QString finalText;
    for (;;) {
        // The stream ends when the socket disconnects or fails; a destroyed session ends the loop
        // too.
        std::optional<TranscriptionResult> result = co_await results->next();
        if (!result || !session)
            break;
        AppState *state = session->m_appState;
        if (!state)
            break;
        // Final pieces are appended and the partial is cleared; a partial only replaces the
        // previous partial.
        if (result->isFinal()) {
            vlog(QStringLiteral("Final: ") + result->text);
            // The service's tokens carry their own spacing.
            finalText += result->text;
            // Kept on the session so stop reads its own copy of the text.
            session->m_finalText = finalText;
            state->setCurrentTranscript(finalText);
            state->setPartialTranscript(QString());
            // In direct mode each final piece is queued to the inserter as it arrives, so text
            // lands while the user speaks and stop only flushes the rest.
            if (mode == TranscriptionMode::direct)
                session->inserter().queue(result->text);
        } else {
            state->setPartialTranscript(result->text);
            state->setAudioLevel(session->m_audioEngine->audioLevel());
        }
    }
    vlog(QStringLiteral("Transcription ended, len: ") + QString::number(characterCount(finalText)));
    // Results end before the stop only when the connection failed or dropped.
    if (session && session->m_recording && !session->m_stopping)
        session->reportLostRecognition(!finalText.isEmpty());
    finished->set();
}

// The recording goes on to its stop (what was transcribed is still inserted), but the user must
// know that nothing more is being heard, or they talk into the void until they stop.
void TranscriptionSession::reportLostRecognition(bool transcribed)
{
    if (!m_appState)
        return;
    vlog(transcribed ? QStringLiteral("ERROR: recognition connection lost while recording; the transcript so far is kept")
                     : QStringLiteral("ERROR: recognition connection failed; nothing was transcribed"));
    const QString message = L(transcribed ? "dictation.error.connectionLost" : "dictation.error.unreachable");
    // Remembered so that stop clears this exact notice only when it is still the one shown.
    m_lostRecognitionMessage = message;
    m_appState->setErrorMessage(message);
    Q_EMIT recognitionLost(transcribed);
}

QCoro::Task<> TranscriptionSession::stop()
{
    // A second stop waits until the first one has finished, then returns without pasting or
    // reporting again.
    if (m_stopping) {
        // Another stop is processing this recording: one paste, one usage report.
        Completion::Awaiter running(m_stopping);
        co_await running;
        co_return;
    }
    if (!m_recording || !m_appState)
        co_return;
    // Set before any await, so a concurrent stop and the abandoned check in start both see it.
    auto done = std::make_shared<Completion>();
    m_stopping = done;
    co_await stopRecording(done);
}

QCoro::Task<> TranscriptionSession::stopRecording(std::shared_ptr<Completion> done)
{
    // Waiters are released however this ends, even if the session goes away meanwhile.
    struct Release {
        std::shared_ptr<Completion> completion;
        // Runs on every co_return and at the end, and when the coroutine frame is destroyed, so
        // every waiter on this stop is let go.
        ~Release() { completion->set(); }
    } release{done};

    QPointer<TranscriptionSession> self(this);
    // Held as a guarded pointer and checked after each await, since the app state may be destroyed
    // meanwhile.
    QPointer<AppState> state = m_appState;

    vlog(QStringLiteral("Stopping recording"));
    if (state->soundEnabled())
        playCue(false);

    // The mode the recording was started in: a mode changed meanwhile must not make direct text,
    // already pasted live, go in a second time.
    const TranscriptionMode mode = m_startMode;
    // Read before the tick task is cancelled; the tick no longer updates it afterwards.
    const double duration = state->recordingDuration();
    state->setIsPolishing(true);

    if (m_timerTask)
        m_timerTask->cancel();
    if (m_audioStreamTask)
        m_audioStreamTask->cancel();
    m_audioEngine->stop();
    stopQuotaWatchdog();

    // Returns once results have stopped arriving for a while or the hard time limit has passed.
    co_await m_webSocket->finalizeAndWait();
    if (!self)
        co_return;
    // Disconnecting ends the result stream, which is what lets the transcription task's loop
    // finish; waiting for it before this would hang.
    m_webSocket->disconnect();

    if (m_transcriptionTask) {
        Completion::Awaiter transcriptEnded(m_transcriptionTask->finished);
        co_await transcriptEnded;
        if (!self)
            co_return;
    }
    if (!state)
        co_return;

    // The session's own text: what the views show may have been changed by anyone.
    const QString text = m_finalText;
    // Live direct text is pasted now, without waiting for the debounce.
    if (mode == TranscriptionMode::direct)
        inserter().flushNow();

    vlog(QStringLiteral("Stopped. Duration=") + oneDecimal(duration) + QStringLiteral("s, len=")
         + QString::number(characterCount(text)));

    // Translate and polish send the whole transcript once; an empty transcript sends nothing.
    if (mode != TranscriptionMode::direct && !text.isEmpty()) {
        co_await insertProcessed(mode, text);
        if (!self || !state)
            co_return;
    }

    if (duration > 0) {
        // Not awaited: the task keeps its own copies and a guarded state pointer and ends on its
        // own.
        reportUsage(state->userKey(), duration, mode, onQuotaExhausted, state, m_timers); // runs on by itself
        // The local quota is updated at once, without waiting for the server's answer.
        applyLocalUsage(mode, duration);
    }

    // The notice belongs to this recording: the next one must not open with it.
    if (const std::optional<QString> notice = std::exchange(m_lostRecognitionMessage, std::nullopt);
        notice && state->errorMessage() == notice)
        state->setErrorMessage(std::nullopt);

    state->setIsPolishing(false);
    state->setIsRecording(false);
    state->setRecordingDuration(0);
    state->setAudioLevel(0);
    state->setPartialTranscript(QString());
    m_recordingStartTime.reset();
    m_recording = false;
    // Cleared last; the Release guard then sets the completion and lets waiting stops return.
    m_stopping.reset();
}

QCoro::Task<> TranscriptionSession::insertProcessed(TranscriptionMode mode, QString text)
{
    QPointer<TranscriptionSession> self(this);
    const QString userId = m_appState->userKey();
    std::optional<QString> processed;
    std::exception_ptr failure;
    try {
        // Only translate and polish reach here; any mode other than translate is sent for
        // polishing.
        if (mode == TranscriptionMode::translate) {
            TranslateEndpoint::Request request;
            request.text = text;
            request.targetLang = targetLanguageName(m_appState->translateTargetLanguage());
            request.userId = userId;
            const TranslateEndpoint::Response answer = co_await TranslateEndpoint::send(std::move(request));
            processed = answer.text;
        } else {
            PolishPlusEndpoint::Request request;
            request.text = text;
            request.userId = userId;
            const PolishPlusEndpoint::Response answer = co_await PolishPlusEndpoint::send(std::move(request));
            processed = answer.text;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The session or the app state went away during the request: nothing is inserted.
    if (!self || !m_appState)
        co_return;

    const bool translate = mode == TranscriptionMode::translate;
    // On success the processed text is pasted and replaces the shown transcript; the transcript
    // stays as spoken otherwise.
    if (processed) {
        inserter().queue(*processed);
        inserter().flushNow();
        m_appState->setCurrentTranscript(*processed);
        const QString count = QString::number(characterCount(*processed));
        vlog((translate ? QStringLiteral("Translated text inserted (") : QStringLiteral("polish text inserted (")) + count
             + QStringLiteral(" chars)"));
    } else {
        // The user always gets text: the transcript as spoken.
        vlog((translate ? QStringLiteral("ERROR: translate failed: ") : QStringLiteral("ERROR: polish failed: "))
             + describeError(failure));
        // On failure the plain transcript is pasted, so the dictation is never lost.
        inserter().queue(text);
        inserter().flushNow();
    }
    m_appState->setIsPolishing(false);
}

void TranscriptionSession::applyLocalUsage(TranscriptionMode mode, double duration)
{
    AppState *state = m_appState;
    std::optional<UserQuota> quota = state->userQuota();
    if (!quota)
        return;
    // Rounded up to whole seconds, e.g. 2.1 s counts as 3 s in every counter below.
    const auto seconds = std::int64_t(std::ceil(duration));
    // Missing per-mode seconds start from zero.
    UserQuota::ModeSeconds modeSeconds = quota->modeSeconds.value_or(UserQuota::ModeSeconds{});
    switch (mode) {
    case TranscriptionMode::direct:
        modeSeconds.direct += double(seconds);
        break;
    case TranscriptionMode::translate:
        modeSeconds.translate += double(seconds);
        break;
    case TranscriptionMode::polish:
        modeSeconds.polish += double(seconds);
        break;
    }
    quota->modeSeconds = modeSeconds;
    quota->totalSeconds = quota->totalSeconds.value_or(0) + double(seconds);
    quota->monthlySeconds = quota->monthlySeconds.value_or(0) + double(seconds);
    // The voice balance is only updated when the quota carries one.
    if (quota->quotaBalance && quota->quotaBalance->voice)
        quota->quotaBalance->voice->usedSeconds += seconds;
    // The updated copy replaces the quota in the app state.
    state->setUserQuota(quota);
}

QCoro::Task<> TranscriptionSession::reportUsage(QString userId, double seconds, TranscriptionMode mode,
                                                std::function<void()> onQuotaExhausted, QPointer<AppState> appState,
                                                std::shared_ptr<TimerSource> timers)
{
    UsageEndpoint::Request request;
    request.userId = std::move(userId);
    request.seconds = seconds;
    request.mode = TranscriptionModes::rawValue(mode);

    std::optional<UsageEndpoint::Response> answer;
    bool quotaExceeded = false;
    std::exception_ptr failure;
    try {
        answer = co_await UsageEndpoint::send(std::move(request));
    } catch (const APIError &error) {
        // Only an API error of the quota-exceeded case is told apart; every other failure is just
        // logged.
        quotaExceeded = error.errorCase() == APIError::Case::quotaExceeded;
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }

    if (quotaExceeded) {
        // Exhaustion is reported through the callback and nothing else of the answer is read.
        if (onQuotaExhausted)
            onQuotaExhausted();
        co_return;
    }
    if (failure) {
        vlog(QStringLiteral("usage report failed: ") + describeError(failure));
        co_return;
    }

    // answer is set here, since a failed request has returned above.
    if (answer->bucketExhausted.value_or(false) && onQuotaExhausted)
        onQuotaExhausted();
    if (answer->fairUseWarningTriggered.value_or(false) && appState)
        appState->setFairUseWarningPending(true);
    // Only a positive number of added invitees counts as a reward.
    if (answer->inviteReward && answer->inviteReward->inviteeAdded && *answer->inviteReward->inviteeAdded > 0) {
        const std::int64_t added = *answer->inviteReward->inviteeAdded;
        if (appState)
            appState->setInviteRewardJustGranted(added);
        {
            TimerSleep sleep(timers, inviteRewardShown);
            co_await sleep;
        }
        // Cleared after the display time only if unchanged, so a newer grant shown meanwhile is
        // not wiped.
        if (appState && appState->inviteRewardJustGranted() == added)
            appState->setInviteRewardJustGranted(0);
    }
}

void TranscriptionSession::handleWatchdogTrip()
{
    // A trip arriving after the recording ended is ignored.
    if (!m_recording || !m_appState || !m_appState->isRecording())
        return;
    vlog(QStringLiteral("QuotaWatchdog tripped — auto-stopping voice typing session"));
    // Copied now, so the callback called after the stop is the one set at the time of the trip.
    const std::function<void()> callback = onQuotaExhausted;
    // The text gathered so far is inserted as in any stop before the exhaustion is reported.
    [](QPointer<TranscriptionSession> session, std::function<void()> callback) -> QCoro::Task<> {
        if (!session)
            co_return;
        co_await session->stop();
        if (callback)
            callback();
    }(QPointer<TranscriptionSession>(this), callback);
}
