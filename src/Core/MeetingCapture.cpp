/*
 * Runs the capture side of a meeting for its MeetingCoordinator: microphone engine, Soniox socket,
 * quota watchdog, timers and duration clock. startMicrophone resets the clock and starts audio.
 * startStreams connects the socket, marks the coordinator active, starts the watchdog, then
 * launches two coroutines and two timers: one coroutine pumps audio chunks to the socket, the
 * other feeds recognition events to the coordinator. On stop, stopCapture freezes the clock,
 * stamps the meeting and stops the timers, watchdog and engine; closeStreams ends the socket and
 * coroutines; reportUsageIfDue then reports the accumulated seconds. Coroutines and timers hold
 * only a QPointer to the coordinator and recheck it after every suspension.
 */
#include "Core/MeetingCapture.h"

#include "App/AppState.h"
#include "Core/AudioEngine.h"
#include "Core/MeetingError.h"
#include "Core/QuotaWatchdog.h"
#include "Core/RecognitionConnection.h"
#include "Core/SonioxMeetingSocket.h"
#include "Models/MeetingDocument.h"
#include "Network/APIError.h"
#include "Network/UsageEndpoint.h"
#include "Platform/AudioInput.h"
#include "Platform/UserDefaults.h"
#include "Utilities/DebugLog.h"
#include "Utilities/LocalizedError.h"

// Injected audio input and clocks are used when the environment supplies them. Otherwise the
// platform input, the steady clock and the UTC wall clock are used.
MeetingCapture::MeetingCapture(MeetingCoordinator &owner, MeetingCoordinator::Environment &environment)
    : m_owner(owner)
    , m_audioEngine(std::make_unique<AudioEngine>(environment.audioInput ? std::move(environment.audioInput)
                                                                         : makePlatformAudioInput()))
    , m_soniox(new SonioxMeetingSocket(&owner))
    , m_monotonicNow(environment.monotonicNow ? std::move(environment.monotonicNow)
                                              : std::function<std::chrono::nanoseconds()>([] {
                                                    return std::chrono::steady_clock::now().time_since_epoch();
                                                }))
    , m_wallNow(environment.wallNow ? std::move(environment.wallNow)
                                    : std::function<QDateTime()>([] { return QDateTime::currentDateTimeUtc(); }))
{
    // Created in the body because it needs m_wallNow, which the initializer list has already
    // filled; it shares the coordinator's timers.
    m_quotaWatchdog = new QuotaWatchdog(&owner, owner.m_timers, m_wallNow, std::move(environment.quotaFetch));
}

MeetingCapture::~MeetingCapture() = default;

// The stop sources are asked to stop but kept. Each coroutine notices only after its next awaited
// item arrives.
void MeetingCapture::shutDown()
{
    m_timerTask.reset();
    m_audioLevelTask.reset();
    if (m_audioPipeTask)
        m_audioPipeTask->request_stop();
    if (m_transcriptTask)
        m_transcriptTask->request_stop();
    m_soniox->disconnect();
    m_audioEngine->stop();
}

// m_sessionStart is empty while paused or stopped, so runningSeconds is then just the accumulated
// total.
double MeetingCapture::elapsedSinceStart() const
{
    return m_sessionStart ? std::chrono::duration<double>(m_monotonicNow() - *m_sessionStart).count() : 0.0;
}

double MeetingCapture::runningSeconds() const
{
    return m_accumulatedSeconds + elapsedSinceStart();
}

// A negative limit means the check is skipped. For example, a limit of 3600 and a bonus of 600
// allow 4200; used 4200 refuses. The coordinator's callback runs before the throw.
void MeetingCapture::refuseWhenQuotaIsSpent(const AppState &state)
{
    const std::optional<UserQuota> quota = state.userQuota();
    if (!quota || !quota->quotaBalance || !quota->quotaBalance->meeting || quota->quotaBalance->meeting->limitSeconds < 0)
        return;
    const UserQuota::QuotaBalance::Bucket &bucket = *quota->quotaBalance->meeting;
    const std::int64_t allowed = bucket.limitSeconds + quota->bonusMeetingSeconds.value_or(0);
    if (bucket.usedSeconds < allowed)
        return;
    if (m_owner.onQuotaExhausted)
        m_owner.onQuotaExhausted();
    throw MeetingError::quotaExhausted();
}

// Exceptions other than APIError leave rethrow_exception uncaught and propagate unchanged.
// Unlisted APIError cases are rethrown as they are.
void MeetingCapture::throwForKeyFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const APIError &error) {
        switch (error.errorCase()) {
        case APIError::Case::quotaExceeded:
            if (m_owner.onQuotaExhausted)
                m_owner.onQuotaExhausted();
            throw MeetingError::quotaExhausted();
        case APIError::Case::loginRequired:
        case APIError::Case::anonymousNotAllowed:
            throw MeetingError::loginRequired();
        default:
            throw;
        }
    }
}

// Both audio error types become MeetingError::audioFailed carrying their own text.
void MeetingCapture::startMicrophone(bool noiseCancellation)
{
    m_accumulatedSeconds = 0;
    m_sessionStart = m_monotonicNow();
    m_isPaused = false;
    m_audioEngine->setNoiseCancellationEnabled(noiseCancellation);
    try {
        m_audioEngine->start();
    } catch (const AudioEngineError &error) {
        throw MeetingError::audioFailed(error.localizedDescription());
    } catch (const AudioInputError &error) {
        throw MeetingError::audioFailed(error.description());
    }
}

void MeetingCapture::startStreams(const QString &key, const QString &targetLanguage, const QString &userId,
                                  const QDateTime &wallStart, std::uint64_t generation)
{
    QPointer<MeetingCoordinator> owner(&m_owner);
    // A missing or non-boolean setting reads as false. The choice decides whether the target
    // language goes to the socket, and it is stored on the coordinator for the usage report.
    const bool serviceTranslates =
        m_owner.m_appState->defaults().boolValue(QString::fromLatin1(MeetingCoordinator::useSonioxTranslationKey)).value_or(false);
    m_owner.m_useSonioxTranslation = serviceTranslates;

    std::shared_ptr<SonioxMeetingSocket::EventStream> events =
        m_soniox->connect(key, MeetingCoordinator::languageHints(targetLanguage),
                          serviceTranslates ? std::optional<QString>(targetLanguage) : std::nullopt);

    // Set after connect returns the stream: onEventStreamEnded ignores an end unless the state is
    // active or paused.
    m_owner.setState(MeetingCoordinator::State::active);

    m_quotaWatchdog->startMonitoring(userId, QuotaBucket::meeting, serviceTranslates ? 1.0 : 1.2, wallStart,
                                     [owner] { return tripWatchdog(owner); });

    m_audioEngine->flushBuffer();

    // Each start gets fresh stop sources. A coroutine holds a token of its own source, so
    // replacing the source later does not resume a stopped loop.
    m_audioPipeTask = std::make_shared<std::stop_source>();
    runAudioPipe(owner, m_audioEngine->stream(), m_audioPipeTask->get_token());
    m_transcriptTask = std::make_shared<std::stop_source>();
    runTranscript(owner, std::move(events), m_transcriptTask->get_token(), generation);
    // Both timers reach the capture through the coordinator pointer, so a tick after the
    // coordinator is destroyed does nothing.
    m_timerTask = m_owner.m_timers->every(MeetingCoordinator::durationTickInterval, [owner] {
        if (owner)
            owner->m_capture->tickDuration();
    });
    m_audioLevelTask = m_owner.m_timers->every(MeetingCoordinator::audioLevelInterval, [owner] {
        if (owner)
            owner->setAudioLevel(owner->m_capture->m_audioEngine->audioLevel());
    });
}

QCoro::Task<> MeetingCapture::runAudioPipe(QPointer<MeetingCoordinator> owner,
                                           std::shared_ptr<BoundedStream<QByteArray>> chunks, std::stop_token stop)
{
    for (;;) {
        // A null chunk means the stream has ended. While paused, chunks are still read and
        // discarded, so audio from the pause is never sent later.
        std::optional<QByteArray> chunk = co_await chunks->next();
        if (!chunk || !owner || stop.stop_requested())
            co_return;
        MeetingCapture &capture = *owner->m_capture;
        if (!capture.m_isPaused && capture.m_soniox->hasConnection())
            capture.m_soniox->sendAudio(*chunk);
    }
}

QCoro::Task<> MeetingCapture::runTranscript(QPointer<MeetingCoordinator> owner,
                                            std::shared_ptr<SonioxMeetingSocket::EventStream> events,
                                            std::stop_token stop, std::uint64_t meeting)
{
    for (;;) {
        std::optional<MeetingStreamEvent> event = co_await events->next();
        // Owner and stop are checked before the end of stream: a loop stopped on request returns
        // without calling onEventStreamEnded, so only an unrequested end reaches it.
        if (!owner || stop.stop_requested())
            co_return;
        if (!event)
            break;
        owner->handle(*event);
    }
    // The generation captured at start travels along, so the end of an old meeting's stream can be
    // told from the current one.
    owner->m_capture->onEventStreamEnded(*events, meeting);
}

void MeetingCapture::onEventStreamEnded(const SonioxMeetingSocket::EventStream &events, std::uint64_t meeting)
{
    // Without results the meeting would go on recording and billing with nothing transcribed:
    // a connection that ends by itself stops it like a connection error.
    const MeetingCoordinator::State state = m_owner.m_state;
    // For example, a loop started for generation 3 that ends after generation 4 began is ignored.
    if (meeting != m_owner.m_meetingGeneration
        || (state != MeetingCoordinator::State::active && state != MeetingCoordinator::State::paused))
        return;
    if (m_owner.m_stopInProgress || m_owner.m_stopRequested)
        return;
    // The stream's own reason when it has one, otherwise the generic connection-ended text.
    const QString message = events.endReason().value_or(connectionEndedKey);
    vlog(QStringLiteral("MeetingCoord: recognition connection ended (") + message +
         QStringLiteral(") — stopping meeting"));
    m_owner.failStream(message);
}

// Folds the running span into the total. For example, start at 0 s and pause at 90 s gives 90.
// Resume at 200 s, and at 230 s runningSeconds gives 120.
void MeetingCapture::pauseClock()
{
    m_accumulatedSeconds += elapsedSinceStart();
    m_sessionStart.reset();
    m_isPaused = true;
}

void MeetingCapture::resumeClock()
{
    m_sessionStart = m_monotonicNow();
    m_isPaused = false;
}

void MeetingCapture::tickDuration()
{
    MeetingDocument *meeting = m_owner.m_currentMeeting;
    if (!meeting)
        return;
    // Written to the document on every tick; reaching the maximum asks the coordinator to stop
    // with that reason.
    const double total = runningSeconds();
    meeting->setDurationSeconds(total);
    if (total >= MeetingCoordinator::maxDurationSeconds)
        m_owner.requestStop(MeetingCoordinator::StopReason::maxDurationReached());
}

QCoro::Task<> MeetingCapture::tripWatchdog(QPointer<MeetingCoordinator> owner)
{
    if (owner)
        owner->m_capture->handleWatchdogTrip();
    co_return;
}

// Only an active or paused meeting is stopped. m_stopRequested is set synchronously, so a stream
// end caused by this stop is ignored by onEventStreamEnded. The stop itself is queued to run from
// the event loop rather than inside the watchdog's call, and onQuotaExhausted runs only after the
// stop has finished and only if the coordinator still exists.
void MeetingCapture::handleWatchdogTrip()
{
    if (m_owner.m_state != MeetingCoordinator::State::active && m_owner.m_state != MeetingCoordinator::State::paused)
        return;
    vlog(QStringLiteral("QuotaWatchdog tripped — auto-stopping meeting session"));
    m_owner.m_stopRequested = true;
    QMetaObject::invokeMethod(
        &m_owner,
        [owner = QPointer<MeetingCoordinator>(&m_owner)] {
            [](QPointer<MeetingCoordinator> owner) -> QCoro::Task<> {
                if (!owner)
                    co_return;
                co_await owner->stop(MeetingCoordinator::StopReason::quotaExhausted());
                if (owner && owner->onQuotaExhausted)
                    owner->onQuotaExhausted();
            }(owner);
        },
        Qt::QueuedConnection);
}

void MeetingCapture::stopCapture(MeetingDocument *meeting)
{
    // While paused, pauseClock has already added the elapsed span, so adding it again would count
    // it twice.
    if (!m_isPaused)
        m_accumulatedSeconds += elapsedSinceStart();
    m_sessionStart.reset();

    if (meeting) {
        meeting->setDurationSeconds(m_accumulatedSeconds);
        meeting->setEndedAt(m_wallNow());
    }

    m_timerTask.reset();
    m_audioLevelTask.reset();
    m_owner.setAudioLevel(0);
    // Cancelled and cleared so that the watchdog cannot trip after capture has stopped.
    if (m_quotaWatchdog->task) {
        m_quotaWatchdog->task->cancel();
        m_quotaWatchdog->task.reset();
    }
    m_audioEngine->stop();
}

// Unlike shutDown, the stop sources are released after the request, and the pause flag is cleared
// for the next meeting.
void MeetingCapture::closeStreams()
{
    m_soniox->disconnect();
    if (m_audioPipeTask)
        m_audioPipeTask->request_stop();
    m_audioPipeTask.reset();
    if (m_transcriptTask)
        m_transcriptTask->request_stop();
    m_transcriptTask.reset();
    m_isPaused = false;
}

void MeetingCapture::reportUsageIfDue(const QString &userId)
{
    // Under one second nothing is reported. The report is marked polished when the service did not
    // translate.
    if (m_accumulatedSeconds >= 1.0 && m_owner.m_appState)
        reportUsage(&m_owner, userId, m_accumulatedSeconds, !m_owner.m_useSonioxTranslation);
}

// Failures are logged, not thrown, except that a server quotaExceeded counts as exhausted. The
// callback runs only if the coordinator survived the await.
QCoro::Task<> MeetingCapture::reportUsage(QPointer<MeetingCoordinator> owner, QString userId, double seconds,
                                          bool polished)
{
    UsageEndpoint::Request request;
    request.userId = std::move(userId);
    request.seconds = seconds;
    request.mode = QStringLiteral("meeting_translator");
    request.polished = polished;
    bool exhausted = false;
    try {
        const UsageEndpoint::Response response = co_await UsageEndpoint::send(std::move(request));
        exhausted = response.bucketExhausted.value_or(false);
    } catch (const APIError &error) {
        if (error.errorCase() == APIError::Case::quotaExceeded)
            exhausted = true;
        else
            vlog(QStringLiteral("usage report (meeting) failed: ") + describeError(std::current_exception()));
    } catch (...) {
        vlog(QStringLiteral("usage report (meeting) failed: ") + describeError(std::current_exception()));
    }
    if (exhausted && owner && owner->onQuotaExhausted)
        owner->onQuotaExhausted();
}
