#include "Platform/UserDefaults.h"

#include "Platform/UserDefaultsWriter.h"
#include "Utilities/DebugLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include <utility>

namespace {
// Binary data is kept as {"$data": "<base64>"} so it can be told from a stored object.
const QString dataTag = QStringLiteral("$data");

bool isData(const QJsonValue &v)
{
    return v.isObject() && v.toObject().size() == 1 && v.toObject().value(dataTag).isString();
}
} // namespace

UserDefaults &UserDefaults::standard()
{
    static auto *instance = new UserDefaults(standardPath());
    return *instance;
}

QString UserDefaults::standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/talwen/defaults.json");
}

UserDefaults::UserDefaults(QString filePath, QObject *parent)
    : UserDefaults(std::move(filePath), &UserDefaults::readFile, parent)
{
}

UserDefaults::UserDefaults(QString filePath, FileReader reader, QObject *parent)
    : QObject(parent)
    , m_path(std::move(filePath))
    , m_reader(std::move(reader))
    , m_writer(std::make_unique<UserDefaultsWriter>(m_path))
{
    reload();
}

UserDefaults::FileRead UserDefaults::readFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {FileRead::Outcome::Unopenable, {}};
    return {FileRead::Outcome::Read, file.readAll()};
}

namespace {
std::optional<QJsonObject> parseObject(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}
} // namespace

UserDefaults::~UserDefaults() = default;

void UserDefaults::flush()
{
    m_writer->flush();
}

void UserDefaults::reload()
{
    m_writer->flush();
    m_values = {};
    m_fileState = FileState::Usable;
    m_changedWhileBlocked.clear();
    m_blockedWriteLogged = false;
    const FileRead read = m_reader(m_path);
    switch (read.outcome) {
    case FileRead::Outcome::Missing:
        return;
    case FileRead::Outcome::Unopenable:
        m_fileState = FileState::Unopenable;
        vlog(QStringLiteral("UserDefaults: settings file cannot be opened, starting empty"));
        return;
    case FileRead::Outcome::Read:
        break;
    }
    if (auto values = parseObject(read.bytes)) {
        m_values = std::move(*values);
        return;
    }
    m_fileState = FileState::Damaged;
    vlog(QStringLiteral("UserDefaults: settings file unreadable, starting empty"));
}

bool UserDefaults::contains(const QString &key) const
{
    return m_values.contains(key);
}

std::optional<bool> UserDefaults::boolValue(const QString &key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

std::optional<QString> UserDefaults::stringValue(const QString &key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<double> UserDefaults::numberValue(const QString &key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isDouble())
        return std::nullopt;
    return v.toDouble();
}

std::optional<QByteArray> UserDefaults::dataValue(const QString &key) const
{
    const QJsonValue v = m_values.value(key);
    if (!isData(v))
        return std::nullopt;
    return QByteArray::fromBase64(v.toObject().value(dataTag).toString().toLatin1());
}

std::optional<QJsonValue> UserDefaults::objectValue(const QString &key) const
{
    const QJsonValue v = m_values.value(key);
    if (v.isUndefined() || isData(v))
        return std::nullopt;
    return v;
}

void UserDefaults::setBool(const QString &key, bool value) { store(key, value); }
void UserDefaults::setString(const QString &key, const QString &value) { store(key, value); }
void UserDefaults::setNumber(const QString &key, double value) { store(key, value); }

void UserDefaults::setData(const QString &key, const QByteArray &value, Write write)
{
    store(key, QJsonObject{{dataTag, QString::fromLatin1(value.toBase64())}}, write);
}

void UserDefaults::setObject(const QString &key, const QJsonValue &value)
{
    store(key, value);
}

void UserDefaults::remove(const QString &key)
{
    if (!m_values.contains(key))
        return;
    m_values.remove(key);
    if (m_fileState == FileState::Unopenable)
        m_changedWhileBlocked.insert(key);
    save(Write::now);
    Q_EMIT valueChanged(key);
}

void UserDefaults::store(const QString &key, const QJsonValue &value, Write write)
{
    m_values.insert(key, value);
    if (m_fileState == FileState::Unopenable)
        m_changedWhileBlocked.insert(key);
    save(write);
    Q_EMIT valueChanged(key);
}

bool UserDefaults::recoverReadableFile()
{
    const FileRead read = m_reader(m_path);
    if (read.outcome == FileRead::Outcome::Unopenable)
        return false;
    const QSet<QString> changed = std::exchange(m_changedWhileBlocked, {});
    m_blockedWriteLogged = false;
    m_fileState = FileState::Usable;
    if (read.outcome == FileRead::Outcome::Missing)
        return true;
    const std::optional<QJsonObject> onDisk = parseObject(read.bytes);
    if (!onDisk) {
        // Readable now but damaged: it is set aside like one found at launch.
        m_fileState = FileState::Damaged;
        return true;
    }
    // The file's values come back; what was written meanwhile wins over them.
    QJsonObject merged = *onDisk;
    for (const QString &key : changed) {
        if (m_values.contains(key))
            merged.insert(key, m_values.value(key));
        else
            merged.remove(key);
    }
    QStringList differing;
    for (auto it = merged.begin(); it != merged.end(); ++it) {
        if (m_values.value(it.key()) != it.value())
            differing.append(it.key());
    }
    for (auto it = m_values.begin(); it != m_values.end(); ++it) {
        if (!merged.contains(it.key()))
            differing.append(it.key());
    }
    m_values = std::move(merged);
    vlog(QStringLiteral("UserDefaults: settings file readable again, writing resumes"));
    for (const QString &key : differing)
        Q_EMIT valueChanged(key);
    return true;
}

bool UserDefaults::setDamagedFileAside()
{
    if (!QFile::exists(m_path)) {
        m_fileState = FileState::Usable;
        return true;
    }
    const QString base = m_path + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString kept = base;
    for (int n = 2; QFile::exists(kept); ++n)
        kept = base + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(m_path, kept)) {
        if (!m_blockedWriteLogged)
            vlog(QStringLiteral("UserDefaults: cannot set the unreadable settings file aside, not writing ") + m_path);
        m_blockedWriteLogged = true;
        return false;
    }
    vlog(QStringLiteral("UserDefaults: the settings file could not be read; it is kept as ") + kept);
    m_fileState = FileState::Usable;
    m_blockedWriteLogged = false;
    return true;
}

void UserDefaults::save(Write write)
{
    // The file's state is settled here, on the caller's thread, before anything is handed to the
    // writer: a file that cannot be opened is never written over, and a damaged one is set aside
    // before the first write, behind or not.
    if (m_fileState == FileState::Unopenable && !recoverReadableFile()) {
        if (!m_blockedWriteLogged)
            vlog(QStringLiteral("UserDefaults: settings file cannot be opened, not writing ") + m_path);
        m_blockedWriteLogged = true;
        return;
    }
    if (m_fileState == FileState::Damaged && !setDamagedFileAside())
        return;
    if (write == Write::behind)
        m_writer->writeBehind(m_values);
    else
        m_writer->writeNow(m_values);
}
