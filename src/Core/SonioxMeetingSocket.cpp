/*
 * Runs one meeting's recognition connection and turns its result messages into per-speaker events.
 * connect() resets the parse state, makes a fresh bounded event stream and starts an attempt
 * through doConnect(). The attempt's handlers call onConnected, onMessage, onAttemptFailed and
 * onConnectionEnded, and each of these stops early for an attempt that forgetConnection() has
 * marked forgotten. Audio and a finalize request given before the socket opens wait in
 * m_pendingAudio and m_finalizePending, and go out right after the configuration. parseMessage()
 * splits each message into runs of one speaker; emitRun() picks the speaker through
 * resolveSpeakerId() and yields final, partial, translated and endpoint events, dropping finals
 * already delivered.
 */
#include "Core/SonioxMeetingSocket.h"

#include "Utilities/DebugLog.h"
#include "Core/RecognitionConnection.h"
#include "Models/SonioxResponse.h"
#include "Utilities/BuildSettings.h"
#include "Utilities/CancellableSleep.h"
#include "Utilities/Graphemes.h"


#include <algorithm>
#include <limits>

// Each attempt keeps the stream that was current when it started, so a late callback can check it
// against m_continuation and finish only its own stream.
struct SonioxMeetingSocket::Attempt : RecognitionAttempt {
    std::shared_ptr<EventStream> stream;
};

namespace {

// The same text goes out either at once from finalizeAndWait() or later from onConnected() when
// the request had to wait.
const QString finalizeMessage = QStringLiteral("{\"type\":\"finalize\"}");

// Expects already trimmed text; anything wrapped in angle brackets is a service marker, not
// speech, and is left out of every text.
bool isMarker(const QString &trimmed)
{
    return trimmed.startsWith(QLatin1Char('<')) && trimmed.endsWith(QLatin1Char('>'));
}

// Only these three markers end a phrase and lead to an endpoint event; emitRun() skips any other
// marker without effect.
bool isEndMarker(const QString &trimmed)
{
    return trimmed == QLatin1String("<end>") || trimmed == QLatin1String("<endpoint>") ||
           trimmed == QLatin1String("<fin>");
}

// A token without a translation status counts as source text.
bool isTranslationToken(const SonioxToken &token)
{
    return token.translationStatus && *token.translationStatus == QLatin1String("translation");
}

// Only these tokens count as evidence when resolveSpeakerId() weighs a speaker change.
bool isFinalSource(const SonioxToken &token) { return token.isFinal && !isTranslationToken(token); }

// Logs carry only the first 40 graphemes, in quotes, not the whole text.
QString quotedHead(const QString &text)
{
    return QLatin1Char('"') + Graphemes::prefix(text, 40) + QLatin1Char('"');
}

} // namespace

// The retry callback reruns doConnect() with the failed attempt's configuration and its remaining
// retry count.
SonioxMeetingSocket::SonioxMeetingSocket(QObject *parent)
    : QObject(parent)
    , m_url(BuildSettings::sttUrl())
    , m_lastMessageTime(nowMs())
    , m_retry([this](const SonioxConfig &config, int retryLeft) { doConnect(config, retryLeft); })
{
}

SonioxMeetingSocket::~SonioxMeetingSocket() { disconnect(); }

qint64 SonioxMeetingSocket::nowMs()
{
    // A steady clock keeps the idle and deadline checks of finalizeAndWait() unaffected by changes
    // to the wall clock.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::shared_ptr<SonioxMeetingSocket::EventStream>
SonioxMeetingSocket::connect(QString apiKey, QStringList languageHints, std::optional<QString> translateTarget)
{
    // Forgets the old attempt first, so its late callbacks are ignored, then ends its stream with
    // finish(), which leaves no end reason.
    forgetConnection();
    if (m_continuation)
        m_continuation->finish();
    m_continuation = std::make_shared<EventStream>(eventCapacity, this);

    // This state belongs to one connection: a carried-over m_lastFinalEndMs would make the new
    // connection drop every final ending at or before the old value as a repeat.
    m_lastFinalEndMs = 0;
    m_lastPartialSpeaker.reset();
    m_lastEmittedFinalSpeaker.reset();
    m_lastEmittedFinalEndMs = 0;
    m_lastEmittedFinalLanguage.reset();
    m_lastMessageTime = nowMs();
    m_isTranslateMode = translateTarget.has_value();

    // Taken only for the log line, and before translateTarget is moved into the configuration.
    const QString target = translateTarget.value_or(QStringLiteral("<none>"));
    SonioxConfig config = SonioxConfig::make(std::move(apiKey), std::move(languageHints), std::move(translateTarget));
    config.enableSpeakerDiarization = true;
    config.maxNumSpeakers = maxSpeakers;

    vlog(QStringLiteral("MeetingWS connect: translateTarget=") + target +
         QStringLiteral(" diarization=on max_speakers=6"));
    // The stream is returned before the connection is up; events arrive on it later.
    doConnect(config, 1);
    return m_continuation;
}

void SonioxMeetingSocket::doConnect(const SonioxConfig &config, int retryLeft)
{
    // A new attempt object per try; the handlers capture this one, so callbacks of a replaced
    // attempt still read their own flags.
    auto attempt = std::make_shared<Attempt>();
    attempt->stream = m_continuation;
    attempt->config = config;
    attempt->retryLeft = retryLeft;
    m_attempt = attempt;

    // The audio and finalize request given before the connection is up wait for it too.
    RecognitionSocketHandlers handlers;
    // All four handlers capture this attempt, not m_attempt, so each callback acts on the attempt
    // that raised it.
    handlers.connected = [this, attempt] { onConnected(attempt); };
    handlers.message = [this, attempt](const std::optional<QByteArray> &utf8) { onMessage(attempt, utf8); };
    handlers.failedToOpen = [this, attempt] { onAttemptFailed(attempt); };
    handlers.ended = [this, attempt] { onConnectionEnded(attempt); };
    m_task = openRecognitionSocket(this, m_url, QStringLiteral("MeetingWS"), attempt, std::move(handlers));
}

void SonioxMeetingSocket::onConnected(const std::shared_ptr<Attempt> &attempt)
{
    if (attempt->forgotten || !attempt->socket)
        return;
    attempt->opened = true;
    QWebSocket *socket = attempt->socket;
    vlog(QStringLiteral("MeetingWS config sent (diarization=on)"));
    socket->sendTextMessage(QString::fromUtf8(attempt->config.encode()));
    // Then the audio captured while the connection was being opened, in capture order.
    while (!m_pendingAudio.empty()) {
        socket->sendBinaryMessage(m_pendingAudio.front());
        m_pendingAudio.pop_front();
    }
    // std::exchange reads and clears the flag at once, so the finalize goes out a single time,
    // behind all the queued audio.
    if (std::exchange(m_finalizePending, false))
        socket->sendTextMessage(finalizeMessage);
}

void SonioxMeetingSocket::onAttemptFailed(const std::shared_ptr<Attempt> &attempt)
{
    // Acts at most once per attempt, and only for an attempt that never opened and was not
    // forgotten.
    if (attempt->failed || attempt->opened || attempt->forgotten)
        return;
    attempt->failed = true;
    // Marking it ended makes a later ended callback for the same attempt do nothing, so the stream
    // is not finished a second time with another reason.
    attempt->ended = true;
    const QString description = describeConnectionSetupFailure(attempt->error, attempt->upgradeRequested);
    vlog(QStringLiteral("MeetingWS config error: ") + description);

    // A turned-down upgrade (the platform's "bad server response") gets one more try after 1 s;
    // the stream and the waiting audio stay for it.
    if (m_retry.scheduleFor(*attempt, m_timing.retryDelay))
        return;
    // With no retry coming, the queued audio and the waiting finalize have no connection left to
    // go to.
    m_pendingAudio.clear();
    m_finalizePending = false;
    // The user reads the reason in their own language: it travels as its table key.
    const QString reason = connectionSetupFailureKey(attempt->error, attempt->upgradeRequested);
    // The error event goes out only if this attempt still feeds the current stream; the stream is
    // finished with the reason either way.
    if (attempt->stream && attempt->stream == m_continuation)
        yield(MeetingStreamEvent::error(reason));
    if (attempt->stream)
        attempt->stream->finishBecause(reason);
}

void SonioxMeetingSocket::onConnectionEnded(const std::shared_ptr<Attempt> &attempt)
{
    if (attempt->ended)
        return;
    attempt->ended = true;
    if (attempt->forgotten || !attempt->stream)
        return;
    // The log keeps the close code; the user's text (a table key) does not.
    QString reason;
    QString description;
    const QWebSocket *socket = attempt->socket;
    // Close codes 1000 and 1001 count as an ordinary close; for example 1011 gives
    // serviceClosedWithErrorKey and the log line "code 1011". A remote-host-closed socket error
    // falls through to the plain serviceClosedKey.
    if (socket && socket->closeCode() != QWebSocketProtocol::CloseCodeNormal &&
        socket->closeCode() != QWebSocketProtocol::CloseCodeGoingAway) {
        reason = serviceClosedWithErrorKey;
        description = QStringLiteral("the service closed the connection (code %1)").arg(int(socket->closeCode()));
    } else if (attempt->error && *attempt->error != QAbstractSocket::RemoteHostClosedError) {
        reason = socketErrorKey(*attempt->error);
        description = describeSocketError(*attempt->error);
    } else {
        reason = serviceClosedKey;
        description = QStringLiteral("the service closed the connection");
    }
    vlog(QStringLiteral("MeetingWS connection ended: ") + description);
    attempt->stream->finishBecause(reason);
}

void SonioxMeetingSocket::onMessage(const std::shared_ptr<Attempt> &attempt, const std::optional<QByteArray> &utf8)
{
    if (attempt->forgotten)
        return;
    // Every message, text or not, moves the idle clock that finalizeAndWait() watches.
    m_lastMessageTime = nowMs();
    if (utf8)
        parseMessage(*utf8);
}

void SonioxMeetingSocket::forgetConnection()
{
    // Clears the retry, the queue and the pending finalize, and marks the attempt forgotten on the
    // object its handlers still hold, so none of its callbacks act any more.
    m_retry.cancel();
    m_pendingAudio.clear();
    m_finalizePending = false;
    if (m_attempt) {
        m_attempt->forgotten = true;
        m_attempt->retryScheduled = false;
    }
    if (QWebSocket *socket = m_task) {
        // m_task is cleared before the close, so sendAudio() and finalizeAndWait() no longer use
        // the closing socket.
        m_task = nullptr;
        closeRecognitionSocket(socket);
    }
    m_attempt.reset();
}

void SonioxMeetingSocket::disconnect()
{
    forgetConnection();
    if (m_continuation) {
        m_continuation->finish();
        m_continuation.reset();
    }
}

bool SonioxMeetingSocket::hasConnection() const
{
    // True while a retry waits, or while the current attempt has not ended and its socket still
    // exists.
    if (!m_attempt)
        return false;
    if (m_attempt->retryScheduled)
        return true;
    return !m_attempt->ended && m_task;
}

void SonioxMeetingSocket::sendAudio(const QByteArray &chunk)
{
    if (!hasConnection())
        return;
    QWebSocket *socket = m_task;
    // Sends directly only once the configuration went out and the socket is connected; otherwise
    // the chunk is queued.
    if (m_attempt->opened && socket && socket->state() == QAbstractSocket::ConnectedState) {
        socket->sendBinaryMessage(chunk);
        return;
    }
    // The queue holds at most pendingAudioLimit chunks: the 2001st chunk pushes out the oldest
    // one.
    if (m_pendingAudio.size() >= pendingAudioLimit)
        m_pendingAudio.pop_front();
    m_pendingAudio.push_back(chunk);
}

void SonioxMeetingSocket::yield(MeetingStreamEvent event)
{
    if (m_continuation)
        m_continuation->push(std::move(event));
}

QCoro::Task<> SonioxMeetingSocket::finalizeAndWait()
{
    // The guard detects that the socket was destroyed during one of the sleeps below.
    QPointer<SonioxMeetingSocket> self(this);
    if (!hasConnection())
        co_return;
    // A copy, so a setTiming() call during the wait does not change this wait.
    const Timing timing = m_timing;

    // Resetting the idle clock makes the quiet period count from the finalize request, not from an
    // older message.
    m_lastMessageTime = nowMs();
    QWebSocket *socket = m_task;
    if (m_attempt->opened && socket && socket->state() == QAbstractSocket::ConnectedState) {
        if (socket->sendTextMessage(finalizeMessage) <= 0)
            vlog(QStringLiteral("MeetingWS finalize error: the connection did not take the message"));
    } else {
        // The wait below still runs on the same clock, so if the connection never opens it returns
        // at the hard timeout.
        m_finalizePending = true; // goes out behind the waiting audio once connected
    }

    // With the default timing it polls every 50 ms and stops once 500 ms pass with no message, or
    // at the 10 s deadline if messages keep arriving.
    const qint64 deadline = nowMs() + timing.finalizeHardTimeout.count();
    while (nowMs() < deadline) {
        co_await sleepFor(timing.finalizePoll);
        if (!self)
            co_return;
        if (nowMs() - m_lastMessageTime >= timing.finalizeIdle.count())
            break;
    }
}

void SonioxMeetingSocket::parseMessage(const QByteArray &utf8)
{
    const std::optional<SonioxResponse> response = SonioxResponse::decode(utf8);
    // A message that does not decode, or has no tokens, yields no event at all, not even a cleared
    // partial.
    if (!response || response->tokens.empty())
        return;
    const std::vector<SonioxToken> &tokens = response->tokens;
    const std::span<const SonioxToken> all(tokens);

    // Runs split only where two known speakers differ; unlabelled tokens join the current run.
    std::optional<QString> current = tokens.front().speaker;
    std::size_t runStart = 0;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const std::optional<QString> &s = tokens[i].speaker;
        if (current && s && *s != *current) {
            emitRun(all.subspan(runStart, i - runStart), current);
            runStart = i;
            current = s;
        } else if (!current && s) {
            current = s;
        }
    }
    // The last run is always emitted, so a message with tokens gives at least one run.
    emitRun(all.subspan(runStart), current);
}

QString SonioxMeetingSocket::resolveSpeakerId(const std::optional<QString> &explicitSpeaker,
                                              std::span<const SonioxToken> group)
{
    // An unlabelled run goes to the speaker of the last emitted final, or "spk_0" before any
    // final.
    if (!explicitSpeaker)
        return m_lastEmittedFinalSpeaker.value_or(QStringLiteral("spk_0"));
    // No earlier final, or the same speaker: the label stands as given.
    if (!m_lastEmittedFinalSpeaker || *m_lastEmittedFinalSpeaker == *explicitSpeaker)
        return *explicitSpeaker;

    const QString previous = *m_lastEmittedFinalSpeaker;
    std::optional<QString> language;
    std::optional<std::int64_t> earliest;
    bool anyFinalSource = false;
    for (const SonioxToken &token : group) {
        if (!isFinalSource(token))
            continue;
        anyFinalSource = true;
        if (!language && token.language)
            language = token.language;
        // A token's time is its start, else its end, else 0; the earliest one is used for the gap
        // in the log.
        const std::int64_t at = token.startMs.value_or(token.endMs.value_or(0));
        earliest = earliest ? std::min<std::int64_t>(*earliest, at) : at;
    }
    // A label on partial or translated text alone never moves text to another speaker.
    if (!anyFinalSource) {
        vlog(QStringLiteral("MeetingWS: speaker drift suppressed ") + *explicitSpeaker + QStringLiteral(" → ") +
             previous + QStringLiteral(" (no-source-final)"));
        return previous;
    }
    // Both branches accept the new label and differ only in their log line. Example: earliest
    // 12400 ms after a final ending at 12100 ms logs gap=300ms; with no time found the gap shows
    // as -1.
    if (m_lastEmittedFinalLanguage && !m_lastEmittedFinalLanguage->isEmpty() && language && !language->isEmpty() &&
        *m_lastEmittedFinalLanguage != *language) {
        vlog(QStringLiteral("MeetingWS: language change ") + *m_lastEmittedFinalLanguage + QStringLiteral("→") +
             *language + QStringLiteral(", accepting speaker ") + *explicitSpeaker);
    } else {
        const std::int64_t gap = earliest ? *earliest - m_lastEmittedFinalEndMs : -1;
        vlog(QStringLiteral("MeetingWS: speaker handoff accepted ") + previous + QStringLiteral(" → ") +
             *explicitSpeaker + QStringLiteral(" (gap=") + QString::number(gap) + QStringLiteral("ms)"));
    }
    return *explicitSpeaker;
}

void SonioxMeetingSocket::emitRun(std::span<const SonioxToken> group, const std::optional<QString> &speaker)
{
    const QString id = resolveSpeakerId(speaker, group);

    QString finalText;
    QString partialText;
    QString translatedText;
    std::optional<QString> language;
    std::int64_t earliestStart = std::numeric_limits<std::int64_t>::max();
    std::int64_t latestEnd = 0;
    bool marker = false;
    // Each token of this run is compared with the end as it stood before the run, not with the
    // value rising inside the loop.
    const std::int64_t previousFinalEnd = m_lastFinalEndMs;
    std::int64_t newFinalEnd = m_lastFinalEndMs;

    for (const SonioxToken &token : group) {
        // Markers are tested on trimmed text, while the text itself is appended untrimmed, keeping
        // its spacing.
        const QString trimmed = Graphemes::trimHorizontal(token.text);
        if (isMarker(trimmed)) {
            if (isEndMarker(trimmed))
                marker = true;
            continue;
        }
        if (isTranslationToken(token)) {
            // Partial translations are dropped; final ones count only in translate mode.
            if (m_isTranslateMode && token.isFinal)
                translatedText += token.text;
            continue;
        }
        // The run's language comes from the first source token that has one, final or partial.
        if (!language)
            language = token.language;
        if (token.isFinal) {
            const std::int64_t end = token.endMs.value_or(0);
            // The service repeats final tokens it already sent: only newer ones count.
            if (end > previousFinalEnd) {
                finalText += token.text;
                earliestStart = std::min<std::int64_t>(earliestStart, token.startMs.value_or(end));
                latestEnd = std::max(latestEnd, end);
                newFinalEnd = std::max(newFinalEnd, end);
            }
        } else {
            partialText += token.text;
        }
    }

    // A partial shown for another speaker is cleared before this speaker's events.
    if (m_lastPartialSpeaker && *m_lastPartialSpeaker != id)
        yield(MeetingStreamEvent::partialCleared(*m_lastPartialSpeaker));

    if (!finalText.isEmpty()) {
        vlog(QStringLiteral("MeetingWS: finalChunk speakerId=") + id + QStringLiteral(" endMs=") +
             QString::number(previousFinalEnd) + QStringLiteral("→") + QString::number(newFinalEnd) +
             QStringLiteral(" len=") + QString::number(Graphemes::count(finalText)) + QStringLiteral(" lang=") +
             language.value_or(QStringLiteral("nil")) + QStringLiteral(" text=") + quotedHead(finalText));
        const std::int64_t start = earliestStart == std::numeric_limits<std::int64_t>::max() ? latestEnd : earliestStart;
        yield(MeetingStreamEvent::finalChunk(id, finalText, language, start, latestEnd));
        // The de-duplication and speaker state move only when new final text went out; a run of
        // repeated finals changes none of it.
        m_lastFinalEndMs = newFinalEnd;
        m_lastEmittedFinalSpeaker = id;
        m_lastEmittedFinalEndMs = latestEnd;
        // The last known language is kept when this final has none.
        if (language)
            m_lastEmittedFinalLanguage = language;
    }

    // New partial text replaces this speaker's partial. Otherwise a final or an end marker clears
    // it, and m_lastPartialSpeaker is cleared only when it named this speaker.
    if (!partialText.isEmpty()) {
        yield(MeetingStreamEvent::partial(id, partialText, language));
        m_lastPartialSpeaker = id;
    } else if (!finalText.isEmpty() || marker) {
        yield(MeetingStreamEvent::partialCleared(id));
        if (m_lastPartialSpeaker == id)
            m_lastPartialSpeaker.reset();
    }

    if (!translatedText.isEmpty()) {
        vlog(QStringLiteral("MeetingWS: translatedChunk speakerId=") + id + QStringLiteral(" len=") +
             QString::number(Graphemes::count(translatedText)) + QStringLiteral(" text=") + quotedHead(translatedText));
        yield(MeetingStreamEvent::translatedChunk(id, translatedText));
    }

    // The endpoint comes after the text events of the run, so the reader gets the phrase's text
    // before its end.
    if (marker) {
        vlog(QStringLiteral("MeetingWS: endpoint speakerId=") + id);
        yield(MeetingStreamEvent::endpoint(id));
    }
}
