#pragma once
#include "Models/OutboundTask.h"
#include "Models/ReferenceDate.h"

#include <QList>
#include <QUuid>

#include <optional>
#include <stop_token>

class OutboundTaskStore;

// Fails calls that went stale without an ending: never connected after 90 s, or connected for
// more than 15 minutes. Runs at launch and then periodically. Part of OutboundTaskStore.
class OutboundZombieSweeper {
public:
    static constexpr double neverConnectedLimitSeconds = 90;
    static constexpr double connectedLimitSeconds = 900;

    explicit OutboundZombieSweeper(OutboundTaskStore &owner);
    ~OutboundZombieSweeper();

    // Fails the stale calls among `tasks` as of `now`, each with a summary saying why when it has
    // none; the ids of those failed.
    static QList<QUuid> failStaleCalls(QList<OutboundTask> &tasks, ReferenceDate now);

    // Sweeps the store every sweep interval until stop().
    void start();
    void stop();

private:
    static QString staleSummary(bool neverConnected, double elapsedSeconds);

    OutboundTaskStore &m_owner;
    std::optional<std::stop_source> m_sweepTimer;
};
