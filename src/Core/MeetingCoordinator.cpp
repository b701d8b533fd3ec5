#include "Core/MeetingCoordinator.h"

#include "Utilities/AppNotifications.h"
#include "App/AppState.h"
#include "Utilities/DebugLog.h"
#include "Auth/AuthSession.h"
#include "Core/AudioEngine.h"
#include "Core/MeetingError.h"
#include "Core/MeetingStore.h"
#include "Models/LanguageDetection.h"
#include "Models/MeetingDocument.h"
#include "Models/MeetingSegment.h"
#include "Network/APIError.h"
#include "Utilities/LocalizedError.h"
#include "Network/MeetingHistoryEndpoint.h"
#include "Network/SessionEndpoint.h"
#include "Network/TranslateEndpoint.h"
#include "Network/UsageEndpoint.h"
#include "Platform/AudioInput.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Utilities/Graphemes.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

} // namespace

MeetingCoordinator::MeetingCoordinator(QObject *parent)
    : MeetingCoordinator(Environment{}, parent)
{
}

MeetingCoordinator::MeetingCoordinator(Environment environment, QObject *parent)
    : QObject(parent)
    , m_audioEngine(std::make_unique<AudioEngine>(environment.audioInput ? std::move(environment.audioInput)
                                                                         : makePlatformAudioInput()))
    , m_soniox(new SonioxMeetingSocket(this))
    , m_timers(environment.timers ? std::move(environment.timers) : TimerSource::qt())
    , m_monotonicNow(environment.monotonicNow ? std::move(environment.monotonicNow)
                                              : std::function<std::chrono::nanoseconds()>([] {
                                                    return std::chrono::steady_clock::now().time_since_epoch();
                                                }))
    , m_wallNow(environment.wallNow ? std::move(environment.wallNow)
                                    : std::function<QDateTime()>([] { return QDateTime::currentDateTimeUtc(); }))
{
    m_quotaWatchdog = new QuotaWatchdog(this, m_timers, m_wallNow, std::move(environment.quotaFetch));
}

MeetingCoordinator::~MeetingCoordinator()
{
    m_timerTask.reset();
    m_audioLevelTask.reset();
    m_idleFinalizeTasks.clear();
    m_errorClearTimers.clear();
    if (m_audioPipeTask)
        m_audioPipeTask->request_stop();
    if (m_transcriptTask)
        m_transcriptTask->request_stop();
    m_soniox->disconnect();
    m_audioEngine->stop();
}

void MeetingCoordinator::observeAuthLifecycle()
{
    // The coordinator is the observers' context: once it is gone they are dropped, so a
    // notification never reaches a released coordinator.
    auto reload = [self = QPointer<MeetingCoordinator>(this)](const QVariant &) {
        // Reloaded from the event loop, after whoever posted the notification has finished.
        QMetaObject::invokeMethod(
            self, [self] {
                if (self)
                    self->reloadHistoryForCurrentUser();
            },
            Qt::QueuedConnection);
    };
    NotificationCenter::defaultCenter().addObserver(talwenUserSignedOut, this, reload);
    NotificationCenter::defaultCenter().addObserver(talwenUserSignedIn, this, reload);
}

void MeetingCoordinator::bind(AppState *appState, AuthSession *authSession)
{
    m_appState = appState;
    m_authSession = authSession;
    reloadHistoryForCurrentUser();
}

QString MeetingCoordinator::currentUserId() const
{
    return m_appState ? m_appState->userKey() : AppState::anonymousUserId();
}

bool MeetingCoordinator::isSignedIn() const
{
    return m_authSession && m_authSession->isSignedIn();
}

void MeetingCoordinator::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void MeetingCoordinator::setCurrentMeeting(MeetingDocument *meeting)
{
    if (m_currentMeeting == meeting)
        return;
    MeetingDocument *previous = std::exchange(m_currentMeeting, meeting);
    if (meeting)
        meeting->setParent(this);
    Q_EMIT currentMeetingChanged();
    releaseIfUnreferenced(previous);
}

void MeetingCoordinator::setHistory(QList<MeetingDocument *> history)
{
    for (MeetingDocument *meeting : history)
        meeting->setParent(this);
    const QList<MeetingDocument *> previous = std::exchange(m_history, std::move(history));
    Q_EMIT historyChanged();
    for (MeetingDocument *meeting : previous)
        releaseIfUnreferenced(meeting);
}

void MeetingCoordinator::releaseIfUnreferenced(MeetingDocument *meeting)
{
    if (meeting && meeting != m_currentMeeting && !m_history.contains(meeting))
        meeting->deleteLater();
}

void MeetingCoordinator::setStopReason(const std::optional<StopReason> &reason)
{
    if (m_stopReason == reason)
        return;
    m_stopReason = reason;
    Q_EMIT stopReasonChanged();
}

void MeetingCoordinator::setInlineError(const std::optional<QString> &error)
{
    if (m_inlineError == error)
        return;
    m_inlineError = error;
    Q_EMIT inlineErrorChanged();
}

void MeetingCoordinator::reloadHistoryForCurrentUser()
{
    const QString userId = currentUserId();
    setHistory(MeetingStore::loadAll(userId));
    // A cloud list still on its way belongs to an earlier reload and must not replace this one.
    const std::uint64_t generation = ++m_reloadGeneration;
    if (isSignedIn())
        fetchCloudHistory(generation, userId, m_authSession);
}

QCoro::Task<> MeetingCoordinator::fetchCloudHistory(std::uint64_t generation, QString userId,
                                                    QPointer<AuthSession> session)
{
    QPointer<MeetingCoordinator> self(this);
    QList<MeetingHistoryEndpoint::ListItem> items;
    try {
        if (!session)
            co_return;
        items = co_await MeetingHistoryEndpoint::list(session.data(), 1, 50);
    } catch (...) {
        vlog(QStringLiteral("MeetingCoordinator: cloud history fetch failed (%1) — keeping local snapshot")
                 .arg(describeError(std::current_exception())));
        co_return;
    }
    if (!self)
        co_return;
    // The user signed out, another one signed in, or a newer reload began meanwhile.
    if (generation != m_reloadGeneration || !isSignedIn() || currentUserId() != userId)
        co_return;

    // A cloud meeting already in the history keeps its document, and with it its file and the
    // turns it has loaded; the others get new documents.
    QList<MeetingDocument *> documents;
    QSet<MeetingDocument *> reused;
    for (const MeetingHistoryEndpoint::ListItem &item : items) {
        MeetingDocument *existing = nullptr;
        for (MeetingDocument *candidate : std::as_const(m_history)) {
            if (candidate->serverId() == item.id && !reused.contains(candidate)) {
                existing = candidate;
                break;
            }
        }
        if (existing) {
            MeetingHistoryEndpoint::applyListItem(*existing, item);
            reused.insert(existing);
            documents.append(existing);
        } else {
            documents.append(MeetingHistoryEndpoint::documentFromList(item));
        }
    }
    setHistory(documents);
    for (MeetingDocument *meeting : documents)
        MeetingStore::save(*meeting, userId);
}

void MeetingCoordinator::openForReview(MeetingDocument *meeting)
{
    if (m_state != State::idle || !meeting)
        return;
    setCurrentMeeting(meeting);
    setStopReason(std::nullopt);
    setState(State::ended);
    ensureSegmentsLoaded(meeting);
}

void MeetingCoordinator::dismissReview()
{
    if (m_state != State::ended)
        return;
    setCurrentMeeting(nullptr);
    setStopReason(std::nullopt);
    setState(State::idle);
}

void MeetingCoordinator::ensureSegmentsLoaded(MeetingDocument *meeting)
{
    if (!meeting || !meeting->segments().isEmpty() || !meeting->serverId() || !isSignedIn())
        return;
    // Opening the meeting again while its detail is on the way does not ask twice.
    if (m_segmentsLoading.contains(meeting->id()))
        return;
    m_segmentsLoading.insert(meeting->id());
    loadSegments(meeting, m_authSession, *meeting->serverId(), currentUserId());
}

QCoro::Task<> MeetingCoordinator::loadSegments(QPointer<MeetingDocument> meeting, QPointer<AuthSession> session,
                                               QString serverId, QString userId)
{
    QPointer<MeetingCoordinator> self(this);
    const QUuid key = meeting ? meeting->id() : QUuid();
    std::optional<MeetingHistoryEndpoint::DetailResponse> detail;
    try {
        if (session)
            detail = co_await MeetingHistoryEndpoint::detail(session.data(), serverId);
    } catch (...) {
    }
    if (self)
        m_segmentsLoading.remove(key);
    if (!detail) {
        if (self) {
            setInlineError(L("meeting.error.fetch_detail"));
            scheduleErrorAutoClear();
        }
        co_return;
    }
    if (!meeting)
        co_return;
    MeetingHistoryEndpoint::hydrate(*meeting, *detail);
    MeetingStore::save(*meeting, userId);
}

void MeetingCoordinator::uploadToCloudIfPossible(MeetingDocument *meeting, const QString &userId)
{
    if (!meeting || !isSignedIn())
        return;
    upload(meeting, m_authSession, userId);
}

QCoro::Task<> MeetingCoordinator::upload(QPointer<MeetingDocument> meeting, QPointer<AuthSession> session,
                                         QString userId)
{
    if (!meeting || !session)
        co_return;
    const MeetingHistoryEndpoint::UploadBody body = MeetingHistoryEndpoint::makeUploadBody(meeting->toSnapshot());
    MeetingHistoryEndpoint::UploadResponse response;
    try {
        response = co_await MeetingHistoryEndpoint::upload(session.data(), body);
    } catch (...) {
        vlog(QStringLiteral("MeetingCoordinator: cloud upload failed (%1) — meeting stays local-only")
                 .arg(describeError(std::current_exception())));
        co_return;
    }
    if (!meeting || meeting->serverId() == response.id)
        co_return;
    meeting->setServerId(response.id);
    MeetingStore::save(*meeting, userId);
}

void MeetingCoordinator::scheduleErrorAutoClear()
{
    // Each banner gets its own timer; whichever fires clears what is showing by then.
    auto timer = std::make_shared<TimerSource::HandlePtr>();
    m_errorClearTimers.push_back(timer);
    *timer = m_timers->after(m_errorAutoClearDelay,
                             [self = QPointer<MeetingCoordinator>(this), weak = std::weak_ptr(timer)] {
                                 if (!self)
                                     return;
                                 if (self->m_inlineError)
                                     self->setInlineError(std::nullopt);
                                 const auto fired = weak.lock();
                                 self->m_errorClearTimers.remove(fired);
                             });
}

// MARK: - Live meeting

void MeetingCoordinator::setAudioLevel(float level)
{
    if (m_audioLevel == level)
        return;
    m_audioLevel = level;
    Q_EMIT audioLevelChanged();
}

double MeetingCoordinator::runningSeconds() const
{
    double total = m_accumulatedSeconds;
    if (m_sessionStart)
        total += std::chrono::duration<double>(m_monotonicNow() - *m_sessionStart).count();
    return total;
}

QCoro::Task<> MeetingCoordinator::start(QString targetLanguage)
{
    // A second start while the first still waits for its key would reset the meeting it begins.
    if (m_state == State::active || m_state == State::paused || m_startInProgress)
        co_return;
    if (!m_appState)
        throw MeetingError::notReady();
    refuseWhenMeetingQuotaIsSpent();

    const QString userId = m_appState->userKey();
    SessionEndpoint::Request request;
    request.userId = userId;
    request.plan = UserPlans::rawValue(m_appState->userPlan());
    request.mode = QStringLiteral("direct");
    request.email = m_appState->userEmail();
    request.name = m_appState->userName();

    QPointer<MeetingCoordinator> self(this);
    m_startInProgress = true;
    QString key;
    std::exception_ptr failure;
    try {
        SessionEndpoint::Response response = co_await SessionEndpoint::send(std::move(request));
        key = std::move(response.key);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_startInProgress = false;
    if (failure)
        throwForKeyFailure(failure);
    if (!m_appState)
        throw MeetingError::notReady();

    const QDateTime wallStart = m_wallNow();
    const std::uint64_t generation = beginMeeting(targetLanguage);
    startStreams(key, targetLanguage, userId, wallStart, generation);
}

void MeetingCoordinator::refuseWhenMeetingQuotaIsSpent()
{
    const std::optional<UserQuota> quota = m_appState->userQuota();
    if (!quota || !quota->quotaBalance || !quota->quotaBalance->meeting || quota->quotaBalance->meeting->limitSeconds < 0)
        return;
    const UserQuota::QuotaBalance::Bucket &bucket = *quota->quotaBalance->meeting;
    const std::int64_t allowed = bucket.limitSeconds + quota->bonusMeetingSeconds.value_or(0);
    if (bucket.usedSeconds < allowed)
        return;
    if (onQuotaExhausted)
        onQuotaExhausted();
    throw MeetingError::quotaExhausted();
}

void MeetingCoordinator::throwForKeyFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const APIError &error) {
        switch (error.errorCase()) {
        case APIError::Case::quotaExceeded:
            if (onQuotaExhausted)
                onQuotaExhausted();
            throw MeetingError::quotaExhausted();
        case APIError::Case::loginRequired:
        case APIError::Case::anonymousNotAllowed:
            throw MeetingError::loginRequired();
        default:
            throw;
        }
    }
}

std::uint64_t MeetingCoordinator::beginMeeting(const QString &targetLanguage)
{
    setCurrentMeeting(new MeetingDocument(targetLanguage));
    setStopReason(std::nullopt);
    setInlineError(std::nullopt);
    m_accumulatedSeconds = 0;
    m_sessionStart = m_monotonicNow();
    m_openSegmentBySpeaker.clear();
    m_idleFinalizeTasks.clear();
    m_isPaused = false;
    m_stopInProgress = false;
    m_stopRequested = false;
    const std::uint64_t generation = ++m_meetingGeneration;

    m_audioEngine->setNoiseCancellationEnabled(m_appState->noiseCancellation());
    try {
        m_audioEngine->start();
    } catch (const AudioEngineError &error) {
        setCurrentMeeting(nullptr);
        throw MeetingError::audioFailed(error.localizedDescription());
    } catch (const AudioInputError &error) {
        setCurrentMeeting(nullptr);
        throw MeetingError::audioFailed(error.description());
    }
    return generation;
}

void MeetingCoordinator::startStreams(const QString &key, const QString &targetLanguage, const QString &userId,
                                      const QDateTime &wallStart, std::uint64_t generation)
{
    QPointer<MeetingCoordinator> self(this);
    m_useSonioxTranslation =
        m_appState->defaults().boolValue(QString::fromLatin1(useSonioxTranslationKey)).value_or(false);

    std::shared_ptr<SonioxMeetingSocket::EventStream> events =
        m_soniox->connect(key, languageHints(targetLanguage),
                          m_useSonioxTranslation ? std::optional<QString>(targetLanguage) : std::nullopt);

    setState(State::active);

    m_quotaWatchdog->startMonitoring(userId, QuotaBucket::meeting, m_useSonioxTranslation ? 1.0 : 1.2, wallStart,
                                     [self] { return tripWatchdog(self); });

    m_audioEngine->flushBuffer();

    m_audioPipeTask = std::make_shared<std::stop_source>();
    runAudioPipe(m_audioEngine->stream(), m_audioPipeTask->get_token());
    m_transcriptTask = std::make_shared<std::stop_source>();
    runTranscript(std::move(events), m_transcriptTask->get_token(), generation);
    m_timerTask = m_timers->every(durationTickInterval, [self] {
        if (self)
            self->tickDuration();
    });
    m_audioLevelTask = m_timers->every(audioLevelInterval, [self] {
        if (self)
            self->setAudioLevel(self->m_audioEngine->audioLevel());
    });
}

QCoro::Task<> MeetingCoordinator::runAudioPipe(std::shared_ptr<BoundedStream<QByteArray>> chunks, std::stop_token stop)
{
    QPointer<MeetingCoordinator> self(this);
    for (;;) {
        std::optional<QByteArray> chunk = co_await chunks->next();
        if (!chunk || !self || stop.stop_requested())
            co_return;
        if (!m_isPaused && m_soniox->hasConnection())
            m_soniox->sendAudio(*chunk);
    }
}

QCoro::Task<> MeetingCoordinator::runTranscript(std::shared_ptr<SonioxMeetingSocket::EventStream> events,
                                                std::stop_token stop, std::uint64_t meeting)
{
    QPointer<MeetingCoordinator> self(this);
    for (;;) {
        std::optional<MeetingStreamEvent> event = co_await events->next();
        if (!self || stop.stop_requested())
            co_return;
        if (!event)
            break;
        handle(*event);
    }
    onEventStreamEnded(*events, meeting);
}

void MeetingCoordinator::onEventStreamEnded(const SonioxMeetingSocket::EventStream &events, std::uint64_t meeting)
{
    // Without results the meeting would go on recording and billing with nothing transcribed:
    // a connection that ends by itself stops it like a connection error.
    if (meeting != m_meetingGeneration || (m_state != State::active && m_state != State::paused))
        return;
    if (m_stopInProgress || m_stopRequested)
        return;
    const QString message = events.endReason().value_or(QStringLiteral("the recognition connection ended"));
    vlog(QStringLiteral("MeetingCoord: recognition connection ended (") + message +
         QStringLiteral(") — stopping meeting"));
    setInlineError(fillFormat(L("meeting.error.network.format"), {message}));
    scheduleErrorAutoClear();
    requestStop(StopReason::streamFailure(message));
}

void MeetingCoordinator::pause()
{
    if (m_state != State::active)
        return;
    if (m_sessionStart)
        m_accumulatedSeconds += std::chrono::duration<double>(m_monotonicNow() - *m_sessionStart).count();
    m_sessionStart.reset();
    m_isPaused = true;
    setState(State::paused);
}

void MeetingCoordinator::resume()
{
    if (m_state != State::paused)
        return;
    m_sessionStart = m_monotonicNow();
    m_isPaused = false;
    setState(State::active);
}

void MeetingCoordinator::requestStop(StopReason reason)
{
    m_stopRequested = true;
    QMetaObject::invokeMethod(
        this, [this, reason] { stop(reason); }, Qt::QueuedConnection);
}

void MeetingCoordinator::tickDuration()
{
    if (!m_currentMeeting)
        return;
    const double total = runningSeconds();
    m_currentMeeting->setDurationSeconds(total);
    if (total >= maxDurationSeconds)
        requestStop(StopReason::maxDurationReached());
}

QCoro::Task<> MeetingCoordinator::tripWatchdog(QPointer<MeetingCoordinator> self)
{
    if (self)
        self->handleWatchdogTrip();
    co_return;
}

void MeetingCoordinator::handleWatchdogTrip()
{
    if (m_state != State::active && m_state != State::paused)
        return;
    vlog(QStringLiteral("QuotaWatchdog tripped — auto-stopping meeting session"));
    m_stopRequested = true;
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<MeetingCoordinator>(this)] {
            [](QPointer<MeetingCoordinator> self) -> QCoro::Task<> {
                if (!self)
                    co_return;
                co_await self->stop(StopReason::quotaExhausted());
                if (self && self->onQuotaExhausted)
                    self->onQuotaExhausted();
            }(self);
        },
        Qt::QueuedConnection);
}

void MeetingCoordinator::stopCapture()
{
    if (m_sessionStart && !m_isPaused)
        m_accumulatedSeconds += std::chrono::duration<double>(m_monotonicNow() - *m_sessionStart).count();
    m_sessionStart.reset();

    if (m_currentMeeting) {
        m_currentMeeting->setDurationSeconds(m_accumulatedSeconds);
        m_currentMeeting->setEndedAt(m_wallNow());
    }

    m_timerTask.reset();
    m_audioLevelTask.reset();
    setAudioLevel(0);
    if (m_quotaWatchdog->task) {
        m_quotaWatchdog->task->cancel();
        m_quotaWatchdog->task.reset();
    }
    m_audioEngine->stop();
}

QCoro::Task<> MeetingCoordinator::stop(StopReason reason)
{
    if ((m_state != State::active && m_state != State::paused) || m_stopInProgress)
        co_return;
    m_stopInProgress = true;
    QPointer<MeetingCoordinator> self(this);

    stopCapture();

    // The transcript task goes on applying what arrives meanwhile.
    co_await m_soniox->finalizeAndWait();
    if (!self)
        co_return;

    m_soniox->disconnect();
    if (m_audioPipeTask)
        m_audioPipeTask->request_stop();
    m_audioPipeTask.reset();
    if (m_transcriptTask)
        m_transcriptTask->request_stop();
    m_transcriptTask.reset();
    m_idleFinalizeTasks.clear();

    const QList<QPointer<MeetingSegment>> open = m_openSegmentBySpeaker.values();
    m_openSegmentBySpeaker.clear();
    for (const QPointer<MeetingSegment> &segment : open)
        if (segment)
            closeSegment(segment);

    m_isPaused = false;

    const QString userId = currentUserId();
    if (MeetingDocument *meeting = m_currentMeeting) {
        QList<MeetingDocument *> history = m_history;
        history.prepend(meeting);
        setHistory(history);
        MeetingStore::save(*meeting, userId);
        uploadToCloudIfPossible(meeting, userId);
    }

    setStopReason(reason);
    m_stopInProgress = false;
    setState(State::ended);

    if (m_accumulatedSeconds >= 1.0 && m_appState)
        reportUsage(self, userId, m_accumulatedSeconds, !m_useSonioxTranslation);
}

QCoro::Task<> MeetingCoordinator::reportUsage(QPointer<MeetingCoordinator> self, QString userId, double seconds,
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
    if (exhausted && self && self->onQuotaExhausted)
        self->onQuotaExhausted();
}

// MARK: - Transcript assembly

MeetingSegment *MeetingCoordinator::openSegment(const QString &speakerId) const
{
    return m_openSegmentBySpeaker.value(speakerId).data();
}

void MeetingCoordinator::handle(const MeetingStreamEvent &event)
{
    MeetingDocument *meeting = m_currentMeeting;
    if (!meeting)
        return;
    switch (event.kind) {
    case MeetingStreamEvent::Kind::partial: {
        MeetingSegment *segment = openOrCreateSegment(event.speakerId, event.language, 0, 0, meeting);
        segment->setLivePartial(event.text);
        segment->setIsFinal(false);
        break;
    }
    case MeetingStreamEvent::Kind::partialCleared:
        if (MeetingSegment *segment = openSegment(event.speakerId))
            segment->setLivePartial(QString());
        break;
    case MeetingStreamEvent::Kind::endpoint:
        if (MeetingSegment *segment = openSegment(event.speakerId)) {
            segment->setLivePartial(QString());
            streamTranslateTail(segment);
        }
        scheduleIdleFinalize(event.speakerId);
        break;
    case MeetingStreamEvent::Kind::translatedChunk:
        if (MeetingSegment *segment = openSegment(event.speakerId)) {
            const QString text = Graphemes::trimHorizontal(event.text);
            if (!text.isEmpty()) {
                const QString old = segment->translatedText().value_or(QString());
                segment->setTranslatedText(old.isEmpty() ? text : old + QLatin1Char(' ') + text);
                segment->setTranslatedPrefixLength(Graphemes::count(segment->originalText()));
            }
        }
        break;
    case MeetingStreamEvent::Kind::error:
        setInlineError(fillFormat(L("meeting.error.network.format"), {event.text}));
        scheduleErrorAutoClear();
        requestStop(StopReason::streamFailure(event.text));
        break;
    case MeetingStreamEvent::Kind::finalChunk:
        handleFinalChunk(event);
        break;
    }
}

void MeetingCoordinator::handleFinalChunk(const MeetingStreamEvent &event)
{
    MeetingDocument *meeting = m_currentMeeting;
    const QString &id = event.speakerId;
    MeetingSegment *segment = openOrCreateSegment(id, event.language, event.startMs, event.endMs, meeting);
    segment->setOriginalText(segment->originalText() + event.text);
    segment->setEndMs(std::max<std::int64_t>(segment->endMs(), event.endMs));
    segment->setLivePartial(QString());

    // The script decides over the service's language whenever it gives an answer.
    if (const std::optional<QString> guess = detectLanguageFromCharacters(segment->originalText()))
        segment->setDetectedLanguage(*guess);
    else if (event.language)
        segment->setDetectedLanguage(*event.language);

    const QString language = segment->detectedLanguage();
    const QString src = language.toLower();
    const QString tgt = meeting->targetLanguage().toLower();
    if ((src.startsWith(tgt) || tgt.startsWith(src)) && !language.isEmpty() && language != QLatin1String("auto") &&
        !segment->translatedText()) {
        segment->setTranslatedText(QString());
        segment->setTranslatedPrefixLength(Graphemes::count(segment->originalText()));
    }

    // Final text of one speaker ends the turns of all the others.
    const auto open = m_openSegmentBySpeaker;
    for (auto it = open.cbegin(); it != open.cend(); ++it) {
        MeetingSegment *other = it.value();
        if (it.key() == id || !other || other->isFinal())
            continue;
        vlog(QStringLiteral("MeetingCoord: speaker change → finalize ") + it.key() + QStringLiteral(" (current=") +
             id + QLatin1Char(')'));
        m_idleFinalizeTasks.erase(it.key());
        m_openSegmentBySpeaker.remove(it.key());
        closeSegment(other);
    }

    scheduleIdleFinalize(id);
}

MeetingSegment *MeetingCoordinator::openOrCreateSegment(const QString &speakerId,
                                                        const std::optional<QString> &language, std::int64_t startMs,
                                                        std::int64_t endMs, MeetingDocument *meeting)
{
    if (MeetingSegment *existing = openSegment(speakerId))
        return existing;
    meeting->participant(speakerId);
    const QString segmentLanguage = language.value_or(QStringLiteral("auto"));
    if (!meeting->primaryLanguage() && language && *language != QLatin1String("auto"))
        meeting->setPrimaryLanguage(*language);
    auto *segment = new MeetingSegment(speakerId, segmentLanguage, QString(), startMs, endMs, false);
    meeting->appendSegment(segment);
    m_openSegmentBySpeaker.insert(speakerId, segment);
    return segment;
}

void MeetingCoordinator::scheduleIdleFinalize(const QString &speakerId)
{
    // Replacing the handle cancels the pending timer.
    m_idleFinalizeTasks[speakerId] =
        m_timers->after(idleFinalizeDelay, [self = QPointer<MeetingCoordinator>(this), speakerId] {
            if (self)
                self->finalizeIdleSegment(speakerId);
        });
}

void MeetingCoordinator::finalizeIdleSegment(const QString &speakerId)
{
    // The timer's own handle goes here, while its callback runs: the timer source allows that.
    m_idleFinalizeTasks.erase(speakerId);
    const QPointer<MeetingSegment> segment = m_openSegmentBySpeaker.take(speakerId);
    if (!segment)
        return;
    vlog(QStringLiteral("MeetingCoord: idle finalize ") + speakerId + QStringLiteral(" (12s silence)"));
    closeSegment(segment);
}

void MeetingCoordinator::closeSegment(MeetingSegment *segment)
{
    segment->setLivePartial(QString());
    segment->setIsFinal(true);
    if (!segment->originalText().isEmpty())
        streamTranslateTail(segment);
    else
        removeGhostSegment(segment);
}

void MeetingCoordinator::removeGhostSegment(MeetingSegment *segment)
{
    if (const MeetingSegment::TaskHandle task = segment->translateTask()) {
        task->request_stop();
        segment->setTranslateTask(nullptr);
    }
    if (!m_currentMeeting)
        return;
    QList<MeetingSegment *> segments = m_currentMeeting->segments();
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (segments.at(i)->id() == segment->id()) {
            const QString speakerId = segment->speakerId();
            segments.removeAt(i);
            m_currentMeeting->setSegments(segments);
            vlog(QStringLiteral("MeetingCoord: dropped empty ghost segment for speaker ") + speakerId);
            return;
        }
    }
}

// MARK: - Tail translation

QStringList MeetingCoordinator::languageHints(const QString &target)
{
    const QStringList candidates{QStringLiteral("zh"), QStringLiteral("en"), QStringLiteral("id"),
                                 QStringLiteral("th"), QStringLiteral("vi"), target};
    QStringList hints;
    for (const QString &candidate : candidates) {
        const QString code = candidate.toLower();
        if (!code.isEmpty() && !hints.contains(code))
            hints << code;
    }
    return hints;
}

QString MeetingCoordinator::takeTranslatableChunk(const QString &text, int maxChars)
{
    static const QString sentenceMarks = QStringLiteral("。！？．.!?\n；;");
    if (Graphemes::count(text) <= maxChars)
        return text;
    const QString window = text.left(Graphemes::offsetAfter(text, maxChars));

    std::vector<qsizetype> bounds{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary())
        bounds.push_back(at);

    QString chunk = window;
    bool cut = false;
    for (std::size_t k = bounds.size() - 1; k > 0 && !cut; --k) {
        if (sentenceMarks.contains(window.at(bounds[k - 1]))) {
            chunk = window.left(bounds[k]);
            cut = true;
        }
    }
    for (std::size_t k = bounds.size() - 1; k > 0 && !cut; --k) {
        if (window.at(bounds[k - 1]).isSpace()) {
            chunk = window.left(bounds[k - 1]); // the white space leads the next chunk
            cut = true;
        }
    }
    // A cut before the only white space would send nothing and ask for the same tail again.
    if (chunk.trimmed().isEmpty())
        return window;
    return chunk;
}

void MeetingCoordinator::streamTranslateTail(MeetingSegment *segment)
{
    if (m_useSonioxTranslation)
        return;
    if (!segment || segment->originalText().isEmpty())
        return;
    // The segment's own meeting: a turn closed at stop goes on being translated into the language
    // of its meeting, whatever is on screen by then.
    auto *meeting = qobject_cast<MeetingDocument *>(segment->parent());
    if (!meeting)
        return;
    const QString target = meeting->targetLanguage();
    const QString tgt = target.toLower();
    const QString src = segment->detectedLanguage().toLower();
    const QString original = segment->originalText();

    if (src.startsWith(tgt) || tgt.startsWith(src)) {
        segment->setTranslatedText(QString());
        segment->setTranslatedPrefixLength(Graphemes::count(original));
        return;
    }

    const QString tail = Graphemes::dropPrefix(original, segment->translatedPrefixLength());
    if (Graphemes::isHorizontalSpaceOnly(tail))
        return;
    const QString chunk =
        Graphemes::count(tail) <= translationChunkLimit ? tail : takeTranslatableChunk(tail, translationChunkLimit);

    if (segment->translateTask()) {
        segment->setNeedsRetranslate(true);
        return;
    }

    const QString userId = currentUserId();
    if (segment->translationFailed())
        segment->setTranslationFailed(false);
    const std::int64_t end = segment->translatedPrefixLength() + Graphemes::count(chunk);
    auto handle = std::make_shared<std::stop_source>();
    segment->setTranslateTask(handle);
    translateChunk(segment, meeting, handle, chunk, target, userId, end);
}

QCoro::Task<> MeetingCoordinator::translateChunk(QPointer<MeetingSegment> segment, QPointer<MeetingDocument> meeting,
                                                 MeetingSegment::TaskHandle handle, QString chunk, QString target,
                                                 QString userId, std::int64_t end)
{
    QPointer<MeetingCoordinator> self(this);
    if (!segment)
        co_return;
    TranslateEndpoint::Request request;
    request.text = std::move(chunk);
    request.targetLang = std::move(target);
    request.userId = userId;
    std::optional<TranslateEndpoint::Response> answer;
    try {
        answer = co_await TranslateEndpoint::send(std::move(request));
    } catch (...) {
    }
    // Gone with its meeting, or dropped as a ghost meanwhile.
    if (!segment || handle->stop_requested())
        co_return;

    if (!answer) {
        segment->setTranslateTask(nullptr);
        if (!segment->translatedText())
            segment->setTranslationFailed(true);
        if (self) {
            self->setInlineError(L("meeting.error.translation_unavailable"));
            self->scheduleErrorAutoClear();
        }
        co_return;
    }

    const QString text = Graphemes::trimHorizontal(answer->text);
    const std::optional<QString> old = segment->translatedText();
    if (!text.isEmpty()) {
        const QString before = old.value_or(QString());
        segment->setTranslatedText(before.isEmpty() ? text : before + QLatin1Char(' ') + text);
    } else if (!old) {
        segment->setTranslatedText(QString());
    }
    segment->setTranslatedPrefixLength(end);
    segment->setTranslateTask(nullptr);

    // The meeting has ended and its file was written at stop: the late translation goes into it.
    // A meeting whose stop still waits for the service has its end time but is not stored yet;
    // its stop writes the file, answers included.
    const bool stopping = self && self->m_stopInProgress && self->m_currentMeeting == meeting.data();
    if (meeting && meeting->endedAt() && !stopping && meeting->segments().contains(segment.data()))
        MeetingStore::save(*meeting, userId);

    if (segment->needsRetranslate() || segment->translatedPrefixLength() < Graphemes::count(segment->originalText())) {
        segment->setNeedsRetranslate(false);
        if (self)
            self->streamTranslateTail(segment);
    }
}
