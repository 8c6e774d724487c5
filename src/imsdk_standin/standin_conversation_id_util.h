/*
 * Declares the asynchronous building of conversation ids for one-to-one chats, teams and super
 * teams, bound to one client.
 */
#pragma once

#include "imsdk/nim_conversation_id_util.h"

namespace orvane {

class StandInClient;
// Declaring the enums without their values is enough here, since they appear only as parameter
// types.
enum class NimConversationType;
enum class NimOp;

class StandInConversationIdUtil : public NimConversationIdUtil
{
public:
    explicit StandInConversationIdUtil(StandInClient &client);

    QCoro::Task<NimResult<QString>> p2pConversationId(QString accountId) override;
    QCoro::Task<NimResult<QString>> teamConversationId(QString teamId) override;
    QCoro::Task<NimResult<QString>> superTeamConversationId(QString teamId) override;

private:
    QCoro::Task<NimResult<QString>> build(NimOp op, NimConversationType type, QString targetId);

    StandInClient &client_;
};

} // namespace orvane
