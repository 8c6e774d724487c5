#pragma once

#include "im/housekeeping/conv_cloud_delete_entry.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class ConversationApi;

// Whether a conversation exists in the IM cloud, and when its last message was made.
struct CloudConversationPresence
{
    bool exists = false;
    std::optional<Instant> lastMessageAt;

    bool operator==(const CloudConversationPresence &) const = default;
};

// What deleting a conversation needs of the IM side: the read port's conversation delete
// (from the SDK's local table when localOnly, else from the cloud) and its cloud lookup.
// Both fail with the port's failures, whose text carries "code=" and the SDK's code.
struct NimConversationDeleter
{
    std::function<QCoro::Task<void>(QString nimId, bool localOnly)> deleteConversation;
    std::function<QCoro::Task<CloudConversationPresence>(QString nimId)> lookupCloudConversation;
};

// The queue's cloud probe: none when the cloud conversation does not exist, else what the
// lookup saw of its last message. Lookup failures reach the caller.
QCoro::Task<std::optional<CloudConversationSnapshot>> probeCloudConversation(NimConversationDeleter deleter,
                                                                             QString nimId);

// The queue's product-server hide: deletes the server conversation of the same kind and
// target as the IM id ("owner|type|target"; type "2" or "3" a team), with the session of
// the signed-in IM account. An id of fewer than three parts has nothing to hide and is done
// at once, as is one the server does not list. Without a session, or for an id owned by
// another account than the signed-in one, it fails (StateError), so the queue keeps the
// entry until its account can act. A conversation already gone (404, "不存在", "not exist")
// counts as hidden; network failures and every other failure reach the caller.
QCoro::Task<void> hideCoreConversation(std::shared_ptr<ConversationApi> server,
                                       std::optional<QString> sessionToken, QString signedInAccount, QString nimId);

} // namespace orvane
