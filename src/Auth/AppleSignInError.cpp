/*
 * Maps each failure case to the message shown to the user and to a fixed log name. Only the
 * appleError message carries Apple's own error value, which every log name leaves out.
 */
#include "Auth/AppleSignInError.h"

QString AppleSignInError::errorDescription() const
{
    switch (m_case) {
    case Case::appleError:
        // The error value from the callback is appended exactly as it was sent.
        return QStringLiteral("Apple 登录失败：") + m_value;
    case Case::invalidUrl:
        return QStringLiteral("Could not build the Apple Sign-In URL.");
    case Case::noIdentityToken:
        return QStringLiteral("Apple Sign-In didn't return an identity token. Please try again.");
    case Case::userCanceled:
        return QStringLiteral("Sign-in canceled.");
    case Case::stateMismatch:
        return QStringLiteral("Apple Sign-In response failed integrity check. Please try again.");
    case Case::timeout:
        return QStringLiteral("Apple 登录超时，请重试。");
    }
    // Reached only for a Case value outside the listed enumerators, which gives an empty message.
    return {};
}

QString AppleSignInError::logName() const
{
    switch (m_case) {
    case Case::appleError:
        return QStringLiteral("AppleSignInError.appleError");
    case Case::invalidUrl:
        return QStringLiteral("AppleSignInError.invalidUrl");
    case Case::noIdentityToken:
        return QStringLiteral("AppleSignInError.noIdentityToken");
    case Case::userCanceled:
        return QStringLiteral("AppleSignInError.userCanceled");
    case Case::stateMismatch:
        return QStringLiteral("AppleSignInError.stateMismatch");
    case Case::timeout:
        return QStringLiteral("AppleSignInError.timeout");
    }
    // The same guard for logging: an unlisted Case value logs under the bare class name.
    return QStringLiteral("AppleSignInError");
}
