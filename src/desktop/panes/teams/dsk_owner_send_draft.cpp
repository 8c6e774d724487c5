/*
 * Sends a finished owner-send draft through the core client in a single call, passing its fields
 * on unchanged.
 */
#include "desktop/panes/teams/dsk_owner_send_draft.h"

#include "core/api/core_client.h"

namespace orvane {

// The client is taken by value, so the coroutine keeps it alive until the call ends.
QCoro::Task<void> dskPostOwnerSend(std::shared_ptr<CoreClient> client, QString token, QString teamId,
                                   DskOwnerSendDraft draft, QString clientMsgId)
{
    QCoro::Task<OwnerSendResult> sent = client->ownerSend(token, teamId, draft.targetAccid, draft.kind, clientMsgId,
                                                          draft.text, draft.imageUrl, draft.width, draft.height);
    // The result is dropped, but an exception still reaches the caller.
    co_await std::move(sent);
}

} // namespace orvane
