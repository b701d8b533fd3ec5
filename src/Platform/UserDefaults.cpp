#include "Platform/UserDefaults.h"

#include "Platform/UserDefaultsWriter.h"
#include "Utilities/DebugLog.h"
#include "Utilities/RegularFile.h"
#include "Utilities/WholeFileWrite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QStringList>

#include <unistd.h>

#include <utility>

namespace {
// Binary data is kept as {"$data": "<base64>"} so it can be told from a stored object.
const QString dataTag = QStringLiteral("$data");

bool isData(const QJsonValue &v)
{
    return v.isObject() && v.toObject().size() == 1 && v.toObject().value(dataTag).isString();
}

// A string read out of an object shares that object's storage, so holding it would make every
// later change copy the whole store; this copy stands alone.
QJsonValue ownCopy(const QJsonValue &v)
{
    return v.isString() ? QJsonValue(v.toString()) : v;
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
    , m_writer(std::make_unique<UserDefaultsWriter>(m_path, maxFileBytes, [this] {
        // From the writer's thread: the store's thread takes the edit in and writes again.
        QMetaObject::invokeMethod(this, &UserDefaults::writeAgainAfterEdit, Qt::QueuedConnection);
    }))
{
    removeStaleTemporaryFiles();
    reload();
}

UserDefaults::FileRead UserDefaults::readFile(const QString &path)
{
    return RegularFile::read(path, maxFileBytes);
}

namespace {
// When this process started, on the wall clock; absent where /proc cannot tell.
std::optional<QDateTime> processStart()
{
    QFile self(QStringLiteral("/proc/self/stat"));
    QFile system(QStringLiteral("/proc/stat"));
    if (!self.open(QIODevice::ReadOnly) || !system.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = self.readAll();
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return std::nullopt;
    // Fields after the program name start at the third, the state; the start time is the 22nd.
    const QList<QByteArray> fields = stat.mid(nameEnd + 1).simplified().split(' ');
    if (fields.size() < 20)
        return std::nullopt;
    bool ticksOk = false;
    const qlonglong ticks = fields.at(19).toLongLong(&ticksOk);
    qlonglong bootSeconds = -1;
    for (const QByteArray &line : system.readAll().split('\n')) {
        if (line.startsWith("btime "))
            bootSeconds = line.mid(6).trimmed().toLongLong();
    }
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (!ticksOk || bootSeconds <= 0 || ticksPerSecond <= 0)
        return std::nullopt;
    // The boot time is cut to whole seconds, so this is never later than the real start.
    return QDateTime::fromMSecsSinceEpoch(bootSeconds * 1000 + ticks * 1000 / ticksPerSecond, Qt::UTC);
}
} // namespace

void UserDefaults::removeStaleTemporaryFiles() const
{
    // A save killed between writing its temporary file and renaming it leaves a full copy behind,
    // under a hidden name only the store makes. Only such names, only regular files, and only ones
    // older than this process (a store of this process may be writing one right now) go; a copy
    // the user keeps beside the file has another name, whatever its age.
    const std::optional<QDateTime> started = processStart();
    if (!started)
        return;
    const QFileInfo file(m_path);
    QDir folder = file.absoluteDir();
    int removed = 0;
    const QFileInfoList entries = folder.entryInfoList({WholeFileWrite::temporaryPrefix(file.fileName()) + QLatin1Char('*')},
                                                       QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (!WholeFileWrite::isTemporaryOf(entry.fileName(), file.fileName()) || entry.isSymLink() || !entry.isFile())
            continue;
        if (entry.lastModified() >= *started)
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            ++removed;
    }
    if (removed > 0)
        vlog(QStringLiteral("UserDefaults: removed %1 stale temporary settings files").arg(removed));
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

UserDefaults::~UserDefaults()
{
    flush();
}

void UserDefaults::flush()
{
    m_writer->flush();
    // A write behind that met an edit is written again now, the edit taken in.
    for (int round = 0; round < maxWriteAttempts && m_writer->takeDeclined(); ++round) {
        save(Write::now);
        m_writer->flush();
    }
}

void UserDefaults::writeAgainAfterEdit()
{
    if (m_writer->takeDeclined())
        save(Write::behind);
}

void UserDefaults::reload()
{
    flush();
    m_values = {};
    m_fileState = FileState::Usable;
    m_unwritten.clear();
    m_blockedWriteLogged = false;
    // The file's look is taken before it is read: an edit in between is seen, and read, next time.
    const UserDefaultsWriter::Observation seen = m_writer->observe();
    m_writtenGeneration = seen.writtenGeneration;
    m_fileStamp = seen.current;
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
    noteChange(key);
    m_values.remove(key);
    save(Write::now);
    Q_EMIT valueChanged(key);
}

void UserDefaults::store(const QString &key, const QJsonValue &value, Write write)
{
    noteChange(key);
    m_values.insert(key, value);
    save(write);
    Q_EMIT valueChanged(key);
}

void UserDefaults::noteChange(const QString &key)
{
    // What reached the file since is no longer this store's own change: the key's file value is
    // taken from now on.
    takeWrittenChanges(m_writer->observe());
    ++m_generation;
    auto it = m_unwritten.find(key);
    if (it == m_unwritten.end())
        it = m_unwritten.insert(key, {ownCopy(m_values.value(key)), 0});
    it->generation = m_generation;
}

void UserDefaults::takeWrittenChanges(const UserDefaultsWriter::Observation &seen)
{
    if (seen.writtenGeneration == m_writtenGeneration)
        return;
    m_writtenGeneration = seen.writtenGeneration;
    m_fileStamp = seen.written;
    for (auto it = m_unwritten.begin(); it != m_unwritten.end();) {
        if (it->generation <= m_writtenGeneration)
            it = m_unwritten.erase(it);
        else
            ++it;
    }
}

void UserDefaults::mergeFile(const QJsonObject &onDisk, QStringList &announced)
{
    // The file's values for every key; this store's unwritten changes on top. Where the file
    // changed a key this store changed too, this store's value wins.
    QJsonObject merged = onDisk;
    QStringList taken;
    QStringList overruled;
    for (auto it = m_unwritten.begin(); it != m_unwritten.end(); ++it) {
        const QJsonValue ours = m_values.value(it.key());
        const QJsonValue theirs = onDisk.value(it.key());
        if (theirs != it->fileValue && theirs != ours)
            overruled.append(it.key());
        if (ours.isUndefined())
            merged.remove(it.key());
        else
            merged.insert(it.key(), ours);
        it->fileValue = ownCopy(theirs);
    }
    for (auto it = merged.begin(); it != merged.end(); ++it) {
        if (m_values.value(it.key()) != it.value())
            taken.append(it.key());
    }
    for (auto it = m_values.begin(); it != m_values.end(); ++it) {
        if (!merged.contains(it.key()))
            taken.append(it.key());
    }
    m_values = std::move(merged);
    for (const QString &key : std::as_const(taken)) {
        if (!announced.contains(key))
            announced.append(key);
    }
    if (taken.isEmpty() && overruled.isEmpty())
        return;
    QString line = QStringLiteral("UserDefaults: the settings file was edited while Talwen ran; taken from it: ")
        + (taken.isEmpty() ? QStringLiteral("nothing") : taken.join(QStringLiteral(", ")));
    if (!overruled.isEmpty())
        line += QStringLiteral("; Talwen's own newer value kept for: ") + overruled.join(QStringLiteral(", "));
    vlog(line);
}

bool UserDefaults::settleFile(QStringList &announced)
{
    const UserDefaultsWriter::Observation seen = m_writer->observe();
    takeWrittenChanges(seen);
    // A file that could not be opened is tried again on every write; any other only when it
    // changed since this store last read or wrote it.
    if (m_fileState != FileState::Unopenable && seen.current == m_fileStamp) {
        return m_fileState != FileState::Damaged || setDamagedFileAside();
    }
    const bool wasBlocked = m_fileState == FileState::Unopenable;
    const FileRead read = m_reader(m_path);
    m_fileStamp = seen.current;
    switch (read.outcome) {
    case FileRead::Outcome::Unopenable:
        m_fileState = FileState::Unopenable;
        if (!m_blockedWriteLogged)
            vlog(QStringLiteral("UserDefaults: settings file cannot be opened, not writing ") + m_path);
        m_blockedWriteLogged = true;
        return false;
    case FileRead::Outcome::Missing:
        // Gone: what this store holds is written in full.
        m_fileState = FileState::Usable;
        break;
    case FileRead::Outcome::Read:
        if (const std::optional<QJsonObject> onDisk = parseObject(read.bytes)) {
            m_fileState = FileState::Usable;
            mergeFile(*onDisk, announced);
        } else {
            // Damaged: set aside like one found at launch.
            m_fileState = FileState::Damaged;
        }
        break;
    }
    if (wasBlocked) {
        m_blockedWriteLogged = false;
        vlog(QStringLiteral("UserDefaults: settings file readable again, writing resumes"));
    }
    return m_fileState != FileState::Damaged || setDamagedFileAside();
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
    // writer: a file that cannot be opened is never written over, a damaged one is set aside
    // before the first write, behind or not, and an edit made since the last read or write is
    // taken in. An edit that lands while the writer works declines its write: it is taken in the
    // same way, and written again.
    QStringList announced;
    for (int attempt = 1; settleFile(announced); ++attempt) {
        const UserDefaultsWriter::Basis basis{m_fileStamp, m_writtenGeneration};
        // Behind, the writer hands a declined write back; an editor saving without pause would
        // keep a write now from ever landing, so it goes behind after a few tries.
        if (write == Write::behind || attempt == maxWriteAttempts) {
            m_writer->writeBehind(m_values, m_generation, basis);
            break;
        }
        if (m_writer->writeNow(m_values, m_generation, basis) != UserDefaultsWriter::Outcome::declined)
            break;
    }
    for (const QString &key : std::as_const(announced))
        Q_EMIT valueChanged(key);
}
