/*
 * Serves a fake meetings backend on a FakeHttpServer. The constructor routes GET and POST on the
 * list path to list and upload. A fallback sends any other GET under the detail prefix to detail
 * and answers 404 to everything else. Each handler checks the bearer token first, then returns a
 * test-set override if one is present, and only otherwise builds its answer from the public items,
 * details and upload counter. The request accessors read back what the server recorded, so a test
 * can check what the client sent.
 */
#include "fakes/FakeMeetingsApi.h"

#include <QJsonArray>
#include <QUrl>

namespace fakes {

namespace {
const QByteArray listPath = "/api/meetings";
const QByteArray detailPrefix = "/api/meetings/";
} // namespace

FakeMeetingsApi::FakeMeetingsApi(FakeHttpServer &server, QByteArray token)
    : m_server(server)
    , m_token(std::move(token))
{
    // The route lambdas capture this, so this object must outlive any request the server
    // dispatches to them.
    server.route("GET", listPath, [this](const RecordedRequest &r) { return list(r); });
    server.route("POST", listPath, [this](const RecordedRequest &r) { return upload(r); });
    // Detail paths carry a variable id, so they cannot be exact routes and are matched here by
    // prefix instead.
    server.setFallback([this](const RecordedRequest &r) {
        if (r.method == "GET" && r.path.startsWith(detailPrefix))
            return detail(r);
        return ScriptedResponse::json(404, QJsonObject{{QStringLiteral("error"), QStringLiteral("not_found")}});
    });
}

bool FakeMeetingsApi::authorised(const RecordedRequest &request) const
{
    // Exact byte comparison: a different scheme word, extra spaces or another token all give 401.
    return request.header("Authorization") == "Bearer " + m_token;
}

ScriptedResponse FakeMeetingsApi::list(const RecordedRequest &request)
{
    if (!authorised(request))
        return ScriptedResponse::json(401, QJsonObject{{QStringLiteral("error"), QStringLiteral("unauthorized")}});
    // The override is consulted only after authorisation, so an unauthorised request still gets
    // 401 rather than the scripted answer.
    if (listAnswer)
        return *listAnswer;
    QJsonArray array;
    for (const QJsonObject &item : items)
        array.append(item);
    // The paging fields are fixed and only total follows the data: three items give total 3, page
    // 1, limit 50.
    return ScriptedResponse::json(200, QJsonObject{{QStringLiteral("items"), array},
                                                   {QStringLiteral("total"), array.size()},
                                                   {QStringLiteral("page"), 1},
                                                   {QStringLiteral("limit"), 50}});
}

ScriptedResponse FakeMeetingsApi::upload(const RecordedRequest &request)
{
    if (!authorised(request))
        return ScriptedResponse::json(401, QJsonObject{{QStringLiteral("error"), QStringLiteral("unauthorized")}});
    if (uploadAnswer)
        return *uploadAnswer;
    // Only accepted uploads are stored; unauthorised or overridden ones are missing here but still
    // appear in uploadRequests.
    uploads.append(request.json());
    // With nextUploadNumber at 1, the first accepted upload gets "srv-1" and the next "srv-2".
    const QString id = QStringLiteral("srv-%1").arg(nextUploadNumber++);
    return ScriptedResponse::json(200, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("id"), id}});
}

ScriptedResponse FakeMeetingsApi::detail(const RecordedRequest &request)
{
    if (!authorised(request))
        return ScriptedResponse::json(401, QJsonObject{{QStringLiteral("error"), QStringLiteral("unauthorized")}});
    if (detailAnswer)
        return *detailAnswer;
    // For "/api/meetings/a%20b" the segment is "a%20b" and the looked-up id is "a b"; a deeper
    // path such as "/api/meetings/x/notes" contains a slash and gets 404.
    const QByteArray segment = request.path.mid(detailPrefix.size());
    if (segment.contains('/'))
        return ScriptedResponse::json(404, QJsonObject{{QStringLiteral("error"), QStringLiteral("not_found")}});
    const QString id = QUrl::fromPercentEncoding(segment);
    if (!details.contains(id))
        return ScriptedResponse::json(404, QJsonObject{{QStringLiteral("error"), QStringLiteral("not_found")}});
    return ScriptedResponse::json(200, details.value(id));
}

QList<RecordedRequest> FakeMeetingsApi::listRequests() const
{
    return m_server.requestsTo("GET", listPath);
}

QList<RecordedRequest> FakeMeetingsApi::uploadRequests() const
{
    return m_server.requestsTo("POST", listPath);
}

QList<RecordedRequest> FakeMeetingsApi::detailRequests() const
{
    QList<RecordedRequest> found;
    // Unlike the other accessors, this filters every recorded request by prefix, so it includes
    // detail requests that were answered 401 or 404.
    for (const RecordedRequest &r : m_server.requests()) {
        if (r.method == "GET" && r.path.startsWith(detailPrefix))
            found.append(r);
    }
    return found;
}

} // namespace fakes
