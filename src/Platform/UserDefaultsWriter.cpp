#include "Platform/UserDefaultsWriter.h"

#include "Utilities/DebugLog.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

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

void UserDefaultsWriter::writeNow(const QJsonObject &values)
{
    {
        std::unique_lock lock(m_mutex);
        m_waiting.reset();
        m_changed.wait(lock, [this] { return !m_writing; });
        m_writing = true;
    }
    write(values);
    {
        const std::lock_guard lock(m_mutex);
        m_writing = false;
    }
    m_changed.notify_all();
}

void UserDefaultsWriter::writeBehind(const QJsonObject &values)
{
    {
        const std::lock_guard lock(m_mutex);
        m_waiting = values;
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

void UserDefaultsWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return (m_waiting && !m_writing) || (m_stopping && !m_waiting); });
        if (!m_waiting)
            return;
        QJsonObject values = std::move(*m_waiting);
        m_waiting.reset();
        m_writing = true;
        lock.unlock();
        write(values);
        values = QJsonObject();
        lock.lock();
        m_writing = false;
        m_changed.notify_all();
    }
}

void UserDefaultsWriter::write(const QJsonObject &values) const
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        vlog(QStringLiteral("UserDefaults: cannot write the settings file"));
        return;
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(QJsonDocument(values).toJson(QJsonDocument::Indented));
    if (!file.commit())
        vlog(QStringLiteral("UserDefaults: cannot write the settings file"));
}
