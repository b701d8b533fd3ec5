#include "Platform/UserDefaultsWriter.h"

#include "Utilities/DebugLog.h"
#include "Utilities/WholeFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <utility>

UserDefaultsWriter::UserDefaultsWriter(QString path, qint64 maxBytes, std::function<void()> declined)
    : m_path(std::move(path))
    , m_maxBytes(maxBytes)
    , m_declined(std::move(declined))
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

UserDefaultsWriter::Outcome UserDefaultsWriter::writeNow(const QJsonObject &values, std::uint64_t generation,
                                                         const Basis &basis)
{
    {
        std::unique_lock lock(m_mutex);
        m_waiting.reset();
        m_changed.wait(lock, [this] { return !m_writing; });
        m_writing = true;
    }
    const Outcome outcome = write(values, generation, basis);
    {
        const std::lock_guard lock(m_mutex);
        m_writing = false;
    }
    m_changed.notify_all();
    return outcome;
}

void UserDefaultsWriter::writeBehind(const QJsonObject &values, std::uint64_t generation, const Basis &basis)
{
    {
        const std::lock_guard lock(m_mutex);
        m_waiting = values;
        m_waitingGeneration = generation;
        m_waitingBasis = basis;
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

bool UserDefaultsWriter::takeDeclined()
{
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_lastDeclined, false);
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
        const Basis basis = m_waitingBasis;
        m_waiting.reset();
        m_writing = true;
        lock.unlock();
        const Outcome outcome = write(values, generation, basis);
        values = QJsonObject();
        lock.lock();
        m_writing = false;
        // A snapshot waiting holds every change of this one and is checked the same way.
        const bool handBack = outcome == Outcome::declined && !m_waiting && m_declined;
        m_changed.notify_all();
        if (handBack) {
            lock.unlock();
            m_declined();
            lock.lock();
        }
    }
}

UserDefaultsWriter::Outcome UserDefaultsWriter::write(const QJsonObject &values, std::uint64_t generation,
                                                      const Basis &basis)
{
    const QByteArray bytes = QJsonDocument(values).toJson(QJsonDocument::Indented);
    Outcome outcome = Outcome::failed;
    QString reason;
    if (bytes.size() > m_maxBytes) {
        // The next start would refuse a file this large and begin from nothing.
        reason = QStringLiteral("it would pass the %1 MiB a settings file may have").arg(m_maxBytes / (1024 * 1024));
    } else {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        WholeFileWrite::Prepared file(m_path);
        if (file.write(bytes, &reason, 0600)) {
            // The look at the file, the rename and the look at its result happen under the lock, so
            // that `observe` never sees our new file without knowing it is ours.
            const std::lock_guard lock(m_mutex);
            // Whichever is newer: the caller's look, or our own write since.
            const FileStamp expected = m_writtenGeneration == basis.afterGeneration ? basis.seen : m_written;
            switch (file.commit(&reason, expected)) {
            case WholeFileWrite::Prepared::Commit::replaced:
                outcome = Outcome::written;
                m_writtenGeneration = generation;
                m_written = file.placed();
                m_lastDeclined = false;
                break;
            case WholeFileWrite::Prepared::Commit::changedMeanwhile:
                m_lastDeclined = true;
                return Outcome::declined;
            case WholeFileWrite::Prepared::Commit::failed:
                break;
            }
        }
    }
    const bool written = outcome == Outcome::written;
    // One line when writing starts failing and one when it works again, however many writes fail
    // in between: every change tries again with everything, and the old file stays meanwhile.
    if (!written && !m_failing)
        vlog(QStringLiteral("UserDefaults: cannot write the settings file (%1); it stays as it was, "
                            "and the next change tries again").arg(reason));
    else if (written && m_failing)
        vlog(QStringLiteral("UserDefaults: the settings file is written again"));
    m_failing = !written;
    return outcome;
}
