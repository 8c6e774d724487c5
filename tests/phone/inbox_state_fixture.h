#pragma once

#include "chat/chat_alert_store.h"
#include "contacts/name_book_store.h"
#include "contacts/person_name_book.h"
#include "core/api/io_core_client.h"
#include "im/housekeeping/stale_purge_schedule.h"
#include "im/read/chat_read_provider.h"
#include "im/read/data_source_controller.h"
#include "im/stores/data_source_store.h"
#include "im/stores/notify_user_settings_store.h"
#include "im/stores/stale_purge_store.h"
#include "im/stores/team_stale_store.h"
#include "im/teams/team_stale_controller.h"
#include "im/teams/team_exit_log.h"
#include "notices/sound_service.h"
#include "phone/inbox/inbox_state.h"
#include "platform/memory_secure_storage.h"
#include "fake_server.h"
#include "manual_time.h"
#include "run_task.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace orvane::test {

// Counts the message sounds the list asks for.
class CountingSounds final : public SoundServicePort
{
public:
    using SoundServicePort::playFriendRequest;
    bool playMessage(bool muted, bool, ChatAlertPrefs) override
    {
        (muted ? mutedAsks : asks) += 1;
        return !muted;
    }
    bool playFriendRequest(bool, ChatAlertPrefs) override { return false; }

    int asks = 0;
    int mutedAsks = 0;
};

// The conversation list's state over the product server on loopback (the read model in its
// product-server mode), on manual time, with a screen that records what it is asked to show.
class InboxStateTest : public ::testing::Test
{
protected:
    static inline const QString kListRoute = QStringLiteral("GET /api/v1/conversations");

    InboxStateTest();
    ~InboxStateTest() override;

    // A conversation row of the server's list: a one-to-one row with the peer, or a team row
    // when `team` is given.
    static QByteArray rowJson(qint64 id, const QString &peer, int unread = 0, int minute = 0,
                              const QString &team = QString());
    static FakeReply listOf(const QList<QByteArray> &rows);

    // The state as the shell builds it; started unless told otherwise.
    void makeState(bool start = true);
    // Spins until the condition holds, moving the clock a little now and then.
    bool waitFor(const std::function<bool()> &condition);
    // The ids shown, in order.
    QList<qint64> shownIds() const;

    ManualTime time;
    FakeServer server;
    std::shared_ptr<CoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl());
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    DataSourceController sources{false, createDataSourceStore(storage)};
    std::unique_ptr<ChatReadProvider> reads;
    PersonNameBook names{[this] { return createNameBookStore(storage); }};
    TeamExitLog exitLog{time};
    StaleTeamPurgeSchedule purges{StaleTeamPurgeSettings{.clock = &time},
                                  [] { return std::make_shared<MemoryStaleTeamPurgeStore>(); }};
    ChatAlertStore alerts{storage};
    NotifyUserSettingsStore notify{storage};
    StaleTeamConversationController staleTeams{createStaleTeamConversationStore(storage)};
    CountingSounds sounds;

    InboxPageArgs args;
    int signOuts = 0;
    QList<std::pair<int, int>> splits; // (unmuted, muted) as handed to the shell
    QStringList snacks;
    QStringList confirmBodies;
    std::optional<QString> sheetChoice; // what the row sheet answers
    QList<qint64> opened;               // the rows the chat page was opened for
    std::unique_ptr<InboxPageState> state;
};

} // namespace orvane::test
