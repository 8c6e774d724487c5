/*
 * Builds the service out of its parts and tells the time they share. The constructor takes the
 * rules, opens a store if there is a path for one, then makes the parts, giving them the store,
 * the service itself or both. A part given the service reaches the other parts through it.
 */
#include "imsdk_service/im_service_side.h"

#include "core/base/time_source.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_collections.h"
#include "imsdk_wire/service_connection.h"
#include "imsdk_service/service_conversations.h"
#include "imsdk_service/service_files.h"
#include "imsdk_service/service_limits.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_service/service_notices.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_sessions.h"
#include "imsdk_service/service_settings.h"
#include "imsdk_service/service_teams.h"

#include <stdexcept>

namespace orvane {

namespace {
// No rules is no silent default: a host that forgot them would let everyone do everything.
std::shared_ptr<ServiceRules> imServiceRulesGiven(std::shared_ptr<ServiceRules> rules)
{
    if (!rules)
        throw std::invalid_argument("the IM service needs its rules");
    return rules;
}
} // namespace

// Members are built in the order the header declares them, so missing rules throw before a store
// is opened, and the store is ready before the parts load from it. A part's constructor must not
// call through the service to a part declared after it, which does not exist yet.
ImServiceSide::ImServiceSide(QString appKey, const Clock &clock, std::shared_ptr<ServiceRules> rules,
                             const QString &storePath)
    : appKey_(std::move(appKey)),
      clock_(clock),
      rules_(imServiceRulesGiven(std::move(rules))),
      store_(storePath.isEmpty() ? nullptr : std::make_unique<ServiceStore>(storePath)),
      accounts_(std::make_unique<ServiceAccounts>(store_.get())),
      sessions_(std::make_unique<ServiceSessions>(*this)),
      conversations_(std::make_unique<ServiceConversations>(*this, store_.get())),
      messages_(std::make_unique<ServiceMessages>(*this, store_.get())),
      teams_(std::make_unique<ServiceTeams>(*this, store_.get())),
      files_(std::make_unique<ServiceFiles>(store_.get())),
      settings_(std::make_unique<ServiceSettings>(*this, store_.get())),
      collections_(std::make_unique<ServiceCollections>(store_.get())),
      notices_(std::make_unique<ServiceNotices>(*this, store_.get())),
      limits_(std::make_unique<ServiceLimits>())
{
}

ImServiceSide::~ImServiceSide() = default;

// The division drops the rest: 1999 microseconds give 1 millisecond.
qint64 ImServiceSide::nowMs() const { return clock_.nowMicros() / 1000; }

} // namespace orvane
