#include "imsdk_fixture.h"

#include "imsdk/nim_settings_service.h"
#include "imsdk_service/service_settings.h"
#include "run_task.h"

namespace orvane::test {
namespace {

using PushSetting = ImSdkTest;

// The push-while-desktop-online setting is the account's: a change on one device reads the
// same on another, and another account keeps its own. Everyone starts with pushes on.
TEST_P(PushSetting, IsKeptPerAccountAndReadBackOnEveryDevice)
{
    ClientNimSdk &desktop = signedIn("ov1");
    ClientNimSdk &phone = signedIn("ov1", ClientDevice{NimLoginClientType::Android, QStringLiteral("Android 14")});
    ClientNimSdk &other = signedIn("ov2");

    const NimResult<bool> first = runTask(desktop.settingsService().getPushMobileOnDesktopOnline());
    ASSERT_TRUE(first.ok()) << first.code;
    EXPECT_EQ(first.data, true);

    const NimStatus set = runTask(desktop.settingsService().setPushMobileOnDesktopOnline(false));
    ASSERT_TRUE(set.ok()) << set.code;
    EXPECT_EQ(runTask(desktop.settingsService().getPushMobileOnDesktopOnline()).data, false);
    EXPECT_EQ(runTask(phone.settingsService().getPushMobileOnDesktopOnline()).data, false);
    EXPECT_EQ(runTask(other.settingsService().getPushMobileOnDesktopOnline()).data, true);
    EXPECT_FALSE(service->settings().pushMobileOnDesktopOnline(QStringLiteral("ov1")));

    ASSERT_TRUE(runTask(phone.settingsService().setPushMobileOnDesktopOnline(true)).ok());
    EXPECT_EQ(runTask(desktop.settingsService().getPushMobileOnDesktopOnline()).data, true);
}

// Initialised but signed out, the SDK answers with a failure code rather than a value.
TEST_P(PushSetting, ASignedOutClientIsRefused)
{
    ClientNimSdk &sdk = newClient();
    ASSERT_TRUE(runTask(sdk.initialize(testInitOptions())).ok());
    const NimResult<bool> read = runTask(sdk.settingsService().getPushMobileOnDesktopOnline());
    EXPECT_FALSE(read.ok());
    EXPECT_FALSE(read.data.has_value());
    EXPECT_FALSE(runTask(sdk.settingsService().setPushMobileOnDesktopOnline(false)).ok());
    EXPECT_TRUE(service->settings().pushMobileOnDesktopOnline(QStringLiteral("ov1")));
}

ORVANE_IMSDK_TRANSPORTS(PushSetting);

} // namespace
} // namespace orvane::test
