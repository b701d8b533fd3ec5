#pragma once
#include "Utilities/LocalizedError.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <optional>

// The local call backend's translated-call requests, and the call backend's address that the
// other call clients share. No bearer token and no user id travel with these requests.
namespace PhoneEndpoint {

// The call backend's address (build setting, "http://127.0.0.1:3004" by default; a loopback
// override in tests).
QUrl baseURL();

struct StartTranslationRequest {
    QString callId;
    QString phoneNumber;
    QString userLanguage;
    QString targetLanguage;

    QJsonObject toJson() const;
    // The wire body: compact JSON with the keys in the order above.
    QByteArray toJsonBytes() const;
};

struct StartTranslationResponse {
    bool success = false; // returned as sent, not examined
    QString callId;
    QString status;

    static StartTranslationResponse fromJson(const QJsonValue &json);
};

// A refused start: the backend's {"error", "detail"}. The caller shows its fields.
class ApiError : public LocalizedError {
public:
    ApiError(QString error, std::optional<QString> detail) : m_error(std::move(error)), m_detail(std::move(detail)) {}

    static ApiError fromJson(const QJsonValue &json);

    const QString &error() const { return m_error; }
    const std::optional<QString> &detail() const { return m_detail; }
    QString errorDescription() const override { return m_detail.value_or(m_error); }

private:
    QString m_error;
    std::optional<QString> m_detail;
};

inline constexpr std::chrono::milliseconds startTimeout{15000};
inline constexpr std::chrono::milliseconds hangupTimeout{10000};

// POST "translate-calls". Throws ApiError for a non-2xx answer with an "error" object,
// URLError::cannotParseResponse for any other non-2xx answer, DecodingError for a 2xx answer of
// the wrong shape, URLError when no answer arrives, EncodingError before sending.
QCoro::Task<StartTranslationResponse> startTranslationCall(StartTranslationRequest request);

// POST "translate-calls/<call id>/hangup" without a body: true for a 2xx answer, false for any
// other status. Throws URLError only, when no answer arrives.
QCoro::Task<bool> hangupTranslationCall(QString callId);

// "tr_" and the current time in whole milliseconds since 1970. Strictly increasing within the
// process: two ids made in the same millisecond still differ (the later one is one higher).
QString newTranslationCallId();

} // namespace PhoneEndpoint
