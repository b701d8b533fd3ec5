#pragma once
#include "Models/OutboundTask.h"
#include "Models/ReferenceDate.h"
#include "Network/OutboundEndpoint.h"

#include <QPointer>
#include <QString>
#include <QUuid>

#include <QCoroTask>

#include <map>
#include <optional>
#include <stop_token>

class OutboundTaskStore;

// Places the calls of the store's tasks: now, with a fresh call id and the task's event socket
// open first, or at a task's time; a failed start ends as a failed task whose summary explains
// it. Part of OutboundTaskStore, whose public operations of the same names it carries out.
class OutboundDialer {
public:
    explicit OutboundDialer(OutboundTaskStore &owner);

    void scheduleDial(const QUuid &taskId, ReferenceDate at, const QString &userId, const QString &userLanguage);
    void cancelScheduledDial(const QUuid &taskId);
    // Stops every timed dial (the store is going).
    void cancelScheduledDials();
    QCoro::Task<bool> dispatchDial(QUuid taskId, QString userId, QString userLanguage);
    QCoro::Task<bool> redialWithUserDecision(QUuid taskId, OutboundTask::DecisionOption option,
                                             std::optional<QString> extraNote);
    static QString humanReadableDialError(const QString &error);

private:
    static QCoro::Task<> runScheduledDial(QPointer<OutboundTaskStore> store, QUuid taskId, ReferenceDate at,
                                          QString userId, QString userLanguage, std::stop_token token);
    // The task ready for a new call, its earlier socket and timed dial gone and its new socket
    // opening; none when the task is missing or has no plan (then failed).
    std::optional<OutboundTask> prepareDial(const QUuid &taskId, const QString &userId, const QString &userLanguage,
                                            const QString &prefix);
    // Waits for the task's socket to open; false when the call must not be placed any more (the
    // store went, the task was deleted or dialled again meanwhile, or its socket failed and with
    // it the task).
    QCoro::Task<bool> socketReady(OutboundTask dialled, QString prefix);
    // Asks the backend for the call; true when it accepted.
    QCoro::Task<bool> placeCall(OutboundTask dialled, QString userId, QString userLanguage, QString prefix);
    // The task as a new call leaves it: a fresh call id, calling since now, nothing of an earlier call.
    OutboundTask freshDial(const OutboundTask &task, const QString &userId, const QString &userLanguage) const;
    static OutboundEndpoint::StartCallRequest startCallRequest(const OutboundTask &dialled, const QString &userId,
                                                               const QString &userLanguage);
    void failDialIfStillCurrent(QUuid taskId, const QString &callId, const QString &summary);

    OutboundTaskStore &m_owner;
    std::map<QUuid, std::stop_source> m_scheduledTimers;
};
