#pragma once
#include <QObject>
#include <QStringList>

class QLocalServer;

// One Talwen per user: the first process listens on a local socket that only the user can reach;
// a later launch hands its arguments (the URLs it was started with) to the first and exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The per-user socket name of the application.
    static QString defaultName();

    // True when this process is now the one instance; false when another one took `arguments`.
    bool claim(const QStringList &arguments);

Q_SIGNALS:
    // Arguments forwarded by a later launch (possibly empty: bring the app forward).
    void messageReceived(const QStringList &arguments);

private:
    void acceptConnections();

    QString m_name;
    QLocalServer *m_server = nullptr;
};
