#pragma once
#include "Utilities/LocalizedError.h"

#include <QString>

#include <cstdint>
#include <optional>

// Failures of the account calls and of the bearer requests, most of them selected by the
// backend's error code together with the HTTP status.
class AuthError : public LocalizedError {
public:
    enum class Case {
        missingField,
        invalidField,
        invalidIdToken,
        httpError,
        decode,
        network,
        invalidPhone,
        invalidCode,
        codeExpired,
        alreadySameAccount,
        cannotUnbindLastCredential,
        missingToken,
        tokenExpired,
        invalidToken,
        tokenRevoked,
        wrongTokenType,
        userNotFound,
        noExistingAccount,
        identityAlreadyRegistered,
        mergeFailed,
        internalError,
    };

    static AuthError missingField(QString name);
    static AuthError invalidField(QString name);
    static AuthError invalidIdToken(std::optional<QString> detail);
    static AuthError httpError(std::int64_t status, std::optional<QString> body);
    static AuthError decode(QString underlying);
    static AuthError network(QString message);
    // The cases without values.
    static AuthError plain(Case c);

    // The error for a failed account or bearer call: `errorCode` and `detail` are the "error" and
    // "detail" of the answer body, absent when the body did not hold them.
    static AuthError from(std::int64_t httpStatus, const std::optional<QString> &errorCode,
                          const std::optional<QString> &detail);

    Case errorCase() const { return m_case; }
    // missingField, invalidField: the field's name.
    const QString &name() const { return m_text; }
    // invalidIdToken: the detail.
    const std::optional<QString> &detail() const { return m_optionalText; }
    // httpError: the status and the body (the server code, or else the detail).
    std::int64_t status() const { return m_status; }
    const std::optional<QString> &body() const { return m_optionalText; }
    // decode: what the decoder reported; network: the message.
    const QString &underlying() const { return m_text; }
    const QString &message() const { return m_text; }

    // True when the stored session is no longer accepted by the backend.
    bool rejectsSession() const;

    QString errorDescription() const override;

private:
    explicit AuthError(Case c) : m_case(c) {}

    Case m_case;
    QString m_text;
    std::optional<QString> m_optionalText;
    std::int64_t m_status = 0;
};
