/*
 * Keeps one fixed account in the IM service and sends notices and broadcasts in its name. The
 * account must be ensured before anything is sent from it.
 */
#include "devserver/server/dev_official.h"

#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_notices.h"
#include "imsdk_service/service_sessions.h"

namespace orvane {

QString devOfficialAccid() { return QStringLiteral("orvane-official"); }

QString devOfficialName() { return QStringLiteral("官方客服"); }

void devEnsureOfficialAccount(ImServiceSide &im)
{
    ServiceAccounts &accounts = im.accounts();
    const QString accid = devOfficialAccid();
    // Only the adding depends on this check; token, system mark and profile are put right for an
    // existing account too.
    if (!accounts.exists(accid))
        accounts.add(accid, QString(), devOfficialName());
    // An empty token is never a match: the account never signs in, whatever the file held.
    accounts.setToken(accid, QString());
    accounts.setSystem(accid, true);
    NimUser profile = accounts.profile(accid).value_or(NimUser{accid});
    // Written only when something differs, so a start with a correct profile changes nothing.
    if (profile.name != devOfficialName() || profile.avatar) {
        profile.name = devOfficialName();
        profile.avatar.reset();
        accounts.setProfile(profile);
    }
}

int devNotifyEveryone(ImServiceSide &im, const QString &content)
{
    const QString sender = devOfficialAccid();
    int reached = 0;
    for (const QString &account : im.sessions().onlineAccounts()) {
        if (account == sender)
            continue;
        const NimResult<int> sent = im.notices().sendCustom(sender, account, content);
        // A failed send adds nothing and does not stop the loop. The sum counts clients, so one
        // account may add more than one.
        if (sent.ok() && sent.data)
            reached += *sent.data;
    }
    return reached;
}

int devBroadcastFromOfficial(ImServiceSide &im, const QString &content)
{
    return im.notices().broadcast(devOfficialAccid(), content);
}

} // namespace orvane
