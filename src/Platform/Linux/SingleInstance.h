#pragma once
#include "Utilities/TimerSource.h"

#include <QObject>
#include <QStringList>

#include <chrono>
#include <memory>
#include <vector>

class QLocalServer;
class QLocalSocket;

// One Talwen per user: the first process listens on a local socket that only the user can reach;
// a later launch hands its arguments (the URLs it was started with) to the first and exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // A peer that has not delivered its whole message this long after connecting is dropped, and
    // at most this many are heard at once (a newcomer beyond that pushes out the oldest).
    static constexpr std::chrono::seconds peerDeadline{5};
    static constexpr int maxPeers = 8;

    // `timers` drive the peers' deadline (Qt timers unless a test gives its own).
    explicit SingleInstance(QString name, QObject *parent = nullptr, std::shared_ptr<TimerSource> timers = {});
    ~SingleInstance() override;

    // The per-user socket name of the application.
    static QString defaultName();

    // True when this process is now the one instance; false when another one took `arguments`.
    // The one instance holds a lock file beside the socket ("<name>.lock") for its lifetime, so
    // of starts at the same instant exactly one stays.
    bool claim(const QStringList &arguments);

    // Whether a text is one of the application's own URLs ("talwen:" or "talwen-mac:", in any
    // case) of a sensible length; nothing else is ever routed.
    static bool isApplicationUrl(const QString &text);
    // The application URLs among command-line arguments, in order.
    static QStringList applicationUrls(const QStringList &arguments);

    static constexpr qsizetype maxUrlLength = 8 * 1024;

    // The peers being heard right now.
    int peerCount() const { return int(m_peers.size()); }
    // A page request handed over beside the URLs: "--page=" and a name of 1 to 64 ASCII letters.
    static QString pageMessage(const QString &page);
    static bool isPageMessage(const QString &text);
    // What a message may carry on: its application URLs and page requests, in order.
    static QStringList forwardable(const QStringList &arguments);

Q_SIGNALS:
    // The application URLs and page requests forwarded by a later launch of the same user (empty:
    // the launch named none, bring the app forward). A message with arguments none of which is
    // such a URL or request, or from another user, is dropped.
    void messageReceived(const QStringList &arguments);

private:
    struct Peer;

    enum class Lock { taken, held, unavailable };
    QString lockPath() const;
    Lock tryLock();
    bool handOver(const QStringList &arguments);
    void acceptConnections();
    void read(Peer *peer);
    void drop(Peer *peer);

    QString m_name;
    QLocalServer *m_server = nullptr;
    int m_lock = -1; // the lock file while this object exists
    std::shared_ptr<TimerSource> m_timers;
    std::vector<std::unique_ptr<Peer>> m_peers; // oldest first
};
