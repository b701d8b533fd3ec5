/*
 * Holds the translated-call page's state and drives a call through its phases. dial asks
 * PhoneEndpoint to start a call, then creates a TranslationCallSession; the session's phase
 * changes start or tear down the TranslationCallAudio and move the page from ringing to active to
 * ended. m_generation is bumped by dial and by every way of ending, so a start answer that arrives
 * after the user gave up is recognised and hung up rather than used. Ending goes over the
 * session's socket when it is open, else over HTTP, and m_hungUpOverHttp keeps each call id to one
 * HTTP hang-up while the model lives.
 */
#include "UI/Main/Pages/TranslationCall/TranslationCallModel.h"

#include "Utilities/DebugLog.h"
#include "Core/TranslationCallAudio.h"
#include "Utilities/LocalizedError.h"
#include "Network/PhoneEndpoint.h"
#include "Utilities/QuitSteps.h"

#include <QCoreApplication>

namespace {

// A hang-up nobody waits for; it holds nothing of the page and swallows its own errors.
QCoro::Task<> hangUpDetached(QString callId)
{
    // callId is a by-value parameter, so the coroutine frame keeps its own copy after the caller's
    // string is gone.
    try {
        co_await PhoneEndpoint::hangupTranslationCall(callId);
    } catch (...) {
        // Errors are logged and swallowed, so neither the detached callers nor endCallBeforeQuit
        // ever see a failure.
        vlog(QStringLiteral("TranslationCall: the hang-up request failed: ") + describeError(std::current_exception()));
    }
}

} // namespace

TranslationCallModel::TranslationCallModel(QObject *parent)
    : TranslationCallModel(Dependencies{}, parent)
{
}

TranslationCallModel::TranslationCallModel(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
{
    // Unset factories fall back to the platform audio and PhoneEndpoint's ids, so tests can inject
    // only the pieces they replace.
    if (!m_deps.makeAudioInput)
        m_deps.makeAudioInput = [] { return makePlatformAudioInput(); };
    if (!m_deps.makeAudioOutput)
        m_deps.makeAudioOutput = [] { return makePlatformAudioOutputStream(); };
    if (!m_deps.newCallId)
        m_deps.newCallId = [] { return PhoneEndpoint::newTranslationCallId(); };
    // Without an application object the quit hook is skipped; the destructor still ends the call.
    if (auto *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, this, &TranslationCallModel::endCallForGood);
    // Registered so the quit routine can run endCallBeforeQuit, whose task finishes only once a
    // needed HTTP hang-up has been answered.
    QuitSteps::shared().add(this, QStringLiteral("translated call"), [this] { return endCallBeforeQuit(); });
}

TranslationCallModel::~TranslationCallModel()
{
    // The views that listen are being torn down too: nothing is told any more.
    blockSignals(true);
    // Signals are blocked first, so whatever endCallForGood changes is announced to no view that
    // is being destroyed.
    endCallForGood();
}

bool TranslationCallModel::canCall() const
{
    return TranslationCallTexts::canCall(m_phoneDigits, m_myLanguage, m_theirLanguage);
}

QString TranslationCallModel::displayPhoneNumber() const
{
    return TranslationCallTexts::displayPhoneNumber(m_countryCode, m_phoneDigits);
}

QString TranslationCallModel::statusLine() const
{
    if (m_audioFailure)
        return *m_audioFailure;
    // With no session, the no-session case of audioPipelineStatusText applies.
    return TranslationCallTexts::audioPipelineStatusText(m_session ? std::optional(m_session->phase()) : std::nullopt);
}

void TranslationCallModel::setPhoneDigits(const QString &digits)
{
    // Each input setter emits inputsChanged only on a real change, which ends the loop of page
    // edit, model update and showInputs writing the same value back.
    if (m_phoneDigits == digits)
        return;
    m_phoneDigits = digits;
    Q_EMIT inputsChanged();
}

void TranslationCallModel::setCountryCode(const QString &code)
{
    if (m_countryCode == code)
        return;
    m_countryCode = code;
    Q_EMIT inputsChanged();
}

void TranslationCallModel::setMyLanguage(const QString &code)
{
    if (m_myLanguage == code)
        return;
    m_myLanguage = code;
    Q_EMIT inputsChanged();
}

void TranslationCallModel::setTheirLanguage(const QString &code)
{
    if (m_theirLanguage == code)
        return;
    m_theirLanguage = code;
    Q_EMIT inputsChanged();
}

QCoro::Task<> TranslationCallModel::dial()
{
    // A second click while ringing, or inputs that fail canCall, return before any request is
    // made.
    if (m_phase != Phase::dialer || !canCall())
        co_return;
    setDialError(std::nullopt);
    const QString generatedId = m_deps.newCallId();
    setStatusMessage(TranslationCallTexts::kConnectingStatus);
    // The ringing view shows before the request goes out, so the user can cancel while it is in
    // flight.
    setPhase(Phase::ringing);

    PhoneEndpoint::StartTranslationRequest request;
    request.callId = generatedId;
    request.phoneNumber = TranslationCallTexts::dialledNumber(m_countryCode, m_phoneDigits);
    request.userLanguage = m_myLanguage;
    request.targetLanguage = m_theirLanguage;

    // The generation taken here identifies this attempt; hangup, resetDialer and endSessionNow
    // bump it, which marks the answer as stale.
    const quint64 generation = ++m_generation;
    // The QPointer detects a model destroyed while the coroutine was suspended; once it is null,
    // no member may be touched.
    QPointer<TranslationCallModel> self(this);
    std::optional<PhoneEndpoint::StartTranslationResponse> response;
    QString failure;
    try {
        auto answer = co_await PhoneEndpoint::startTranslationCall(request);
        response = answer;
    } catch (const PhoneEndpoint::ApiError &error) {
        // A backend error shows its detail when it has one, else its error string.
        failure = error.detail().value_or(error.error());
    } catch (...) {
        vlog(QStringLiteral("TranslationCall: the start request failed: ") + describeError(std::current_exception()));
        failure = TranslationCallTexts::backendUnreachableText();
    }

    // Example: dial takes generation 5, the user presses Cancel and hangup makes it 6, then the
    // start answer arrives; 6 != 5, so the started call is hung up and no session is made.
    if (!self || self->m_generation != generation) {
        // Cancelled, replaced or torn down meanwhile: the call the backend started rings on
        // unless it is hung up.
        if (response) {
            vlog(QStringLiteral("TranslationCall: a call started after it was given up; hanging it up"));
            // A living model records the id in m_hungUpOverHttp; after the model is destroyed the
            // request runs on its own.
            if (self)
                self->hangUpOverHttp(response->callId);
            else
                hangUpDetached(response->callId);
        }
        co_return;
    }
    if (!response) {
        // A failed start returns to the dialer with the error shown there.
        setDialError(failure);
        setPhase(Phase::dialer);
        co_return;
    }

    // Later hang-ups use the id from the backend's answer, not the generated one.
    m_activeCallId = response->callId;
    setStatusMessage(TranslationCallTexts::kRingingStatus);
    // The session is parented to the model, and setSession wires its signals before connect()
    // starts it, so its phase changes reach onSessionPhaseChanged.
    auto *session = new TranslationCallSession(response->callId, m_deps.sessionOptions, this);
    setSession(session);
    session->connect();
}

QCoro::Task<> TranslationCallModel::hangup()
{
    // A hang-up pressed while an HTTP hang-up is still awaited is ignored.
    if (m_hangupRunning)
        co_return;
    // Bumping the generation makes any start answer still in flight stale, so dial hangs that call
    // up itself.
    ++m_generation;
    if (m_session && m_session->phase() != TranslationCallSession::Phase::ended) {
        // The flag tells onSessionPhaseChanged, should the session report ended during these
        // calls, not to send its own HTTP hang-up.
        m_endingSessionOurselves = true;
        if (m_session->isOpen()) {
            // The backend ends the call when it reads the hang-up message.
            m_session->hangup();
        } else {
            // A session that never opened cannot carry the hang-up message, so its socket is
            // dropped and the backend is told over HTTP.
            m_session->disconnect();
            if (m_activeCallId)
                hangUpOverHttp(*m_activeCallId);
        }
        m_endingSessionOurselves = false;
    } else if (m_activeCallId && !m_hungUpOverHttp.contains(*m_activeCallId)) {
        const QString callId = *m_activeCallId;
        m_hungUpOverHttp.insert(callId);
        m_hangupRunning = true;
        QPointer<TranslationCallModel> self(this);
        try {
            co_await PhoneEndpoint::hangupTranslationCall(callId);
        } catch (...) {
            vlog(QStringLiteral("TranslationCall: the hang-up request failed: ") + describeError(std::current_exception()));
        }
        // If the model was destroyed during the await, it returns without touching any member.
        if (!self)
            co_return;
        m_hangupRunning = false;
    }
    // Every path ends in the ended view, with no session, audio or call id left.
    tearDownAudio();
    setSession(nullptr);
    m_activeCallId.reset();
    setPhase(Phase::ended);
}

void TranslationCallModel::resetDialer()
{
    // As in hangup, bumping the generation discards any start answer still pending.
    ++m_generation;
    if (m_session) {
        m_endingSessionOurselves = true;
        m_session->disconnect();
        m_endingSessionOurselves = false;
    }
    tearDownAudio();
    setSession(nullptr);
    setPhase(Phase::dialer);
    m_activeCallId.reset();
    setStatusMessage(QString());
    setDialError(std::nullopt);
    setAudioFailure(std::nullopt);
}

void TranslationCallModel::endCallForGood()
{
    // The HTTP hang-up runs detached; nothing waits for its answer.
    if (const std::optional<QString> callId = endSessionNow())
        hangUpDetached(*callId);
}

QCoro::Task<> TranslationCallModel::endCallBeforeQuit()
{
    const std::optional<QString> callId = endSessionNow();
    if (!callId)
        co_return;
    // Holds nothing of the model: the routine may outlive the page.
    co_await hangUpDetached(*callId);
}

std::optional<QString> TranslationCallModel::endSessionNow()
{
    // Ending here also makes any pending start answer stale.
    ++m_generation;
    std::optional<QString> needsHttp;
    if (m_session && !m_session->isClosed()) {
        m_endingSessionOurselves = true;
        if (m_session->isOpen()) {
            m_session->hangup();
        } else {
            m_session->disconnect();
            // Only a session that never opened needs HTTP; an open socket carries the hang-up
            // itself.
            needsHttp = m_activeCallId;
        }
        m_endingSessionOurselves = false;
    } else if (!m_session && m_activeCallId && m_phase != Phase::ended) {
        needsHttp = m_activeCallId;
    }
    tearDownAudio();
    // An id already hung up over HTTP yields nothing, so aboutToQuit, the quit step and the
    // destructor together send at most one request per call.
    if (!needsHttp || m_hungUpOverHttp.contains(*needsHttp))
        return std::nullopt;
    m_hungUpOverHttp.insert(*needsHttp);
    return needsHttp;
}

void TranslationCallModel::hangUpOverHttp(const QString &callId)
{
    if (m_hungUpOverHttp.contains(callId))
        return;
    m_hungUpOverHttp.insert(callId);
    hangUpDetached(callId);
}

void TranslationCallModel::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void TranslationCallModel::setStatusMessage(const QString &text)
{
    if (m_statusMessage == text)
        return;
    m_statusMessage = text;
    Q_EMIT statusMessageChanged();
}

void TranslationCallModel::setDialError(std::optional<QString> text)
{
    if (m_dialError == text)
        return;
    m_dialError = std::move(text);
    Q_EMIT dialErrorChanged();
}

void TranslationCallModel::setAudioFailure(std::optional<QString> text)
{
    if (m_audioFailure == text)
        return;
    m_audioFailure = std::move(text);
    Q_EMIT statusLineChanged();
}

void TranslationCallModel::setSession(TranslationCallSession *session)
{
    if (m_session == session)
        return;
    if (TranslationCallSession *old = m_session) {
        // Cutting its connections and its audio callback stops the old session from reaching this
        // model or the audio after it is replaced.
        QObject::disconnect(old, nullptr, this, nullptr);
        old->setOnAudioReceived({});
        // Never deleted inside one of its own signals.
        old->deleteLater();
    }
    m_session = session;
    if (session) {
        QObject::connect(session, &TranslationCallSession::phaseChanged, this, &TranslationCallModel::onSessionPhaseChanged);
        QObject::connect(session, &TranslationCallSession::lastErrorChanged, this, &TranslationCallModel::onSessionErrorChanged);
        QObject::connect(session, &TranslationCallSession::captionAdded, this, &TranslationCallModel::captionAdded);
        QObject::connect(session, &TranslationCallSession::captionUpdated, this, &TranslationCallModel::captionUpdated);
    }
    // Both signals go out on every change, a clear included, so the page rebuilds its captions and
    // its status line.
    Q_EMIT sessionChanged();
    Q_EMIT statusLineChanged();
}

void TranslationCallModel::onSessionPhaseChanged(TranslationCallSession::Phase phase)
{
    using SessionPhase = TranslationCallSession::Phase;
    switch (phase) {
    case SessionPhase::readyForAudio:
        // Both readyForAudio and connected start audio; startAudioIfNeeded does nothing once audio
        // exists.
        startAudioIfNeeded();
        break;
    case SessionPhase::connected:
        // Only a ringing page becomes active; a page in another phase keeps its phase.
        if (m_phase == Phase::ringing)
            setPhase(Phase::active);
        startAudioIfNeeded();
        break;
    case SessionPhase::ended:
        tearDownAudio();
        // A socket that died without the backend's "ended" leaves the call up on the backend.
        if (!m_endingSessionOurselves && m_session && !m_session->endedByBackend() && m_activeCallId)
            hangUpOverHttp(*m_activeCallId);
        // The page moves to ended only from ringing or active, so a dialer that was already reset
        // stays as it is.
        if (m_phase == Phase::ringing || m_phase == Phase::active)
            setPhase(Phase::ended);
        break;
    case SessionPhase::connecting:
        break;
    }
    Q_EMIT statusLineChanged();
}

void TranslationCallModel::onSessionErrorChanged()
{
    if (!m_session)
        return;
    const auto &error = m_session->lastError();
    // An absent or empty error leaves the shown dial error as it is.
    if (!error || error->isEmpty())
        return;
    vlog(QStringLiteral("TranslationCall: session error: ") + *error);
    setDialError(*error);
}

void TranslationCallModel::startAudioIfNeeded()
{
    if (!m_session || m_audio)
        return;
    // The audio is held by a unique_ptr until it has started, so a failed start deletes it on
    // return and m_audio stays null.
    auto audio = std::make_unique<TranslationCallAudio>(m_session, m_deps.makeAudioInput(), m_deps.makeAudioOutput());
    QPointer<TranslationCallAudio> weak(audio.get());
    // The callback holds only a weak pointer: data that arrives after the audio is deleted is
    // dropped.
    m_session->setOnAudioReceived([weak](const QByteArray &data) {
        if (weak)
            weak->enqueueDownstream(data);
    });
    try {
        audio->start();
    } catch (const TranslationCallAudio::AudioError &error) {
        vlog(QStringLiteral("TranslationCall: audio start failed: ") + error.description());
        // The call goes on without audio; statusLine shows this text instead of the session's
        // phase until it is cleared.
        setAudioFailure(TranslationCallTexts::kAudioStartFailed + error.description());
        return;
    }
    // Only audio that started is handed to the model as its child and recorded in m_audio.
    audio->setParent(this);
    m_audio = audio.release();
    setAudioFailure(std::nullopt);
}

void TranslationCallModel::tearDownAudio()
{
    if (TranslationCallAudio *audio = m_audio) {
        // m_audio is cleared before stop(), so a second tearDownAudio during stop() finds nothing
        // to stop; deleteLater defers the deletion out of any signal that led here.
        m_audio = nullptr;
        audio->stop();
        audio->deleteLater();
    }
}
