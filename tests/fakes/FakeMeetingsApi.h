#pragma once
// The meeting history area of the product backend ("api/meetings"), played on a fake backend
// server: a bearer-checked list, upload and detail over an in-memory set of cloud meetings.
#include "fakes/FakeHttpServer.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace fakes {

class FakeMeetingsApi {
public:
    // Installs the routes on `server`; requests must carry "Authorization: Bearer <token>".
    FakeMeetingsApi(FakeHttpServer &server, QByteArray token);

    void setToken(QByteArray token) { m_token = std::move(token); }

    // The list answer's items, in order, and the details by server id.
    QList<QJsonObject> items;
    QHash<QString, QJsonObject> details;
    // Answers that replace the normal ones (a failure, an odd body, a delay).
    std::optional<ScriptedResponse> listAnswer;
    std::optional<ScriptedResponse> detailAnswer;
    std::optional<ScriptedResponse> uploadAnswer;
    // The id the next upload gets; later uploads count up from it.
    int nextUploadNumber = 1;
    // Bodies of accepted uploads, in order.
    QList<QJsonObject> uploads;

    QList<RecordedRequest> listRequests() const;
    QList<RecordedRequest> detailRequests() const;
    QList<RecordedRequest> uploadRequests() const;

private:
    bool authorised(const RecordedRequest &request) const;
    ScriptedResponse list(const RecordedRequest &request);
    ScriptedResponse upload(const RecordedRequest &request);
    ScriptedResponse detail(const RecordedRequest &request);

    FakeHttpServer &m_server;
    QByteArray m_token;
};

} // namespace fakes
