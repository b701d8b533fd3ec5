#include "Network/SessionEndpoint.h"

#include "Network/APIClient.h"

namespace SessionEndpoint {
QCoro::Task<Response> send(Request request)
{
    // Named first: g++ 12 mishandles some temporaries that live across a co_await.
    QString path = QStringLiteral("/session");
    QJsonObject body = request.toJson();
    co_return co_await APIClient::post<Response>(std::move(path), std::move(body));
}
} // namespace SessionEndpoint
