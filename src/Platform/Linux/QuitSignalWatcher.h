#pragma once
#include <QObject>

#include <csignal>
#include <initializer_list>
#include <vector>

class QSocketNotifier;

// Turns the signals that ask a process to end (SIGTERM from the session manager or systemd,
// SIGINT from a terminal, SIGHUP when the terminal goes) into a Qt signal on the event loop. The
// handler itself only writes one byte into a socket pair; everything else runs from the notifier
// that watches the other end. One watcher at a time per process; the signals' former handlers
// come back when it goes.
class QuitSignalWatcher final : public QObject {
    Q_OBJECT
public:
    explicit QuitSignalWatcher(std::initializer_list<int> signalNumbers = {SIGTERM, SIGINT, SIGHUP},
                               QObject *parent = nullptr);
    ~QuitSignalWatcher() override;

    // Whether the socket pair and the handlers are in place.
    bool isWatching() const { return m_notifier != nullptr; }

    // "SIGTERM", "SIGINT", "SIGHUP", else "signal <n>".
    static QString signalName(int signalNumber);

Q_SIGNALS:
    // Once per signal delivered, on the watcher's thread.
    void received(int signalNumber);

private:
    void drain();

    struct Previous {
        int signalNumber;
        struct sigaction action;
    };
    std::vector<Previous> m_previous;
    int m_fds[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
};
