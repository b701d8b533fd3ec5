#pragma once
#include <QString>

#include <optional>

// The machine's stable identifier (/etc/machine-id); absent when unreadable or empty.
std::optional<QString> platformIdentifier(const QString &path = QStringLiteral("/etc/machine-id"));
