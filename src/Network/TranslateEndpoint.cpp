#include "Network/TranslateEndpoint.h"

#include "Network/APIClient.h"

namespace TranslateEndpoint {
QCoro::Task<Response> send(Request request)
{
    // Named first: g++ 12 mishandles some temporaries that live across a co_await.
    QString path = QStringLiteral("/translate");
    QJsonObject body = request.toJson();
    co_return co_await APIClient::post<Response>(std::move(path), std::move(body));
}
} // namespace TranslateEndpoint
