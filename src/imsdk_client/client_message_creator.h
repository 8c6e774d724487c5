/*
 * Declares the maker of text and forwarded messages, along with the id helper it shares with other
 * code.
 */
#pragma once

#include "imsdk/nim_message_creator.h"

namespace orvane {

class ClientCore;

class ClientMessageCreator : public NimMessageCreator
{
public:
    explicit ClientMessageCreator(ClientCore &client);

    QCoro::Task<NimResult<NimMessage>> createTextMessage(QString text) override;
    QCoro::Task<NimResult<NimMessage>> createForwardMessage(NimMessage message) override;

private:
    // Not owned: the core must outlive this object.
    ClientCore &client_;
};

// A fresh client message id.
QString newNimClientId();

} // namespace orvane
