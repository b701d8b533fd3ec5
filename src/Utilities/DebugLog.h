#pragma once
#include <QString>

// The debug log: one copy to the system log, one dated line appended to /tmp/talwen-debug.log.
// Callable from any thread. Never pass credentials in a message.
void vlog(const QString &message);

// The line as written to the file: "2026-01-31 08:05:09 +0000: message\n".
QString debugLogLine(const QString &message);

// Tests write their log elsewhere; the product always uses the fixed path.
void setDebugLogPathForTesting(const QString &path);
QString debugLogPath();
