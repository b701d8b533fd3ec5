#pragma once
#include "Utilities/LocalizedError.h"

#include <QString>

// How a Sign in with Apple flow can fail.
class AppleSignInError : public LocalizedError {
public:
    enum class Case { appleError, invalidUrl, noIdentityToken, userCanceled, stateMismatch, timeout };

    static AppleSignInError appleError(QString value) { return AppleSignInError(Case::appleError, std::move(value)); }
    static AppleSignInError plain(Case c) { return AppleSignInError(c, {}); }

    Case errorCase() const { return m_case; }
    // appleError: the "error" value Apple sent.
    const QString &value() const { return m_value; }

    QString errorDescription() const override;
    // "AppleSignInError.<case>": the value Apple's callback carried stays out of the log.
    QString logName() const override;

private:
    AppleSignInError(Case c, QString value) : m_case(c), m_value(std::move(value)) {}

    Case m_case;
    QString m_value;
};
