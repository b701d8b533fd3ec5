#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

// Request addresses from a base address and fixed paths. Outside text (an id from a URL or an
// answer, a user id) only ever enters an address through `segment` or `query`, fully encoded, so
// it can never add a path segment, a query or a fragment of its own.
namespace UrlBuilder {

// The base, a single "/" and `encodedPath` without its leading "/"; `encodedQuery` becomes the
// query when not empty. Nothing when the base is not an absolute address with a host.
std::optional<QUrl> join(const QUrl &base, const QString &encodedPath, const QByteArray &encodedQuery = {});

// `text` as one path segment: everything but the unreserved characters is percent-encoded,
// "/" included.
QString segment(const QString &text);

// True for "", "." and "..": texts that, even encoded, would not stay one segment of their own.
bool isUnsafeSegment(const QString &text);

// "name=value" items joined by "&", in the given order; names and values percent-encoded as query
// components ("&", "=", "+", "#" and spaces included). An empty value stays an item.
QByteArray query(const QList<QPair<QString, QString>> &items);

} // namespace UrlBuilder
