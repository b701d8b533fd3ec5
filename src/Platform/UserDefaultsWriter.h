#pragma once
#include <QJsonObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

// What tells one state of a file from another without reading it: a hand edit in place changes the
// size or the times, a save through a new file (ours, or an editor's) changes the inode too.
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    static FileStamp of(const QString &path);
    bool operator==(const FileStamp &) const = default;
};

// Writes snapshots of the user defaults to their file, one at a time and in order: at once on the
// caller's thread, or behind, on a thread of its own. A snapshot still waiting behind is replaced
// by a newer one, since the newest state holds every change before it. The snapshots are
// implicitly shared copies: the caller keeps changing its own values while one is written.
//
// Each snapshot carries the caller's count of changes it holds; the writer tells which count last
// reached the file and how the file looked right after, so the caller can tell its own writes
// from someone else's edits. A snapshot that cannot be written whole leaves the old file as it was.
class UserDefaultsWriter {
public:
    explicit UserDefaultsWriter(QString path);
    // Writes what is still waiting, then ends the thread.
    ~UserDefaultsWriter();

    UserDefaultsWriter(const UserDefaultsWriter &) = delete;
    UserDefaultsWriter &operator=(const UserDefaultsWriter &) = delete;

    // Writes now, after the write running behind if there is one; drops the snapshot waiting.
    void writeNow(const QJsonObject &values, std::uint64_t generation);
    // Has the snapshot written on the writer's thread, starting at once.
    void writeBehind(const QJsonObject &values, std::uint64_t generation);
    // Returns once nothing waits or runs behind.
    void flush();

    struct Observation {
        std::uint64_t writtenGeneration = 0; // 0: nothing written yet
        FileStamp written;                  // the file right after that write
        FileStamp current;                  // the file now
    };
    // Both at one moment: a write of ours never lands between them.
    Observation observe();

private:
    void run();
    void write(const QJsonObject &values, std::uint64_t generation);

    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<QJsonObject> m_waiting;
    std::uint64_t m_waitingGeneration = 0;
    bool m_writing = false;
    bool m_stopping = false;
    std::uint64_t m_writtenGeneration = 0;
    FileStamp m_written;
    bool m_failing = false; // only the write in progress touches it
    std::thread m_thread;   // started by the first write behind
};
