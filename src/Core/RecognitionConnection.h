#pragma once
// What the voice-typing and meeting recognition connections share.
#include "Models/SonioxConfig.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Why a recognition connection failed, in our own words: Qt's error texts may carry the address,
// and with it the temporary key.
QString describeSocketError(QAbstractSocket::SocketError error);
// The same for a connection that never opened: a turned-down upgrade (the request went out over a
// standing TCP connection) is told apart from a socket failure.
QString describeConnectionSetupFailure(std::optional<QAbstractSocket::SocketError> error, bool upgradeRequested);

// The same reasons for the user, as keys of the text tables: the texts name no address, no key and
// nothing of what the service sent with its close.
QString socketErrorKey(QAbstractSocket::SocketError error);
QString connectionSetupFailureKey(std::optional<QAbstractSocket::SocketError> error, bool upgradeRequested);
// A connection that the service closed: with a close code other than a normal or going-away one,
// or just dropped; and one that ended without anything to tell.
inline const QString serviceClosedKey = QStringLiteral("meeting.error.reason.serviceClosed");
inline const QString serviceClosedWithErrorKey = QStringLiteral("meeting.error.reason.serviceClosedWithError");
inline const QString connectionEndedKey = QStringLiteral("meeting.error.reason.ended");
// Every reason key, for the tables' tests.
QStringList recognitionFailureKeys();

// The UTF-8 bytes of a binary message, or nothing when it is not valid UTF-8 (the service's text
// messages sometimes arrive as binary frames).
std::optional<QByteArray> utf8OfBinaryMessage(const QByteArray &bytes);

// Lets go of a connection: closed normally (code 1000) when open, dropped while still opening,
// deleted once down.
void closeRecognitionSocket(QWebSocket *socket);

// One opening of a recognition connection. The handlers are bound to it, so that a replaced or
// failed attempt never touches what belongs to another one.
struct RecognitionAttempt {
    QPointer<QWebSocket> socket;
    SonioxConfig config;
    int retryLeft = 0;
    bool upgradeRequested = false; // the HTTP upgrade request went out: the TCP connection stood
    bool opened = false;           // connected, and the configuration on its way
    bool failed = false;
    bool retryScheduled = false;
    bool forgotten = false; // replaced or disconnected on purpose
    bool ended = false;
    std::optional<QAbstractSocket::SocketError> error;
};

struct RecognitionSocketHandlers {
    std::function<void()> connected;
    std::function<void(const std::optional<QByteArray> &utf8)> message;
    std::function<void()> failedToOpen; // never opened: refused, broken, or the upgrade turned down
    std::function<void()> ended;        // an opened connection ended
};

// Opens a connection to `url` on a new socket owned by `owner`, with the shared socket limits, and
// wires its signals to the handlers through `attempt`.
QWebSocket *openRecognitionSocket(QObject *owner, const QUrl &url, const QString &logName,
                                  const std::shared_ptr<RecognitionAttempt> &attempt, RecognitionSocketHandlers handlers);

// The one more try a turned-down upgrade gets, after a pause; a refused or broken connection
// gets none.
class RecognitionRetry {
public:
    using Reconnect = std::function<void(const SonioxConfig &config, int retryLeft)>;
    explicit RecognitionRetry(Reconnect reconnect);

    // Schedules the retry when the attempt may have one; says whether it did.
    bool scheduleFor(RecognitionAttempt &attempt, std::chrono::milliseconds delay);
    void cancel();

private:
    Reconnect m_reconnect;
    QTimer m_timer;
    std::optional<SonioxConfig> m_config;
    int m_left = 0;
};
