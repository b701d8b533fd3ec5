#include "App/AppShutdown.h"

#include "Network/HttpTransport.h"

#include <QCoreApplication>
#include <QEvent>

namespace AppShutdown {

void finishPendingWork()
{
    if (!QCoreApplication::instance())
        return;
    constexpr int rounds = 4;
    for (int round = 0; round < rounds; ++round) {
        HttpTransport::abortRunningRequests();
        QCoreApplication::sendPostedEvents();
        // Outside a running event loop deferred deletions wait for an explicit delivery.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace AppShutdown
