#pragma once

#include "imsdk/nim_message.h"
#include "imsdk/nim_result.h"

#include <QCoro/QCoroTask>

namespace orvane {

// Makes new messages with fresh client ids; nothing is sent or stored.
class NimMessageCreator
{
public:
    virtual ~NimMessageCreator();

    virtual QCoro::Task<NimResult<NimMessage>> createTextMessage(QString text) = 0;
    // A copy of a message to send elsewhere: same content, new client id, no server id.
    virtual QCoro::Task<NimResult<NimMessage>> createForwardMessage(NimMessage message) = 0;
};

} // namespace orvane
