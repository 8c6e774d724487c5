#pragma once

#include <QString>

namespace orvane {

// A fresh secret: `bytes` bytes from the system's generator, as unpadded base64url text.
QString devRandomToken(int bytes = 32);
// A fresh numeric code of `digits` digits (e-mail codes).
QString devRandomDigits(int digits);
// The SHA-256 of a secret in hex: what the tables keep instead of the secret.
QString devSecretHash(const QString &secret);
// Passwords with argon2id (libsodium's crypto_pwhash_str); verification takes constant time.
QString devPasswordHash(const QString &password);
bool devPasswordMatches(const QString &stored, const QString &password);

} // namespace orvane
