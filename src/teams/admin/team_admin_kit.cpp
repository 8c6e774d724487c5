/*
 * Turns a failure into display text, then masks secrets in that finished text.
 */
#include "teams/admin/team_admin_kit.h"

#include "core/api/core_client.h"
#include "core/base/redact.h"
#include "core/transport/errors.h"

namespace orvane {

QString teamAdminFailureText(const std::exception_ptr &failure)
{
    return redact(failureText(failure));
}

} // namespace orvane
