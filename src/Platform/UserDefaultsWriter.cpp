#include "Platform/UserDefaultsWriter.h"

#include "Utilities/DebugLog.h"
#include "Utilities/WholeFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <sys/stat.h>

FileStamp FileStamp::of(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changedNs = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

UserDefaultsWriter::UserDefaultsWriter(QString path)
    : m_path(std::move(path))
{
}

UserDefaultsWriter::~UserDefaultsWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void UserDefaultsWriter::writeNow(const QJsonObject &values, std::uint64_t generation)
{
    {
        std::unique_lock lock(m_mutex);
        m_waiting.reset();
        m_changed.wait(lock, [this] { return !m_writing; });
        m_writing = true;
    }
    write(values, generation);
    {
        const std::lock_guard lock(m_mutex);
        m_writing = false;
    }
    m_changed.notify_all();
}

void UserDefaultsWriter::writeBehind(const QJsonObject &values, std::uint64_t generation)
{
    {
        const std::lock_guard lock(m_mutex);
        m_waiting = values;
        m_waitingGeneration = generation;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_changed.notify_all();
}

void UserDefaultsWriter::flush()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_waiting && !m_writing; });
}

UserDefaultsWriter::Observation UserDefaultsWriter::observe()
{
    const std::lock_guard lock(m_mutex);
    return {m_writtenGeneration, m_written, FileStamp::of(m_path)};
}

void UserDefaultsWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return (m_waiting && !m_writing) || (m_stopping && !m_waiting); });
        if (!m_waiting)
            return;
        QJsonObject values = std::move(*m_waiting);
        const std::uint64_t generation = m_waitingGeneration;
        m_waiting.reset();
        m_writing = true;
        lock.unlock();
        write(values, generation);
        values = QJsonObject();
        lock.lock();
        m_writing = false;
        m_changed.notify_all();
    }
}

void UserDefaultsWriter::write(const QJsonObject &values, std::uint64_t generation)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    QString reason;
    bool written = WholeFileWrite::prepare(file, QJsonDocument(values).toJson(QJsonDocument::Indented), &reason);
    if (written) {
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // The rename and the look at its result happen under the lock, so that `observe` never
        // sees our new file without knowing it is ours.
        const std::lock_guard lock(m_mutex);
        written = file.commit();
        if (written) {
            m_writtenGeneration = generation;
            m_written = FileStamp::of(m_path);
        } else {
            reason = file.errorString();
        }
    }
    // One line when writing starts failing and one when it works again, however many writes fail
    // in between: every change tries again with everything, and the old file stays meanwhile.
    if (!written && !m_failing)
        vlog(QStringLiteral("UserDefaults: cannot write the settings file (%1); it stays as it was, "
                            "and the next change tries again").arg(reason));
    else if (written && m_failing)
        vlog(QStringLiteral("UserDefaults: the settings file is written again"));
    m_failing = !written;
}
