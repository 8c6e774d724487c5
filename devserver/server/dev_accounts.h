#pragma once

#include "core/base/json.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace orvane {

class DevDatabase;
class ImServiceSide;

// One account of the product server.
struct DevAccount
{
    QString accid;      // also the account's IM id
    QString email;
    QString nickname;
    QString avatar;     // server-relative or absolute address; empty for none
    bool deviceVerification = false; // sign-in from an unknown device needs an e-mailed code
    bool banned = false;
    QString banReason;  // the administrator's words; empty for the standard text
    qint64 lockedUntil = 0; // seconds since the epoch (UTC) an administrator's lock lasts; 0: none
    QString lockReason;
};

// The accounts: e-mail addresses, passwords kept with libsodium's crypto_pwhash (argon2id),
// profiles, and the IM account with its token in the IM service. IM tokens are never stored:
// each is derived from the server key, the accid and a generation that a renewal counts up.
class DevAccounts
{
public:
    DevAccounts(DevDatabase &db, ImServiceSide &im, QByteArray serverKey);

    // A new account with a fresh accid and IM token; none when the e-mail is taken.
    std::optional<DevAccount> create(const QString &email, const QString &nickname, const QString &password);
    std::optional<DevAccount> byEmail(const QString &email) const;
    std::optional<DevAccount> byAccid(const QString &accid) const;
    bool checkPassword(const QString &accid, const QString &password) const;
    void setPassword(const QString &accid, const QString &password);
    void update(const DevAccount &account);
    // The account's IM token (the same until renewed); `renew` makes a new one and revokes
    // the old.
    QString imToken(const QString &accid, bool renew);
    // A new IM token; every IM connection of the account is signed out, so the old token
    // neither signs in again nor keeps a connection open.
    QString renewImCredential(const QString &accid);

private:
    DevDatabase &db_;
    ImServiceSide &im_;
    QByteArray serverKey_;
};

} // namespace orvane
