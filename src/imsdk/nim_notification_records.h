#pragma once

#include "imsdk/nim_message.h"

#include <QString>

namespace orvane {

// A custom notification: JSON content sent to an account or a team, never stored as a message.
struct NimCustomNotification
{
    QString senderId;
    QString receiverId;
    NimConversationType conversationType = NimConversationType::P2p;
    QString content;
    qint64 time = 0;

    bool operator==(const NimCustomNotification &) const = default;
};

// A notification the service broadcasts to every signed-in account.
struct NimBroadcastNotification
{
    qint64 id = 0;
    QString senderId;
    QString content;
    qint64 time = 0;

    bool operator==(const NimBroadcastNotification &) const = default;
};

} // namespace orvane
