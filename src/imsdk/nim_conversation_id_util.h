#pragma once

#include "imsdk/nim_result.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace orvane {

// The official IM conversation ids of the signed-in account ("account|type|target").
class NimConversationIdUtil
{
public:
    virtual ~NimConversationIdUtil();

    virtual QCoro::Task<NimResult<QString>> p2pConversationId(QString accountId) = 0;
    virtual QCoro::Task<NimResult<QString>> teamConversationId(QString teamId) = 0;
    virtual QCoro::Task<NimResult<QString>> superTeamConversationId(QString teamId) = 0;
};

} // namespace orvane
