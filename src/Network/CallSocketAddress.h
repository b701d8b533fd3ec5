#pragma once
#include <QString>
#include <QUrl>

#include <optional>

// The WebSocket address of a call on the call backend: the backend's base address with only its
// scheme swapped (http → ws, https → wss), the route's path, and the call id as one encoded path
// segment. Nothing when the base is not an absolute http(s) address with a host, when the id is
// "", "." or "..", or when plain ws would leave this machine: calls carry phone numbers, speech and
// transcripts, unencrypted only over loopback.
namespace CallSocketAddress {

std::optional<QUrl> make(const QUrl &baseURL, const QString &route, const QString &callId);

} // namespace CallSocketAddress
