/*
 * Picks the shared store in order: the test override, then the installed store, then a store that
 * keeps nothing. Both slots hold raw pointers that the caller owns.
 */
#include "Platform/SecureStore.h"

#include <QtGlobal>

namespace {
SecureStore *&installed()
{
    static SecureStore *store = nullptr;
    return store;
}

SecureStore *&sharedOverride()
{
    static SecureStore *store = nullptr;
    return store;
}

// Stands in when nothing was installed: nothing is kept, nothing is found.
class NoSecureStore final : public SecureStore {
public:
    bool save(const QString &, const QByteArray &) override { return false; }
    std::optional<QByteArray> load(const QString &) override { return std::nullopt; }
    void remove(const QString &) override {}
};
} // namespace

SecureStore &SecureStore::shared()
{
    if (sharedOverride())
        return *sharedOverride();
    if (installed())
        return *installed();
    // A function-local static, so shared() has a store to return even before install() is called.
    static NoSecureStore none;
    return none;
}

void SecureStore::install(SecureStore *store)
{
    installed() = store;
}

void SecureStore::setShared(SecureStore *store)
{
    sharedOverride() = store;
}
