#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

// Secret items of the application (account tokens and the signed-in user summary), one value per
// key. Every operation is synchronous but bounded: a keychain that does not answer in time reads
// as a missing item, never as a hang.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    // Stores the value over any previous one; true when the keychain accepted it.
    virtual bool save(const QString &key, const QByteArray &data) = 0;
    virtual std::optional<QByteArray> load(const QString &key) = 0;
    // Removing a missing key is not an error.
    virtual void remove(const QString &key) = 0;

    // The store of the application: the one the composition root installed (the desktop's
    // Secret Service), unless a test put its own in place.
    static SecureStore &shared();
    // Installs the application's store (not owned); the composition root calls this.
    static void install(SecureStore *store);
    // Replaces the shared store (not owned); nullptr restores the installed store.
    static void setShared(SecureStore *store);
};
