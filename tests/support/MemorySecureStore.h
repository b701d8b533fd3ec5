#pragma once
#include "Platform/SecureStore.h"

#include <QMap>
#include <QStringList>

// An in-memory secure store that installs itself as the shared one for its lifetime, and records
// the order of operations so tests can check it.
class MemorySecureStore final : public SecureStore {
public:
    MemorySecureStore() { SecureStore::setShared(this); }
    ~MemorySecureStore() override { SecureStore::setShared(nullptr); }

    bool save(const QString &key, const QByteArray &data) override
    {
        log << QStringLiteral("save ") + key;
        if (failSaves)
            return false;
        items.insert(key, data);
        return true;
    }
    std::optional<QByteArray> load(const QString &key) override
    {
        if (!items.contains(key))
            return std::nullopt;
        return items.value(key);
    }
    void remove(const QString &key) override
    {
        log << QStringLiteral("delete ") + key;
        items.remove(key);
    }

    QMap<QString, QByteArray> items;
    QStringList log;
    bool failSaves = false;
};
