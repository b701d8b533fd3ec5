#pragma once
#include "Network/AuthLoginResponse.h"
#include "Network/AuthProvider.h"
#include "Network/BindRequestBody.h"
#include "Network/BindResponse.h"
#include "Network/LogoutResponse.h"
#include "Network/MeResponse.h"
#include "Network/RefreshResponse.h"
#include "Network/UnbindResponse.h"

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

// The product backend's account API. Stateless: each operation is one request and one decoded
// answer. Failures: AuthError (a non-2xx answer by its status and code, or an unreadable 2xx
// answer as `decode`), URLError when no answer arrives, EncodingError before sending.
namespace AuthEndpoint {

inline constexpr std::chrono::milliseconds timeout{15000};

QCoro::Task<AuthLoginResponse> verifyLogin(AuthProvider provider, QString idToken,
                                           std::optional<QString> displayName = std::nullopt);
// Only the success matters; any JSON answer, or an empty one, is accepted.
QCoro::Task<void> sendCode(QString phone);
QCoro::Task<AuthLoginResponse> loginSMS(QString phone, QString smsCode);
QCoro::Task<RefreshResponse> refresh(QString refreshToken);
QCoro::Task<LogoutResponse> logout(QString accessToken, QString refreshToken);
QCoro::Task<MeResponse> me(QString accessToken);
QCoro::Task<BindResponse> bind(QString accessToken, BindRequestBody body);
QCoro::Task<UnbindResponse> unbind(QString accessToken, AuthProvider provider, QString identifier);

} // namespace AuthEndpoint
