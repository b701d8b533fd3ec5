/*
 * Opens the syslog connection once per process, thread-safely, then logs each message at notice
 * level.
 */
#include "Platform/SystemLog.h"

#include <mutex>
#include <syslog.h>

void systemLog(const QString &message)
{
    static std::once_flag opened;
    std::call_once(opened, [] { openlog("Talwen", LOG_PID, LOG_USER); });
    syslog(LOG_NOTICE, "%s", message.toUtf8().constData());
}
