#pragma once
#include <QString>

// The system log (syslog, ident "Talwen"). The message is an argument, never a format.
void systemLog(const QString &message);
