/*
 * Declares one error type whose case decides which stored values mean anything: quotaExceeded
 * carries seconds and a plan, httpError carries a status, and the rest carry nothing. Instances
 * come only from the static factories, because the constructor is private.
 */
#pragma once
#include "Utilities/LocalizedError.h"

#include <QString>

#include <cstdint>

// Refusals and malformed answers of the anonymous voice-typing requests and of the quota request.
class APIError : public LocalizedError {
public:
    enum class Case {
        quotaExceeded,
        httpError,
        invalidResponse,
        forbidden,
        loginRequired,
        anonymousNotAllowed,
        proOnlyTopup,
    };

    static APIError quotaExceeded(double totalSeconds, QString plan);
    static APIError httpError(std::int64_t statusCode);
    static APIError invalidResponse() { return APIError(Case::invalidResponse); }
    static APIError forbidden() { return APIError(Case::forbidden); }
    static APIError loginRequired() { return APIError(Case::loginRequired); }
    static APIError anonymousNotAllowed() { return APIError(Case::anonymousNotAllowed); }
    static APIError proOnlyTopup() { return APIError(Case::proOnlyTopup); }

    // The accessors below do not check the case; read on another case, they return the defaults.
    Case errorCase() const { return m_case; }
    // Values of quotaExceeded.
    double totalSeconds() const { return m_totalSeconds; }
    const QString &plan() const { return m_plan; }
    // Value of httpError.
    std::int64_t statusCode() const { return m_statusCode; }

    QString errorDescription() const override;

private:
    // Private, so each value is made by a factory and a case never pairs with another case's
    // values.
    explicit APIError(Case c) : m_case(c) {}

    Case m_case;
    // Left at 0 and empty except where quotaExceeded or httpError sets them.
    double m_totalSeconds = 0;
    QString m_plan;
    std::int64_t m_statusCode = 0;
};
