#include "devserver/server/dev_accounts.h"

#include "devserver/server/dev_database.h"
#include "devserver/server/dev_secrets.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_accounts.h"

#include <QRandomGenerator>

namespace orvane {

namespace {

const QString kDevAccountColumns =
    QStringLiteral("accid, email, nickname, avatar, device_verification, banned");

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
    return account;
}

} // namespace

DevAccounts::DevAccounts(DevDatabase &db, ImServiceSide &im) : db_(db), im_(im)
{
    db_.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS accounts(accid TEXT PRIMARY KEY, "
                              "email TEXT NOT NULL UNIQUE, nickname TEXT NOT NULL, avatar TEXT NOT NULL DEFAULT '', "
                              "password_hash TEXT NOT NULL, device_verification INTEGER NOT NULL DEFAULT 0, "
                              "banned INTEGER NOT NULL DEFAULT 0, im_token TEXT NOT NULL DEFAULT '', "
                              "created_at INTEGER NOT NULL)"));
}

std::optional<DevAccount> DevAccounts::create(const QString &email, const QString &nickname, const QString &password)
{
    const QString address = email.trimmed().toLower();
    if (byEmail(address))
        return std::nullopt;
    QString accid;
    do {
        accid = QStringLiteral("ov") + QString::number(QRandomGenerator::system()->bounded(100000000, 999999999));
    } while (byAccid(accid) || im_.accounts().exists(accid));
    const QString imToken = devRandomToken();
    db_.run(QStringLiteral("INSERT INTO accounts(accid, email, nickname, password_hash, im_token, created_at) "
                           "VALUES(?, ?, ?, ?, ?, ?)"),
            {accid, address, nickname, devPasswordHash(password), imToken,
             im_.nowMs() / 1000});
    im_.accounts().add(accid, imToken, nickname);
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

bool DevAccounts::checkPassword(const QString &accid, const QString &password) const
{
    const auto stored = db_.scalar(QStringLiteral("SELECT password_hash FROM accounts WHERE accid = ?"), {accid});
    return stored && devPasswordMatches(stored->toString(), password);
}

void DevAccounts::setPassword(const QString &accid, const QString &password)
{
    db_.run(QStringLiteral("UPDATE accounts SET password_hash = ? WHERE accid = ?"), {devPasswordHash(password), accid});
}

void DevAccounts::update(const DevAccount &account)
{
    db_.run(QStringLiteral("UPDATE accounts SET nickname = ?, avatar = ?, device_verification = ?, banned = ? "
                           "WHERE accid = ?"),
            {account.nickname, account.avatar, int(account.deviceVerification), int(account.banned), account.accid});
    NimUser profile = im_.accounts().profile(account.accid).value_or(NimUser{account.accid});
    profile.name = account.nickname;
    profile.avatar = account.avatar.isEmpty() ? std::nullopt : std::optional<QString>(account.avatar);
    im_.accounts().setProfile(profile);
}

QString DevAccounts::imToken(const QString &accid, bool renew)
{
    QString token = db_.scalar(QStringLiteral("SELECT im_token FROM accounts WHERE accid = ?"), {accid})
                        .value_or(QVariant())
                        .toString();
    if (!renew && !token.isEmpty())
        return token;
    token = devRandomToken();
    db_.run(QStringLiteral("UPDATE accounts SET im_token = ? WHERE accid = ?"), {token, accid});
    if (im_.accounts().exists(accid))
        im_.accounts().setToken(accid, token);
    else
        im_.accounts().add(accid, token);
    return token;
}

} // namespace orvane
