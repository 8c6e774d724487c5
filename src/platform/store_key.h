#pragma once

#include <QString>

namespace orvane {

// The key of an installation-wide store: the brand's storage prefix, "." and the store name.
QString storeKey(const QString &storeName);

// The key of a per-account store: storeKey(storeName), "." and the trimmed account id, or
// "guest" when the id is empty or blank (nobody signed in).
QString accountStoreKey(const QString &storeName, const QString &accountId);

inline const QString kGuestAccount = QStringLiteral("guest");

} // namespace orvane
