/*
 * Declares a creator of text and forwarded messages bound to one client, which it does not own and
 * which must outlive it, plus a generator of client message ids.
 */
#pragma once

#include "imsdk/nim_message_creator.h"

namespace orvane {

class StandInClient;

class StandInMessageCreator : public NimMessageCreator
{
public:
    explicit StandInMessageCreator(StandInClient &client);

    QCoro::Task<NimResult<NimMessage>> createTextMessage(QString text) override;
    QCoro::Task<NimResult<NimMessage>> createForwardMessage(NimMessage message) override;

private:
    StandInClient &client_;
};

// A fresh client message id.
QString newNimClientId();

} // namespace orvane
