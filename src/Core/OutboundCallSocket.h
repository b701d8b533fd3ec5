#pragma once
#include "Core/CallEventSocket.h"
#include "Models/OutboundTask.h"
#include "Utilities/TimerSource.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

class OutboundTaskStore;
class QWebSocket;

// The receiving end of one call's event WebSocket ("/ws/<callId>" under the call backend's
// address). Every JSON object it receives becomes a change of its task, written back through the
// store; it never sends anything. It fails the task when the backend stays silent for 45 s or the
// connection breaks, and closes itself when the call has ended. Closed is final.
//
// Events of a call other than the task's current one are dropped: a task dialled again has a new
// call id, and the old call's socket may still have a message in hand.
class OutboundCallSocket : public QObject, public CallEventSocket {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kInactivityLimit{45};

    struct Options {
        // Tests shorten the silence after which the call is given up, or drive it on a virtual clock.
        std::chrono::milliseconds inactivityLimit = kInactivityLimit;
        std::shared_ptr<TimerSource> timers;
    };

    // Sockets are shared between the store and their own pending work; the last owner lets go of
    // the object through the event loop, never from inside one of its own signals.
    static std::shared_ptr<OutboundCallSocket> create(QString callId, QUuid taskId, OutboundTaskStore *store);
    static std::shared_ptr<OutboundCallSocket> create(QString callId, QUuid taskId, OutboundTaskStore *store,
                                                      Options options);
    ~OutboundCallSocket() override;

    const QString &callId() const { return m_callId; }
    const QUuid &taskId() const { return m_taskId; }
    bool isClosed() const { return m_closed; }

    // The event address of a call under the backend's base address; absent when the call id
    // cannot stand as one path segment, or plain ws would leave this machine.
    static std::optional<QUrl> eventAddress(const QUrl &baseURL, const QString &callId);

    // Opens the connection and arms the inactivity watchdog; nothing once opened or closed.
    void connect() override;
    // Closes with 1001 (going away) and ends the watchdog; any number of times.
    void disconnect() override;
    QCoro::Task<> untilOpen(std::chrono::milliseconds limit) override;

    // The audit's grade as a status; none for a text outside the five known ones.
    static std::optional<OutboundTask::Status> mapAuditStatus(const QString &text);

Q_SIGNALS:
    // One message was taken from the connection (applied, or ignored as not for this call).
    void messageHandled();

private:
    OutboundCallSocket(QString callId, QUuid taskId, OutboundTaskStore *store, Options options);

    void stopReading();
    // Marks this socket closed (watchdog off, waiters released) and hands over the connection it
    // held, no longer connected to this object; null when it held none.
    QWebSocket *detachConnection();
    void onTextMessage(const QString &text);
    void onBinaryMessage(const QByteArray &data);
    void onConnectionError(QAbstractSocket::SocketError error);
    void onDisconnected();
    void receiveFailed(const QString &reason);
    void handle(const QByteArray &utf8);
    void armWatchdog();
    void watchdogExpired();
    void markFailedIfStillCalling(const QString &reason);
    void releaseOpenWaiters();

    // The task of this call, if the store still holds it and it still belongs to this call.
    std::optional<OutboundTask> currentTask() const;
    void store(const OutboundTask &task);

    void handleStatus(const QJsonObject &event);
    void handleProgress(const QJsonObject &event);
    void handleCallComplete(const QJsonObject &event, const QByteArray &utf8);
    void handleCallAudit(const QJsonObject &event);
    void handleReportReady(const QJsonObject &event);
    void handleCallFailed(const QJsonObject &event);
    void handleError(const QJsonObject &event);

    QString logPrefix() const;

    const QString m_callId;
    const QUuid m_taskId;
    QPointer<OutboundTaskStore> m_store;
    QWebSocket *m_webSocket = nullptr;
    bool m_closed = false;
    bool m_sawComplete = false;
    bool m_open = false;
    Options m_options;
    TimerSource::HandlePtr m_watchdog;
    std::stop_source m_openWaiters;
};
