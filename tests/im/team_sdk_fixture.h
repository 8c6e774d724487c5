#pragma once

#include "imsdk_service/im_service_side.h"
#include "imsdk_standin/standin_nim_sdk.h"
#include "manual_time.h"

#include <gtest/gtest.h>
#include <memory>

namespace orvane::test {

// One IM service with the accounts "ov1", "ov2" and "ov3" and one stand-in client of it,
// on manual time.
class TeamSdkTest : public ::testing::Test
{
protected:
    TeamSdkTest();

    // Initialises the client and signs in as the account; with `waitForSync` also waits
    // for the data sync after the sign-in.
    void signIn(const QString &account, bool waitForSync = true);
    // A team owned by "ov2" with these members besides the owner.
    void createTeam(const QString &teamId, const QStringList &members, const QString &name = QStringLiteral("周末"));

    ManualTime time;
    std::shared_ptr<ImServiceSide> service;
    StandInNimSdk sdk;
};

} // namespace orvane::test
