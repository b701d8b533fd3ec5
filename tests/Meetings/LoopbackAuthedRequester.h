/*
 * Implements AuthedRequester for tests by sending each GET or POST through HttpTransport to
 * APIClient's base URL, with the current token as a bearer header. get and postJson only shape the
 * request. send builds the URL, adds headers and body, and handles a 401. The public fields let a
 * test sign the session out, preset a replacement token and count the swaps.
 */
#pragma once
// The account's authenticated requests as the tests need them: a bearer token on every request to
// the product backend's address (a loopback fake), one refresh and resend after a 401.
#include "Network/APIClient.h"
#include "Network/AuthedRequester.h"
#include "Network/HttpTransport.h"
#include "Network/UrlBuilder.h"
#include "Network/URLError.h"

namespace meeting_tests {

class LoopbackAuthedRequester : public AuthedRequester {
public:
    explicit LoopbackAuthedRequester(QByteArray token, QObject *parent = nullptr)
        : AuthedRequester(parent), token(std::move(token))
    {
    }

    // refreshedToken stays empty unless a test sets it; while it is empty, a 401 goes back to the
    // caller without any retry.
    bool signedIn = true;
    QByteArray token;
    QByteArray refreshedToken;
    int refreshCount = 0;

    bool isSignedIn() const override { return signedIn; }

    QCoro::Task<Reply> get(QString encodedPath, QList<QPair<QString, QString>> query) override
    {
        return send("GET", std::move(encodedPath), UrlBuilder::query(query), {});
    }
    QCoro::Task<Reply> postJson(QString encodedPath, QByteArray json) override
    {
        return send("POST", std::move(encodedPath), {}, std::move(json));
    }

private:
    QCoro::Task<Reply> send(QByteArray method, QString path, QByteArray query, QByteArray body)
    {
        const auto url = UrlBuilder::join(APIClient::baseURL(), path, query);
        if (!url)
            throw URLError(URLError::Code::badURL);
        // Only attempt 0 may retry, so a second 401 is returned as it is. The swapped token stays
        // in place for every later request, and refreshCount grows by one per swap.
        for (int attempt = 0;; ++attempt) {
            HttpTransport::Request request;
            request.method = method;
            request.url = *url;
            request.headers.append(HttpTransport::Header("Authorization", "Bearer " + token));
            if (method == "POST") {
                request.headers.append(HttpTransport::Header("Content-Type", "application/json"));
                request.body = body;
                request.hasBody = true;
            }
            const HttpTransport::Response response = co_await HttpTransport::send(request);
            if (response.status == 401 && attempt == 0 && !refreshedToken.isEmpty()) {
                token = refreshedToken;
                ++refreshCount;
                continue;
            }
            co_return Reply{response.status, response.body};
        }
    }
};

} // namespace meeting_tests
