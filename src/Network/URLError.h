#pragma once
#include "Utilities/LocalizedError.h"

// A request that got no usable HTTP answer: the transport failed, or the answer could not be used
// at all. The texts are short ones of our own; Qt's error strings hold the whole address and
// must never reach a user or the log.
class URLError : public LocalizedError {
public:
    enum class Code {
        badURL,
        timedOut,
        cannotConnectToHost,
        cannotFindHost,
        networkConnectionLost,
        secureConnectionFailed,
        badServerResponse,
        cannotParseResponse,
        cancelled,
        unknown,
    };

    explicit URLError(Code code) : m_code(code) {}

    Code code() const { return m_code; }
    QString errorDescription() const override;
    // A stable name for log lines ("timedOut").
    QString codeName() const;

private:
    Code m_code;
};
