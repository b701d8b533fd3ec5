#include "App/AppShutdown.h"

#include "Network/HttpTransport.h"

#include <QCoreApplication>
#include <QEvent>

#include <cstdio>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALWEN_LEAK_CHECK_AT_EXIT 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TALWEN_LEAK_CHECK_AT_EXIT 1
#endif
#ifdef TALWEN_LEAK_CHECK_AT_EXIT
#include <sanitizer/lsan_interface.h>
#endif

namespace AppShutdown {

namespace {
// Far above what the network thread needs to release ended requests, even on a loaded machine;
// spent once at the way out, and only after network use.
constexpr std::chrono::milliseconds networkGrace{100};
} // namespace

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
        if (round == 0)
            HttpTransport::settleNetworkThread(networkGrace);
    }
}

void endProcess(int code)
{
    std::fflush(nullptr);
#ifdef TALWEN_LEAK_CHECK_AT_EXIT
    __lsan_do_leak_check();
#endif
    std::_Exit(code);
}

} // namespace AppShutdown
