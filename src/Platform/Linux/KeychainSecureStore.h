#pragma once
#include "Platform/SecureStore.h"

#include <chrono>
#include <memory>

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
