#pragma once

#include "im/read/nim_read_port.h"
#include "im/read/nim_read_port_support.h"

#include <QSet>
#include <QString>
#include <memory>

namespace orvane {

class JoinedTeamReader;
class NimConversationService;

// What the port's calls share. Each call holds it while it runs, so a call under way
// outlives the port that started it.
struct SdkNimReadPort::State
{
    State(NimSdk &sdk, const Clock &clock, TimerSource &timers, StaleTeamPurgeSchedule &schedule,
          TeamExitLog &exitLog);
    ~State();

    // The SDK while it lasts. Calls under way outlive it (a window closes, the program
    // ends), so every step reaches it through here after each await, never through a
    // reference kept from before: once it has begun to close this fails with
    // NimSdkException(kCancelled), as the SDK's own calls then do.
    NimSdk &liveSdk() const;
    bool sdkGone() const { return sdkLife.expired(); }
    NimConversationService &conversations(bool localOnly) const;
    // Bounds an SDK read of the cloud or the local database at 3 s.
    template<typename T>
    QCoro::Task<T> capRead(bool localOnly, QCoro::Task<T> read) const
    {
        if (localOnly)
            return capNimLocal(std::move(read), timers);
        return capNimCloud(std::move(read), timers);
    }

    const Clock &clock;
    TimerSource &timers;
    StaleTeamPurgeSchedule &schedule;
    TeamExitLog &exitLog;
    std::unique_ptr<JoinedTeamReader> joined;
    // Conversations seen existing in the cloud; only grows.
    QSet<QString> knownCloudConversations;

private:
    NimSdk &sdk;
    std::weak_ptr<const void> sdkLife;
};

// The port's operations, each holding the shared state for as long as it runs.
namespace nim_port {

using PortState = std::shared_ptr<SdkNimReadPort::State>;

QCoro::Task<QList<ConversationSummary>> listConversations(PortState state, bool localOnly, QString selfAccid);
QCoro::Task<MessagesPage> listMessages(PortState state, std::optional<Instant> before, ConversationSummary conversation,
                                       int limit, bool localOnly, ChatHistory held);
QCoro::Task<void> markConversationRead(PortState state, QString nimConversationId, bool localOnly);
QCoro::Task<void> deleteConversation(PortState state, QString nimConversationId, bool localOnly);

} // namespace nim_port

} // namespace orvane
