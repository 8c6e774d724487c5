#pragma once

#include "im/session/chatting_account.h"

#include <QList>
#include <stdexcept>

namespace orvane::test {

// The native host's chatting channel, as a record of the calls it got.
class RecordingChattingHost final : public ChattingHost
{
public:
    void setChattingAccount(const ChattingAccountCall &call) override
    {
        ++attempts;
        if (fail)
            throw std::runtime_error("no native handler");
        calls.append(call);
    }

    QList<ChattingAccountCall> calls;
    int attempts = 0;
    bool fail = false;
};

} // namespace orvane::test
