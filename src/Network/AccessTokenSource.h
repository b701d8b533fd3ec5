#pragma once
#include "Network/AuthTokens.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

// Where bearer calls get their access token: the signed-in session. The calls hold it by QPointer,
// so a session that goes away during a call ends the call as signed out.
class AccessTokenSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The access token to send, refreshed first when it is about to expire; throws when there is none.
    virtual QCoro::Task<QString> validAccessToken() = 0;
    // Refreshes the token pair now, whatever its expiry.
    virtual QCoro::Task<AuthTokens> forceRefresh() = 0;
};
