#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <exception>
#include <memory>

namespace orvane {

class CoreClient;

// The viewer's friend remarks by account id (trimmed, non-empty), read 100 friends a page for
// at most 20 pages. A failed page ends the read with what came before it: remarks only
// improve labels, so they never fail a page.
QCoro::Task<QHash<QString, QString>> loadTeamFriendRemarks(std::shared_ptr<CoreClient> client, QString token);

// The text form of a failure with secrets masked, for texts that may carry a server's raw
// message.
QString teamAdminFailureText(const std::exception_ptr &failure);

} // namespace orvane
