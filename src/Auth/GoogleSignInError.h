/*
 * An error value that names which of two sign-in steps failed, and turns that case into text for
 * the user and a fixed name for the log.
 */
#pragma once
#include "Utilities/LocalizedError.h"

// How a Google sign-in can fail besides transport and decoding errors.
class GoogleSignInError : public LocalizedError {
public:
    enum class Case { noAuthorizationCode, tokenExchangeFailed };

    explicit GoogleSignInError(Case c) : m_case(c) {}

    Case errorCase() const { return m_case; }
    QString errorDescription() const override
    {
        switch (m_case) {
        case Case::noAuthorizationCode:
            return QStringLiteral("Failed to get authorization code.");
        case Case::tokenExchangeFailed:
            return QStringLiteral("Failed to exchange authorization code for tokens.");
        }
        // Reached only for a value outside both cases; it then gives an empty text.
        return {};
    }

    QString logName() const override
    {
        // Any case other than noAuthorizationCode logs as tokenExchangeFailed.
        return m_case == Case::noAuthorizationCode ? QStringLiteral("GoogleSignInError.noAuthorizationCode")
                                                   : QStringLiteral("GoogleSignInError.tokenExchangeFailed");
    }

private:
    Case m_case;
};
