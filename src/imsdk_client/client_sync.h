#pragma once

#include <QCoro/QCoroTask>

namespace orvane {

class ClientCore;

// The data sync after a sign-in: the account's cloud conversations, the messages the service
// keeps for it and its teams are pulled into this client's local database. Until it has
// finished the local database answers with what it held before. Scripted under
// NimOp::DataSync; a failure is reported on both conversation services' syncFailed.
QCoro::Task<void> runClientSync(ClientCore *client);

} // namespace orvane
