#pragma once

#include "imsdk/nim_message.h"
#include "imsdk_client/client_nim_sdk.h"
#include "imsdk_service/im_service_side.h"
#include "manual_time.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace orvane {
class ImServiceHost;
} // namespace orvane

namespace orvane::test {

// How the clients of a test reach the service: through the in-process link, or over a
// WebSocket to the service served on a loopback port. Every behaviour test runs both ways.
enum class ImTransport { InProcess, Network };
std::string imTransportName(const ::testing::TestParamInfo<ImTransport> &info);

// One service with the accounts "ov1", "ov2" and "ov3" (tokens "tok-1" …), manual time, and
// helpers to make signed-in clients over the transport of the test.
class ImSdkTest : public ::testing::TestWithParam<ImTransport>
{
protected:
    ImSdkTest();
    ~ImSdkTest() override;

    bool overNetwork() const { return GetParam() == ImTransport::Network; }
    // A client that is not initialised yet.
    ClientNimSdk &newClient(ClientDevice device = {});
    // A client initialised and signed in as the account, with its first sync done.
    ClientNimSdk &signedIn(const QString &account, ClientDevice device = {});
    static QString tokenOf(const QString &account);

    // Lets every answer and event that is already due arrive (over the network: each
    // connected client's pushes sent so far, by a round trip behind them).
    void settle();

    ManualTime time;
    std::shared_ptr<ImServiceSide> service;
    std::unique_ptr<ImServiceHost> host;

private:
    std::vector<std::unique_ptr<ClientNimSdk>> clients_;
};

#define ORVANE_IMSDK_TRANSPORTS(Suite)                                                                              \
    INSTANTIATE_TEST_SUITE_P(Transports, Suite,                                                                      \
                             ::testing::Values(ImTransport::InProcess, ImTransport::Network), imTransportName)

inline QString testAppKey() { return QStringLiteral("app-key-test"); }
NimInitOptions testInitOptions();
NimMessage textMessage(const QString &text);
QString conversationOf(const QString &owner, const QString &peer);

} // namespace orvane::test
