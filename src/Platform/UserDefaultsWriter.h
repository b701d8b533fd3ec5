#pragma once
#include <QJsonObject>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// Writes snapshots of the user defaults to their file, one at a time and in order: at once on the
// caller's thread, or behind, on a thread of its own. A snapshot still waiting behind is replaced
// by a newer one, since the newest state holds every change before it. The snapshots are
// implicitly shared copies: the caller keeps changing its own values while one is written.
class UserDefaultsWriter {
public:
    explicit UserDefaultsWriter(QString path);
    // Writes what is still waiting, then ends the thread.
    ~UserDefaultsWriter();

    UserDefaultsWriter(const UserDefaultsWriter &) = delete;
    UserDefaultsWriter &operator=(const UserDefaultsWriter &) = delete;

    // Writes now, after the write running behind if there is one; drops the snapshot waiting.
    void writeNow(const QJsonObject &values);
    // Has the snapshot written on the writer's thread, starting at once.
    void writeBehind(const QJsonObject &values);
    // Returns once nothing waits or runs behind.
    void flush();

private:
    void run();
    void write(const QJsonObject &values) const;

    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<QJsonObject> m_waiting;
    bool m_writing = false;
    bool m_stopping = false;
    std::thread m_thread; // started by the first write behind
};
