#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <QHash>
#include <QStringList>

#include "Platform/UserDefaultsWriter.h"
#include "Utilities/RegularFile.h"

#include <functional>
#include <memory>
#include <optional>

// The user-defaults store: one typed value per key, kept in a JSON file that is rewritten
// atomically on every change. Unlike INI settings, a stored bool reads back as a bool, and
// binary data (the JSON blobs other parts store) keeps its bytes.
//
// The file holds everything the user made (settings, the whole call history) and users edit it by
// hand, so a file that is there but cannot be used is never written over: one that does not parse
// as a JSON object is set aside next to it ("defaults.json.unreadable-<UTC time>") before the first
// write, and one that cannot be opened at all (or is no regular file, or is absurdly large) blocks
// every write until it can be read again.
//
// Users also edit it while the program runs. Before each write the store looks whether the file
// changed since it last read or wrote it; if so it reads it again and takes the file's values for
// every key it did not change itself since its last write, its own changes on top, and announces
// the keys that changed. A file damaged or made unopenable meanwhile is treated as at launch. The
// writer looks once more right before it puts the new file in place, and an edit it finds there
// declines the write: the store takes that edit in the same way and writes again.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // What reading the settings file found. Tests replace the reader to play a file the process
    // cannot open even where permission bits do not bind it (root).
    using FileRead = RegularFile::Read;
    using FileReader = std::function<FileRead(const QString &path)>;
    // Reads only a regular file (a FIFO or a device, also through a link, is unopenable: nothing
    // blocks or reads without end) of at most `maxFileBytes`.
    static FileRead readFile(const QString &path);
    static constexpr qint64 maxFileBytes = qint64(256) * 1024 * 1024;

    // How a change reaches the file. Every change is in memory at once; `now` also writes the file
    // before returning, `behind` has it written on a worker thread right after (a value saved many
    // times a second keeps the main thread free). Writes stay in order: a later `now` write
    // contains every earlier change.
    enum class Write { now, behind };

    // The store of the application: $XDG_CONFIG_HOME/talwen/defaults.json.
    static UserDefaults &standard();
    static QString standardPath();

    explicit UserDefaults(QString filePath, QObject *parent = nullptr);
    UserDefaults(QString filePath, FileReader reader, QObject *parent = nullptr);
    // Waits for the writes still running, and writes again one an edit declined.
    ~UserDefaults() override;

    bool contains(const QString &key) const;
    // Typed reads: absent when the key is missing or holds another kind of value.
    std::optional<bool> boolValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    std::optional<double> numberValue(const QString &key) const;
    std::optional<QByteArray> dataValue(const QString &key) const;
    // A plain JSON value (objects, arrays); data values read as absent here.
    std::optional<QJsonValue> objectValue(const QString &key) const;

    void setBool(const QString &key, bool value);
    void setString(const QString &key, const QString &value);
    void setNumber(const QString &key, double value);
    void setData(const QString &key, const QByteArray &value, Write write = Write::now);
    void setObject(const QString &key, const QJsonValue &value);
    void remove(const QString &key);

    QString filePath() const { return m_path; }
    // Re-reads the file (tests use it to simulate a restart), once the writes still running ended.
    void reload();
    // Returns once every change made so far is in the file.
    void flush();

Q_SIGNALS:
    void valueChanged(const QString &key);

private:
    enum class FileState { Usable, Damaged, Unopenable };
    static constexpr int maxWriteAttempts = 3;

    // A key changed here and not yet known to be in the file: the value the file had for it when
    // last seen (to tell an edit of the same key from an old value) and the change's number.
    struct UnwrittenChange {
        QJsonValue fileValue;
        quint64 generation = 0;
    };

    void store(const QString &key, const QJsonValue &value, Write write = Write::now);
    void noteChange(const QString &key);
    void save(Write write);
    void writeAgainAfterEdit();
    bool settleFile(QStringList &announced);
    void takeWrittenChanges(const UserDefaultsWriter::Observation &seen);
    void mergeFile(const QJsonObject &onDisk, QStringList &announced);
    bool setDamagedFileAside();
    void removeStaleTemporaryFiles() const;

    QString m_path;
    FileReader m_reader;
    QJsonObject m_values;
    FileState m_fileState = FileState::Usable;
    QHash<QString, UnwrittenChange> m_unwritten;
    quint64 m_generation = 0; // counts changes; a snapshot holds all up to its number
    quint64 m_writtenGeneration = 0;
    FileStamp m_fileStamp; // the file as this store last read or wrote it
    bool m_blockedWriteLogged = false;
    std::unique_ptr<UserDefaultsWriter> m_writer;
};
