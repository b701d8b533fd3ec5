#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class UserDefaultsWriter;

// The user-defaults store: one typed value per key, kept in a JSON file that is rewritten
// atomically on every change. Unlike INI settings, a stored bool reads back as a bool, and
// binary data (the JSON blobs other parts store) keeps its bytes.
//
// The file holds everything the user made (settings, the whole call history) and users edit it by
// hand, so a file that is there but cannot be used is never written over: one that does not parse
// as a JSON object is set aside next to it ("defaults.json.unreadable-<UTC time>") before the first
// write, and one that cannot be opened at all blocks every write until it can be read again.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // What reading the settings file found. Tests replace the reader to play a file the process
    // cannot open even where permission bits do not bind it (root).
    struct FileRead {
        enum class Outcome { Missing, Unopenable, Read };
        Outcome outcome = Outcome::Missing;
        QByteArray bytes;
    };
    using FileReader = std::function<FileRead(const QString &path)>;
    static FileRead readFile(const QString &path);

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
    // Waits for the writes still running.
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

    void store(const QString &key, const QJsonValue &value, Write write = Write::now);
    void save(Write write);
    bool setDamagedFileAside();
    bool recoverReadableFile();

    QString m_path;
    FileReader m_reader;
    QJsonObject m_values;
    FileState m_fileState = FileState::Usable;
    // Keys written or removed while the file could not be opened; they win over the file's own
    // values once it can be read again.
    QSet<QString> m_changedWhileBlocked;
    bool m_blockedWriteLogged = false;
    std::unique_ptr<UserDefaultsWriter> m_writer;
};
