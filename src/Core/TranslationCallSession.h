#pragma once
#include "Models/TranslationCaption.h"
#include "Utilities/TimerSource.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

// The client end of one translated call's WebSocket on the call backend
// ("/translate-client-ws/<callId>"). Down come the far end's audio (binary), the call's status,
// both parties' captions and error texts; up go the microphone frames and the hang-up. One
// instance serves one call; once closed it stays closed. Lives on the main thread.
class TranslationCallSession final : public QObject {
    Q_OBJECT

public:
    enum class Phase { connecting, readyForAudio, connected, ended };
    Q_ENUM(Phase)
    using Caption = TranslationCaption;
    using AudioReceiver = std::function<void(const QByteArray &)>;

    // Opening the socket may take this long; an open socket has no limit.
    static constexpr std::chrono::seconds kOpenTimeout{60};
    // A longer call id is not one the backend made: the session refuses it.
    static constexpr qsizetype kMaxCallIdLength = 128;

    struct Options {
        std::chrono::milliseconds openTimeout = kOpenTimeout;
        std::shared_ptr<TimerSource> timers;     // Qt timers when unset
        std::function<std::int64_t()> clock;     // milliseconds since 1970; the system clock when unset
    };

    explicit TranslationCallSession(QString callId, QObject *parent = nullptr);
    TranslationCallSession(QString callId, Options options, QObject *parent = nullptr);
    // A session still open when destroyed closes its socket with 1001.
    ~TranslationCallSession() override;

    const QString &callId() const { return m_callId; }
    Phase phase() const { return m_phase; }
    const QList<Caption> &captions() const { return m_captions; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    bool isClosed() const { return m_closed; }
    // The backend ended the call with the status "ended" (not a failure, not our own close).
    bool endedByBackend() const { return m_endedByBackend; }
    // The socket is open now: a hang-up message can reach the backend.
    bool isOpen() const { return m_open && !m_closed; }

    // Where received audio goes, on the main thread; empty to drop it.
    void setOnAudioReceived(AudioReceiver receiver) { m_onAudioReceived = std::move(receiver); }
    bool hasAudioReceiver() const { return bool(m_onAudioReceived); }

    // The socket address of a call under the backend's base address; none when the id cannot
    // stand as a segment of its own, is longer than the limit, or plain ws would leave this machine.
    static std::optional<QUrl> socketAddress(const QUrl &baseURL, const QString &callId);

    // Opens the socket; nothing when one exists or the session is closed. A call id that forms no
    // address ends the session at once with an error.
    void connect();
    // Sends one binary message; dropped when the socket is not open or the session is closed.
    void sendAudio(const QByteArray &frame);
    // Sends {"action":"hangup"} when the socket is open, then closes the session.
    void hangup();
    // Closes the session for good: the socket with 1001 and no reason; phase becomes ended.
    void disconnect();

Q_SIGNALS:
    void phaseChanged(TranslationCallSession::Phase phase);
    void lastErrorChanged();
    // A caption was added at `index` (the list is kept in order of time).
    void captionAdded(qsizetype index, const QUuid &id);
    // The caption at `index` changed in place.
    void captionUpdated(qsizetype index, const QUuid &id);

private:
    friend struct TranslationCallPreview;

    void onConnected();
    void onTextMessage(const QString &text);
    void onBinaryMessage(const QByteArray &data);
    void onSocketError(QAbstractSocket::SocketError error);
    void onDisconnected();
    void receiveFailed(const QString &reason);
    void handleStatus(const QJsonObject &message);
    void handleCaption(const QJsonObject &message);
    void setPhase(Phase phase);
    void setLastError(const QString &text);
    void releaseSocket();

    const QString m_callId;
    Options m_options;
    Phase m_phase = Phase::connecting;
    QList<Caption> m_captions;
    std::optional<QString> m_lastError;
    AudioReceiver m_onAudioReceived;
    QWebSocket *m_webSocket = nullptr;
    TimerSource::HandlePtr m_openTimer;
    bool m_open = false;
    bool m_closed = false;
    bool m_endedByBackend = false;
};
