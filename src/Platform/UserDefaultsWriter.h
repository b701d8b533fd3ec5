#pragma once
#include "Utilities/FileStamp.h"

#include <QJsonObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Writes snapshots of the user defaults to their file, one at a time and in order: at once on the
// caller's thread, or behind, on a thread of its own. A snapshot still waiting behind is replaced
// by a newer one, since the newest state holds every change before it. The snapshots are
// implicitly shared copies: the caller keeps changing its own values while one is written.
//
// Each snapshot carries the caller's count of changes it holds; the writer tells which count last
// reached the file and how the file looked right after, so the caller can tell its own writes
// from someone else's edits. A snapshot that cannot be written whole leaves the old file as it was,
// and so does one larger than the file may be, since it could not be read back.
//
// A snapshot also carries how the file looked when the caller last read or wrote it. Right before
// the rename the writer looks again: a file edited since is left alone and the write is declined,
// so that the caller can take the edit in and write again. The caller learns of a declined write
// behind through `declined` (called on the writer's thread) and `takeDeclined`.
class UserDefaultsWriter {
public:
    struct Basis {
        FileStamp seen;                   // the file as the caller last read or wrote it
        std::uint64_t afterGeneration = 0; // the last write of ours the caller knew of then
    };
    enum class Outcome { written, failed, declined };

    UserDefaultsWriter(QString path, qint64 maxBytes, std::function<void()> declined = {});
    // Writes what is still waiting, then ends the thread.
    ~UserDefaultsWriter();

    UserDefaultsWriter(const UserDefaultsWriter &) = delete;
    UserDefaultsWriter &operator=(const UserDefaultsWriter &) = delete;

    // Writes now, after the write running behind if there is one; drops the snapshot waiting.
    Outcome writeNow(const QJsonObject &values, std::uint64_t generation, const Basis &basis);
    // Has the snapshot written on the writer's thread, starting at once.
    void writeBehind(const QJsonObject &values, std::uint64_t generation, const Basis &basis);
    // Returns once nothing waits or runs behind.
    void flush();
    // Whether the last write was declined because of an edit; asking clears it.
    bool takeDeclined();

    struct Observation {
        std::uint64_t writtenGeneration = 0; // 0: nothing written yet
        FileStamp written;                  // the file right after that write
        FileStamp current;                  // the file now
    };
    // Both at one moment: a write of ours never lands between them.
    Observation observe();

private:
    void run();
    Outcome write(const QJsonObject &values, std::uint64_t generation, const Basis &basis);

    const QString m_path;
    const qint64 m_maxBytes;
    const std::function<void()> m_declined;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<QJsonObject> m_waiting;
    std::uint64_t m_waitingGeneration = 0;
    Basis m_waitingBasis;
    bool m_writing = false;
    bool m_stopping = false;
    std::uint64_t m_writtenGeneration = 0;
    FileStamp m_written;
    bool m_lastDeclined = false;
    bool m_failing = false; // only the write in progress touches it
    std::thread m_thread;   // started by the first write behind
};
