#pragma once

#include "devserver/server/dev_admin_command.h"

#include <QString>

namespace orvane {

struct DevContext;

// Carries out administrator commands on the server's state; every answer is one line for
// the administrator. Never reachable over HTTP: only the console and the admin socket.
class DevAdmin
{
public:
    explicit DevAdmin(DevContext &context);

    QString run(const DevAdminCommand &command);
    // Parses and runs one typed line.
    QString runLine(const QString &line);

    // How long a released flow may skip its code.
    static constexpr qint64 kReleaseSeconds = 10 * 60;

private:
    QString release(qint64 actionId);
    QString ban(const QString &account, const QString &reason);
    QString unban(const QString &account);
    QString lock(const QString &account, qint64 minutes, const QString &reason);
    QString unlock(const QString &account);
    QString teamLock(const QString &teamId, const QString &action, qint64 minutes);
    // Ends the account's product sessions and IM connections.
    void signOut(const QString &accid, const QString &kickDescription);

    DevContext &context_;
};

} // namespace orvane
