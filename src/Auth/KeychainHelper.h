#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

// The only code of the application that touches the keychain: one secret item per key, under the
// application's service name (the bundle identifier). Synchronous and bounded (SecureStore);
// every keychain failure reads as a missing item and is never logged.
namespace KeychainHelper {

// Stores `data` over any previous item of `key` in one step, so a failed write keeps the old
// value instead of leaving the key empty. True when the keychain accepted it.
bool save(const QString &key, const QByteArray &data);
std::optional<QByteArray> load(const QString &key);
// Removing a key that has no item is not an error.
void remove(const QString &key);

} // namespace KeychainHelper
