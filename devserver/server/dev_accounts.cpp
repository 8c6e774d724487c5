/*
 * Keeps the product's accounts in SQLite and carries their names, avatars and tokens over to the
 * IM service. An IM token is derived from the server key, the accid and a generation counter in
 * the account's row, so raising the counter replaces the token without storing it here. Emails are
 * trimmed and lowercased both when written and when looked up, which lets the UNIQUE column catch
 * variants in case.
 */
#include "devserver/server/dev_accounts.h"

#include "devserver/server/dev_database.h"
#include "devserver/server/dev_secrets.h"
#include "devserver/server/dev_server_key.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk/nim_codes.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_sessions.h"

#include <QRandomGenerator>

namespace orvane {

namespace {

// The order is the index order devAccountFrom reads by, such as 4 for device_verification and 7
// for locked_until. Change both together.
const QString kDevAccountColumns =
    QStringLiteral("accid, email, nickname, avatar, device_verification, banned, ban_reason, locked_until, lock_reason");

// Expects a query that has not been stepped yet and reads its first row. Both lookups filter on a
// unique column, so there is at most one.
std::optional<DevAccount> devAccountFrom(QSqlQuery &q)
{
    if (!q.next())
        return std::nullopt;
    DevAccount account;
    account.accid = q.value(0).toString();
    account.email = q.value(1).toString();
    account.nickname = q.value(2).toString();
    account.avatar = q.value(3).toString();
    account.deviceVerification = q.value(4).toInt() != 0;
    account.banned = q.value(5).toInt() != 0;
    account.banReason = q.value(6).toString();
    account.lockedUntil = q.value(7).toLongLong();
    account.lockReason = q.value(8).toString();
    return account;
}

} // namespace

// Brings a table of any age to the current shape. CREATE TABLE IF NOT EXISTS leaves an existing
// table as it is, so later columns are added one by one, with defaults that fill the old rows.
DevAccounts::DevAccounts(DevDatabase &db, ImServiceSide &im, QByteArray serverKey)
    : db_(db), im_(im), serverKey_(std::move(serverKey))
{
    db_.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS accounts(accid TEXT PRIMARY KEY, "
                              "email TEXT NOT NULL UNIQUE, nickname TEXT NOT NULL, avatar TEXT NOT NULL DEFAULT '', "
                              "password_hash TEXT NOT NULL, device_verification INTEGER NOT NULL DEFAULT 0, "
                              "banned INTEGER NOT NULL DEFAULT 0, im_generation INTEGER NOT NULL DEFAULT 0, "
                              "created_at INTEGER NOT NULL)"));
    // A table from before derived tokens kept them in the clear: count a generation for each
    // account (their tokens change once) and wipe the old ones, overwriting the freed bytes.
    bool hasGeneration = false;
    bool hasClearTokens = false;
    for (QSqlQuery columns = db_.run(QStringLiteral("PRAGMA table_info(accounts)")); columns.next();) {
        hasGeneration = hasGeneration || columns.value(1).toString() == QLatin1String("im_generation");
        hasClearTokens = hasClearTokens || columns.value(1).toString() == QLatin1String("im_token");
    }
    if (!hasGeneration)
        db_.ensure(QStringLiteral("ALTER TABLE accounts ADD COLUMN im_generation INTEGER NOT NULL DEFAULT 0"));
    db_.ensureColumn(QStringLiteral("accounts"), QStringLiteral("ban_reason"), QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    db_.ensureColumn(QStringLiteral("accounts"), QStringLiteral("locked_until"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
    db_.ensureColumn(QStringLiteral("accounts"), QStringLiteral("lock_reason"), QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    if (hasClearTokens) {
        // Must be on before the UPDATE, since it affects only what later writes free. The im_token
        // column itself stays, so this branch runs at each start, but the WHERE then finds nothing
        // left to change.
        db_.ensure(QStringLiteral("PRAGMA secure_delete = ON"));
        db_.ensure(QStringLiteral("UPDATE accounts SET im_token = '' WHERE im_token <> ''"));
    }
}

// Returns nothing only when the address is taken; otherwise the new row is read back, so the
// caller gets the column defaults too.
std::optional<DevAccount> DevAccounts::create(const QString &email, const QString &nickname, const QString &password)
{
    const QString address = email.trimmed().toLower();
    if (byEmail(address))
        return std::nullopt;
    QString accid;
    // Draws "ov" and nine digits until the id is free on both sides, as the IM service may know
    // accounts this table lacks.
    do {
        accid = QStringLiteral("ov") + QString::number(QRandomGenerator::system()->bounded(100000000, 999999999));
    } while (byAccid(accid) || im_.accounts().exists(accid));
    db_.run(QStringLiteral("INSERT INTO accounts(accid, email, nickname, password_hash, created_at) "
                           "VALUES(?, ?, ?, ?, ?)"),
            {accid, address, nickname, devPasswordHash(password), im_.nowMs() / 1000});
    // Generation 0 matches the column's default, so a later imToken() without renewal derives this
    // same token.
    im_.accounts().add(accid, devDerivedImToken(serverKey_, accid, 0), nickname);
    return byAccid(accid);
}

std::optional<DevAccount> DevAccounts::byEmail(const QString &email) const
{
    QSqlQuery q = db_.run(QStringLiteral("SELECT ") + kDevAccountColumns + QStringLiteral(" FROM accounts WHERE email = ?"),
                          {email.trimmed().toLower()});
    return devAccountFrom(q);
}

std::optional<DevAccount> DevAccounts::byAccid(const QString &accid) const
{
    QSqlQuery q = db_.run(QStringLiteral("SELECT ") + kDevAccountColumns + QStringLiteral(" FROM accounts WHERE accid = ?"),
                          {accid});
    return devAccountFrom(q);
}

// An unknown accid gives false, just like a wrong password.
bool DevAccounts::checkPassword(const QString &accid, const QString &password) const
{
    const auto stored = db_.scalar(QStringLiteral("SELECT password_hash FROM accounts WHERE accid = ?"), {accid});
    return stored && devPasswordMatches(stored->toString(), password);
}

void DevAccounts::setPassword(const QString &accid, const QString &password)
{
    db_.run(QStringLiteral("UPDATE accounts SET password_hash = ? WHERE accid = ?"), {devPasswordHash(password), accid});
}

// Writes all of these fields at once, so start from an account read from here: a freshly made one
// would reset the ban and lock fields. The email is not written.
void DevAccounts::update(const DevAccount &account)
{
    db_.run(QStringLiteral("UPDATE accounts SET nickname = ?, avatar = ?, device_verification = ?, banned = ?, "
                           "ban_reason = ?, locked_until = ?, lock_reason = ? WHERE accid = ?"),
            {account.nickname, account.avatar, int(account.deviceVerification), int(account.banned), account.banReason,
             account.lockedUntil, account.lockReason, account.accid});
    // Starts from the profile the IM service has, so its fields other than name and avatar
    // survive.
    NimUser profile = im_.accounts().profile(account.accid).value_or(NimUser{account.accid});
    profile.name = account.nickname;
    profile.avatar = account.avatar.isEmpty() ? std::nullopt : std::optional<QString>(account.avatar);
    im_.accounts().setProfile(profile);
}

// Without renewal, repeated calls return the same token. With it, a stored generation of 3 becomes
// 4 and the token is derived from 4. An unknown accid gives a null string and leaves the IM
// service untouched.
QString DevAccounts::imToken(const QString &accid, bool renew)
{
    const std::optional<QVariant> stored =
        db_.scalar(QStringLiteral("SELECT im_generation FROM accounts WHERE accid = ?"), {accid});
    if (!stored)
        return QString();
    qint64 generation = stored->toLongLong();
    if (renew) {
        ++generation;
        db_.run(QStringLiteral("UPDATE accounts SET im_generation = ? WHERE accid = ?"), {generation, accid});
    }
    const QString token = devDerivedImToken(serverKey_, accid, generation);
    // The IM service keeps only a hash; it learns the token here when the generation moved,
    // the key is new (a server in memory) or the account predates derived tokens.
    if (!im_.accounts().exists(accid))
        im_.accounts().add(accid, token);
    else if (im_.accounts().checkCredentials(accid, token) != nimcode::kOk)
        im_.accounts().setToken(accid, token);
    return token;
}

QString DevAccounts::renewImCredential(const QString &accid)
{
    // Renewed before the kick, so a client that reconnects at once finds its old token already
    // replaced.
    const QString token = imToken(accid, true);
    im_.sessions().kickAccount(accid, NimKickedOfflineReason::Server, std::nullopt);
    return token;
}

} // namespace orvane
