#pragma once
#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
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

    // The store of the application (the desktop's Secret Service, service = bundle identifier).
    static SecureStore &shared();
    // Replaces the shared store (not owned); nullptr restores the keychain store.
    static void setShared(SecureStore *store);
};

// The Secret Service through QtKeychain (libsecret). Never falls back to an unencrypted file.
// Jobs run on a private thread so that waiting for them does not re-enter the caller's event loop.
class KeychainSecureStore final : public SecureStore {
public:
    explicit KeychainSecureStore(QString service,
                                 std::chrono::milliseconds timeout = std::chrono::seconds{5});
    ~KeychainSecureStore() override;

    bool save(const QString &key, const QByteArray &data) override;
    std::optional<QByteArray> load(const QString &key) override;
    void remove(const QString &key) override;

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};
