/*
 * Declares the id builder, whose three public calls differ just in the operation and conversation
 * type they pass to build.
 */
#pragma once

#include "imsdk/nim_conversation_id_util.h"

namespace orvane {

class ClientCore;
// These opaque declarations suffice for by-value parameters; the full definitions must keep int as
// underlying type.
enum class NimConversationType;
enum class NimOp;

class ClientConversationIdUtil : public NimConversationIdUtil
{
public:
    explicit ClientConversationIdUtil(ClientCore &client);

    QCoro::Task<NimResult<QString>> p2pConversationId(QString accountId) override;
    QCoro::Task<NimResult<QString>> teamConversationId(QString teamId) override;
    QCoro::Task<NimResult<QString>> superTeamConversationId(QString teamId) override;

private:
    QCoro::Task<NimResult<QString>> build(NimOp op, NimConversationType type, QString targetId);

    // Held by reference, so the core must outlive this object.
    ClientCore &client_;
};

} // namespace orvane
