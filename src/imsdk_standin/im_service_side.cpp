/*
 * Builds the parts of the in-process service and owns them for its whole life. Several parts get a
 * reference to this object and reach one another through it, so it has to stay at one address
 * while they live.
 */
#include "imsdk_standin/im_service_side.h"

#include "core/time_source.h"
#include "imsdk_standin/service_accounts.h"
#include "imsdk_standin/service_collections.h"
#include "imsdk_standin/service_connection.h"
#include "imsdk_standin/service_conversations.h"
#include "imsdk_standin/service_files.h"
#include "imsdk_standin/service_limits.h"
#include "imsdk_standin/service_messages.h"
#include "imsdk_standin/service_notices.h"
#include "imsdk_standin/service_sessions.h"
#include "imsdk_standin/service_settings.h"
#include "imsdk_standin/service_teams.h"

namespace orvane {

ServiceConnection::~ServiceConnection() = default;

// Members are built in the order the header declares them. A part given *this sees later parts
// still null, so its constructor may keep the reference but not call through it. The clock is held
// by reference and must outlive this object.
ImServiceSide::ImServiceSide(QString appKey, const Clock &clock)
    : appKey_(std::move(appKey)),
      clock_(clock),
      accounts_(std::make_unique<ServiceAccounts>()),
      sessions_(std::make_unique<ServiceSessions>(*this)),
      conversations_(std::make_unique<ServiceConversations>(*this)),
      messages_(std::make_unique<ServiceMessages>(*this)),
      teams_(std::make_unique<ServiceTeams>(*this)),
      files_(std::make_unique<ServiceFiles>()),
      settings_(std::make_unique<ServiceSettings>(*this)),
      collections_(std::make_unique<ServiceCollections>()),
      notices_(std::make_unique<ServiceNotices>(*this)),
      limits_(std::make_unique<ServiceLimits>())
{
}

// Defaulted here because the header only forward-declares the parts, and unique_ptr needs complete
// types to delete them.
ImServiceSide::~ImServiceSide() = default;

// Drops the part below a millisecond: 1999 microseconds give 1.
qint64 ImServiceSide::nowMs() const { return clock_.nowMicros() / 1000; }

} // namespace orvane
