#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <optional>

// The user-defaults store: one typed value per key, kept in a JSON file that is rewritten
// atomically on every change. Unlike INI settings, a stored bool reads back as a bool, and
// binary data (the JSON blobs other parts store) keeps its bytes.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // The store of the application: $XDG_CONFIG_HOME/talwen/defaults.json.
    static UserDefaults &standard();
    static QString standardPath();

    explicit UserDefaults(QString filePath, QObject *parent = nullptr);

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
    void setData(const QString &key, const QByteArray &value);
    void setObject(const QString &key, const QJsonValue &value);
    void remove(const QString &key);

    QString filePath() const { return m_path; }
    // Re-reads the file (tests use it to simulate a restart).
    void reload();

Q_SIGNALS:
    void valueChanged(const QString &key);

private:
    void store(const QString &key, const QJsonValue &value);
    void save() const;

    QString m_path;
    QJsonObject m_values;
};
