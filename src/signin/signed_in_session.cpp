/*
 * Checks that a session is complete, then passes it to the callback within the same call; an empty
 * callback is skipped silently.
 */
#include "signin/signed_in_session.h"

#include "core/transport/errors.h"

namespace orvane {

void enterSignedInSession(const SignedInCallback &callback, const SessionInfo &session)
{
    if (session.accid.trimmed().isEmpty() || session.token.trimmed().isEmpty())
        throw StateError(kSignedInSessionIncomplete);
    if (callback)
        callback(session);
}

} // namespace orvane
