#pragma once

#include "imsdk_standin/im_service_side.h"
#include "imsdk/nim_message.h"
#include "imsdk_standin/standin_nim_sdk.h"
#include "manual_time.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace orvane::test {

// One service side with the accounts "ov1", "ov2" and "ov3" (tokens "tok-1" …), manual time,
// and helpers to make signed-in stand-in clients.
class ImSdkTest : public ::testing::Test
{
protected:
    ImSdkTest();

    // A client that is not initialised yet.
    StandInNimSdk &newClient(StandInDevice device = {});
    // A client initialised and signed in as the account, with its first sync done.
    StandInNimSdk &signedIn(const QString &account, StandInDevice device = {});
    static QString tokenOf(const QString &account);

    // Lets every answer and event that is already due arrive.
    static void settle();

    ManualTime time;
    std::shared_ptr<ImServiceSide> service;

private:
    std::vector<std::unique_ptr<StandInNimSdk>> clients_;
};

inline QString testAppKey() { return QStringLiteral("app-key-test"); }
NimInitOptions testInitOptions();
NimMessage textMessage(const QString &text);
QString conversationOf(const QString &owner, const QString &peer);

} // namespace orvane::test
