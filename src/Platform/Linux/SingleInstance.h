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

    // Whether a text is one of the application's own URLs ("talwen:" or "talwen-mac:", scheme as
    // written) of a sensible length; nothing else is ever routed.
    static bool isApplicationUrl(const QString &text);
    // The application URLs among command-line arguments, in order.
    static QStringList applicationUrls(const QStringList &arguments);

    static constexpr qsizetype maxUrlLength = 8 * 1024;

Q_SIGNALS:
    // The application URLs forwarded by a later launch of the same user (empty: the launch named
    // none, bring the app forward). A message with arguments none of which is such a URL, or from
    // another user, is dropped.
    void messageReceived(const QStringList &arguments);

private:
    void acceptConnections();

    QString m_name;
    QLocalServer *m_server = nullptr;
};
