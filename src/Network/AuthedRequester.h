#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <QCoroTask>

// The signed-in account's authenticated requests to the product backend, as the meeting history
// needs them: the bearer token is added, and an authentication failure refreshes it once and
// resends. Any HTTP answer is returned with its status; only a missing answer throws.
class AuthedRequester : public QObject {
    Q_OBJECT
public:
    struct Reply {
        int status = 0;
        QByteArray body;
    };

    using QObject::QObject;
    ~AuthedRequester() override = default;

    // True while the account holds a token pair.
    virtual bool isSignedIn() const = 0;
    // GET of the base address plus `encodedPath`, with the query items (names and values as plain
    // text, encoded by the implementation) when there are any.
    virtual QCoro::Task<Reply> get(QString encodedPath, QList<QPair<QString, QString>> query) = 0;
    // POST of `json` with Content-Type "application/json".
    virtual QCoro::Task<Reply> postJson(QString encodedPath, QByteArray json) = 0;
};
