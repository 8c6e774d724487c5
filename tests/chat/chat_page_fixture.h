#pragma once

#include "chat/chat_clear_store.h"
#include "chat/chat_recall_notice_store.h"
#include "chat/screens/chat_page_state.h"
#include "core/api/core_client.h"
#include "core/api/live_link.h"
#include "core/records/sticker_catalog.h"
#include "fake_server.h"
#include "im/read/chat_read_provider.h"
#include "im/stores/read_receipts_store.h"
#include "im/teams/team_events.h"
#include "manual_time.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace orvane::test {

// One message of the product server as JSON: id, client id, body, seconds after a fixed
// minute of 2024-03-07, optional status.
QByteArray chatItem(qint64 id, const QString &clientId, const QString &body, int second,
                    const QString &status = QStringLiteral("sent"));
// {"items":[...],"has_more":...}
QByteArray chatPage(const QList<QByteArray> &items, bool hasMore);

// A chat page over the loopback product server: the read model reads conversation 7
// (ov1 with ov2, no IM id) from the server; timers and stores are the test's own.
class ChatPageTest : public ::testing::Test
{
protected:
    ChatPageTest();
    ~ChatPageTest() override;

    static ConversationSummary personRow();
    // Team t1, the product server's conversation 9.
    static ConversationSummary teamRow();

    ChatPageParams params(const ConversationSummary &row) const;
    ChatPageServices services();
    std::unique_ptr<ChatPageState> open(ChatPageParams params);
    std::unique_ptr<ChatPageState> open(const ConversationSummary &row) { return open(params(row)); }

    // Spins until the first load has ended.
    void waitLoaded(const ChatPageState &state);
    // One poll period, then spins until the pass has ended.
    void pollPass(ChatPageState &state);
    // The bodies of the shown messages, oldest first.
    static QStringList bodiesOf(const ChatPageState &state);

    FakeServer server;
    ManualTime time;
    std::shared_ptr<CoreClient> core;
    // The run's link the pages follow: its client, and offline when a test says so.
    mutable HeldLiveLink link;
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    ChatClearStore clearStore{storage};
    ShowRecallNoticeStore recallNotices{storage};
    ShowReadReceiptStore readReceipts{storage};
    StickerCatalog stickers;
    TeamEventSource teamEvents;
    std::unique_ptr<ChatReadProvider> reads;
    ChatPageReader readPage;
};

inline const QString kChatToken = QStringLiteral("session-tok");
inline const QString kChatPageRoute = QStringLiteral("GET /api/v1/conversations/7/messages");

} // namespace orvane::test
