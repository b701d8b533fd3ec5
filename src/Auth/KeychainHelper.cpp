/*
 * Forwards each keychain call to the shared SecureStore instance and hands its result back
 * unchanged.
 */
#include "Auth/KeychainHelper.h"

#include "Platform/SecureStore.h"

namespace KeychainHelper {

bool save(const QString &key, const QByteArray &data) { return SecureStore::shared().save(key, data); }

std::optional<QByteArray> load(const QString &key) { return SecureStore::shared().load(key); }

void remove(const QString &key) { SecureStore::shared().remove(key); }

} // namespace KeychainHelper
