#include "imsdk_client/client_reconnect.h"

#include "core/async/one_shot.h"
#include "core/async/sleep.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_failure.h"
#include "imsdk_client/client_core.h"
#include "imsdk_client/service_link.h"

#include <algorithm>

namespace orvane {

namespace {
// Codes after which trying again cannot help: the service has judged the credentials.
bool reconnectRefused(int code)
{
    return code == nimcode::kInvalidToken || code == nimcode::kAccountNotFound || code == nimcode::kForbidden
           || code == nimcode::kParameterInvalid;
}
} // namespace

ClientReconnect::ClientReconnect(ClientCore &client, TimerSource &timers) : client_(client), timers_(timers)
{
    QObject::connect(&client_.link(), &ServiceLink::lost, &context_, [this] { onLost(); });
}

ClientReconnect::~ClientReconnect() { waits_.close(); }

void ClientReconnect::onLost()
{
    if (client_.account().isEmpty() || !client_.connected() || running_)
        return;
    client_.markLinkLost();
    run(client_.sessionSerial());
}

QCoro::Task<void> ClientReconnect::run(quint64 serial)
{
    running_ = true;
    std::chrono::milliseconds delay = kFirstDelay;
    try {
        while (true) {
            co_await sleepFor(timers_, delay, &waits_);
            if (client_.sessionSerial() != serial)
                break; // the user signed out or in: that session is theirs
            const int code = co_await client_.reopenSession();
            if (code == nimcode::kOk || code == nimcode::kCancelled)
                break;
            if (reconnectRefused(code)) {
                client_.endSession(false);
                client_.setStatus(NimLoginStatus::Logout);
                break;
            }
            delay = std::min(delay * 2, kLongestDelay);
        }
    } catch (const AbandonedError &) {
        co_return; // the client is closing; nothing of it may be touched
    } catch (const NimSdkException &) {
        co_return;
    }
    running_ = false;
}

} // namespace orvane
