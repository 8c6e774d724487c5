#pragma once

#include "im/teams/team_directory.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
class NimSdk;

// The team operations that must also happen on the IM side, where membership decides who
// receives team messages. IM result codes other than 0 and 200 fail with a StateError
// whose text names the operation and the code ("申请入群失败 code=416"); failures thrown by
// the SDK pass through unchanged. The SDK outlives these objects, and an operation under
// way does not need this object any more.
class NimTeamOps
{
public:
    explicit NimTeamOps(NimSdk &sdk);

    // The joined teams (normal and super), completed from the product server's profiles,
    // read one after the other; a team whose profile cannot be read is listed from the IM
    // side alone. Sorted by name.
    QCoro::Task<QList<TeamDirectoryEntry>> loadJoinedTeamDirectory(QString token, std::shared_ptr<CoreClient> client);
    QCoro::Task<void> applyJoinTeamOnCloud(QString teamId, std::optional<QString> postscript);
    // `action` "reject" rejects with the postscript; anything else accepts.
    QCoro::Task<void> decideJoinOnCloud(QString teamId, QString applicantAccid, QString action,
                                        std::optional<QString> postscript);
    // Fails with CoreException (status 0) carrying the user text of the IM code, so that the
    // screens treat it like a product-server failure.
    QCoro::Task<void> updateSelfTeamNickOnCloud(QString teamId, QString teamNick);
    // The former owner stays in the team.
    QCoro::Task<void> transferTeamOwnerOnCloud(QString newOwnerAccid, QString teamId);

private:
    NimSdk &sdk_;
};

} // namespace orvane
