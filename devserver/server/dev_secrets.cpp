/*
 * Makes random tokens and codes, and the hashes kept in place of secrets and passwords.
 * devSecretHash gives the same text for the same secret, so its results can be compared directly.
 * devPasswordHash salts each call, so two hashes of one password differ and only
 * devPasswordMatches can compare them.
 */
#include "devserver/server/dev_secrets.h"

#include "core/transport/errors.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <sodium.h>

namespace orvane {

namespace {

// Initialises libsodium once for the process. sodium_init answers 1 when it was already started,
// so only a negative result is a failure.
void devSodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw Failure(QStringLiteral("libsodium cannot start"));
}

} // namespace

QString devRandomToken(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    // fillRange writes whole 32-bit words and the loop below fills the rest: 10 bytes are two
    // words, then bytes 8 and 9. The default 32 bytes need no loop and become 43 characters.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), bytes / 4);
    for (int i = bytes / 4 * 4; i < bytes; ++i)
        raw[i] = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString devRandomDigits(int digits)
{
    QString out;
    // Built as text, so leading zeros survive and the length is exactly `digits`.
    for (int i = 0; i < digits; ++i)
        out.append(QChar(u'0' + QRandomGenerator::system()->bounded(10)));
    return out;
}

QString devSecretHash(const QString &secret)
{
    return QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString devPasswordHash(const QString &password)
{
    devSodiumReady();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The interactive limits: a sign-in stays well under a second on a development machine. Test
    // programs make hundreds of accounts and ask for the cheapest limits; a hash records its own
    // limits, so either kind verifies anywhere.
    static const bool cheap = qEnvironmentVariable("ORVANE_DEVSERVER_PASSWORD_COST") == QLatin1String("minimal");
    const auto ops = cheap ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const auto memory = cheap ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), ops, memory) != 0)
        throw Failure(QStringLiteral("cannot hash a password (out of memory)"));
    return QString::fromLatin1(out);
}

bool devPasswordMatches(const QString &stored, const QString &password)
{
    devSodiumReady();
    const QByteArray hash = stored.toLatin1();
    // crypto_pwhash_STRBYTES counts the closing null, so a text that long cannot be a hash.
    if (hash.isEmpty() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray utf8 = password.toUtf8();
    // Salt and limits are read from the stored hash, so none are passed in.
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

} // namespace orvane
