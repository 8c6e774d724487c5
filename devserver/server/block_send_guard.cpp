/*
 * Wraps a block-list lookup in a callable that judges one sender and receiver.
 */
#include "devserver/server/block_send_guard.h"

#include "devserver/server/routes_friends_store.h"
#include "imsdk/nim_codes.h"

namespace orvane {

std::function<NimStatus(const QString &, const QString &)> devBlockSendGuard(DevDatabase &db)
{
    return [&db](const QString &sender, const QString &receiver) -> NimStatus {
        // The receiver goes first: their block on the sender counts, not the reverse.
        if (devHasBlocked(db, receiver, sender))
            return NimStatus::failure(nimcode::kForbidden, QStringLiteral("消息已发出，但被对方拒收了"));
        return nimOk();
    };
}

} // namespace orvane
