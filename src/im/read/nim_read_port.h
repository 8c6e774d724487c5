#pragma once

#include "core/api/conversation_api.h"
#include "core/records/conversation_summary.h"
#include "core/base/time_source.h"
#include "im/send/message_merge.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class NimSdk;
class StaleTeamPurgeSchedule;
class TeamExitLog;

// What the cloud conversation service knows of one conversation.
struct NimCloudConversationLook
{
    bool exists = false;
    std::optional<Instant> lastMessageAt; // the last message's creation time

    static NimCloudConversationLook notExisting() { return {}; }

    bool operator==(const NimCloudConversationLook &) const = default;
};

// The IM SDK as the read model sees it: conversation lists, message pages and unread
// totals from the SDK's cloud conversation service or, with `localOnly`, from its local
// database, and the conversation actions the IM service keeps. Failures are state errors
// whose text names the step and the SDK's code ("NIM 历史 失败 code=500 ..."); every read
// of the SDK is cut off after 3 s.
class NimReadPort
{
public:
    virtual ~NimReadPort();

    // Every conversation (at most 10 pages of 100), team rows reconciled against the teams
    // the account has joined: rows of teams that are gone are left out, purged from the
    // local database on their schedule and reported to the team exit ledger.
    virtual QCoro::Task<QList<ConversationSummary>> listConversations(bool localOnly, QString selfAccid) = 0;
    // The page of at most `limit` (1 to 100) messages up to `before` (the newest without
    // it), oldest first. Messages in `held` (what the caller already shows) are not
    // answered again, so paging from the oldest shown time never skips messages that
    // share its millisecond. hasMore says the SDK had more than this page.
    virtual QCoro::Task<MessagesPage> listMessages(std::optional<Instant> before, ConversationSummary conversation,
                                                   int limit, bool localOnly, ChatHistory held = {}) = 0;
    virtual QCoro::Task<int> unreadTotal(bool localOnly) = 0;
    // Marks read in the cloud and the local database (creating the cloud conversation
    // first when needed); every failed step is only logged. Never fails.
    virtual QCoro::Task<void> markConversationRead(QString nimConversationId, bool localOnly) = 0;
    // `nimTypeCode` 3 is a super team; `peerId` the account or team id.
    virtual QCoro::Task<void> setConversationMuted(bool muted, int nimTypeCode, QString peerId, bool team) = 0;
    virtual QCoro::Task<void> stickTopConversation(QString nimConversationId, bool localOnly, bool stickTop) = 0;
    // Deletes the conversation, keeping its messages.
    virtual QCoro::Task<void> deleteConversation(QString nimConversationId, bool localOnly) = 0;
    // 191006 answers not existing; other failures fail.
    virtual QCoro::Task<NimCloudConversationLook> lookupCloudConversation(QString nimConversationId) = 0;
};

// What the port works with; null members take the program's own (system clock and timers,
// the process-wide purge schedule and team exit ledger).
struct NimReadPortDeps
{
    NimSdk *sdk = nullptr;
    const Clock *clock = nullptr;
    TimerSource *timers = nullptr;
    StaleTeamPurgeSchedule *purgeSchedule = nullptr;
    TeamExitLog *exitLog = nullptr;
};

// The port over the process's IM SDK. It keeps no connection of its own; calls under way
// keep what they need alive, so the port may go while they finish.
class SdkNimReadPort final : public NimReadPort
{
public:
    explicit SdkNimReadPort(NimReadPortDeps deps);
    ~SdkNimReadPort() override;

    QCoro::Task<QList<ConversationSummary>> listConversations(bool localOnly, QString selfAccid) override;
    QCoro::Task<MessagesPage> listMessages(std::optional<Instant> before, ConversationSummary conversation, int limit,
                                           bool localOnly, ChatHistory held = {}) override;
    QCoro::Task<int> unreadTotal(bool localOnly) override;
    QCoro::Task<void> markConversationRead(QString nimConversationId, bool localOnly) override;
    QCoro::Task<void> setConversationMuted(bool muted, int nimTypeCode, QString peerId, bool team) override;
    QCoro::Task<void> stickTopConversation(QString nimConversationId, bool localOnly, bool stickTop) override;
    QCoro::Task<void> deleteConversation(QString nimConversationId, bool localOnly) override;
    QCoro::Task<NimCloudConversationLook> lookupCloudConversation(QString nimConversationId) override;

    // Whether the port has seen the conversation exist in the cloud (it then skips the
    // lookup before marking it read).
    bool knowsCloudConversation(const QString &nimConversationId) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

std::shared_ptr<SdkNimReadPort> createNimReadPort(NimSdk &sdk);
std::shared_ptr<SdkNimReadPort> createNimReadPort(NimReadPortDeps deps);

} // namespace orvane
