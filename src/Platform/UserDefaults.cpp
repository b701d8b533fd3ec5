#include "Platform/UserDefaults.h"

#include "Platform/UserDefaultsWriter.h"
#include "Utilities/DebugLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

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
    : QObject(parent)
    , m_path(std::move(filePath))
    , m_writer(std::make_unique<UserDefaultsWriter>(m_path))
{
    reload();
}

UserDefaults::~UserDefaults() = default;

void UserDefaults::flush()
{
    m_writer->flush();
}

void UserDefaults::reload()
{
    m_writer->flush();
    m_values = {};
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        vlog(QStringLiteral("UserDefaults: settings file unreadable, starting empty"));
        return;
    }
    m_values = doc.object();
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
    save(Write::now);
    Q_EMIT valueChanged(key);
}

void UserDefaults::store(const QString &key, const QJsonValue &value, Write write)
{
    m_values.insert(key, value);
    save(write);
    Q_EMIT valueChanged(key);
}

void UserDefaults::save(Write write)
{
    if (write == Write::behind)
        m_writer->writeBehind(m_values);
    else
        m_writer->writeNow(m_values);
}
