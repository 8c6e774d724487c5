/*
 * Runs a conversation clear against recorded IM calls, a loopback product server and an in-memory
 * queue, and checks what the user is told and what stays owed. The clear helper feeds a row for
 * ov2 and the ports built by services into performClearConversation, waits for it to end and
 * returns the text it reported. The tests then compare the call counters, the queue entries and
 * the stored clear time. The last test reaches the same operation through the live home, where the
 * opened row must also leave the list.
 */
#include "chat/chat_clear_history.h"
#include "chat/chat_clear_store.h"
#include "live_home_fixture.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// One clear straight through the chat screen's operation: the IM history clear recorded, the
// delete like the list's, the product server on the loopback fake, the queue over memory.
class ClearHistoryTest : public LiveActionsFixture
{
protected:
    // Builds the ports for one clear from the two inputs that vary. The store and the recorders
    // belong to the fixture, so several clears in one test write to the same places.
    ChatClearServices services(std::optional<QString> nimId, bool online)
    {
        ChatClearServices made;
        made.clearIm = [this](YunxinClearHistoryRequest request) -> QCoro::Task<void> {
            // The request is recorded before the failure is thrown, so a failing IM clear still
            // counts as one call, which the table below relies on.
            imClears.append(QString::fromStdString(request.toJson().dump()));
            if (imClearFails)
                throw StateError(kChatClearFailedText);
            co_return;
        };
        made.nimId = [nimId](ConversationSummary) -> QCoro::Task<std::optional<QString>> { co_return nimId; };
        made.clearStore = &clearStore;
        made.queue = queue;
        made.online = online;
        made.timers = &time;
        made.clock = &time;
        return made;
    }

    // Returns the last text reported, or an empty string if none was. Waiting in runTask keeps the
    // local told alive for as long as the callback can write to it.
    QString clear(qint64 id, std::optional<QString> nimId, bool online)
    {
        ConversationSummary row;
        row.id = id;
        row.peer.accid = QStringLiteral("ov2");
        QString told;
        // Reset here so that the count belongs to this clear alone, since one test runs several.
        cleared = 0;
        runTask(performClearConversation(
            row, core, port, [&told](QString text) { told = text; }, [this] { ++cleared; },
            SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")}, services(nimId, online)));
        return told;
    }

    ChatClearStore clearStore{std::make_shared<MemorySecureStorage>()};
    QStringList imClears;
    bool imClearFails = false;
    int cleared = 0;
};

TEST_F(ClearHistoryTest, EachPathReportsOneTextAndLeavesTheRestQueued)
{
    struct Case
    {
        const char *name;
        qint64 id;
        std::optional<QString> nimId;
        bool online;
        bool imFails;
        int coreStatus; // 0: no server delete expected
        QString text;
        int cleared;
        QList<std::pair<bool, bool>> entries; // cloud done, core done
    };
    const QString nim = QStringLiteral("ov1|1|ov2");
    const QList<Case> cases{
        {"no IM id", 7, std::nullopt, true, false, 0, kChatClearNoImText, 0, {}},
        {"the IM clear fails", 7, nim, true, true, 0, kChatClearFailedText, 0, {}},
        {"online", 7, nim, true, false, 200, kChatClearedText, 1, {}},
        {"offline: the cloud part queued", 7, nim, false, false, 200, kChatClearedDeferredText, 1, {{false, true}}},
        {"only the IM service knows it: no server call", 0, nim, true, false, 0, kChatClearedText, 1, {{true, false}}},
        {"the server fails after the IM delete", 7, nim, true, false, 500, kChatClearedDeferredText, 1,
         {{true, false}}},
        {"offline and the server fails: both parts stay owed", 7, nim, false, false, 500, kChatClearedDeferredText, 1,
         {{false, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one IM id, so an entry left by the case before would show up in this
        // one's expected list.
        runTask(queue->forget(nim));
        imClears.clear();
        imClearFails = c.imFails;
        const QString route = QStringLiteral("DELETE /api/v1/conversations/%1").arg(c.id);
        // A case that expects no server call still gets a good reply registered, so an unwanted
        // delete shows up in the count below.
        server.on(route, c.coreStatus == 500 ? FakeReply::json(500, R"({"code":500,"message":"x"})") : FakeReply::ok());
        // The server's count runs on across cases. When the case with status 500 starts, two
        // deletes of conversation 7 have been counted, and the third gives the expected difference
        // of 1.
        const int before = server.count(route);

        EXPECT_EQ(clear(c.id, c.nimId, c.online), c.text);
        EXPECT_EQ(cleared, c.cleared);
        EXPECT_EQ(server.count(route) - before, c.coreStatus ? 1 : 0);
        // The IM clear is asked for once whenever there is an IM id, also when it fails or the
        // session is offline.
        EXPECT_EQ(imClears.size(), c.nimId ? 1 : 0);
        QList<std::pair<bool, bool>> entries;
        for (const PendingCloudDelete &entry : queued())
            entries.append({entry.cloudDone, entry.coreDone});
        EXPECT_EQ(entries, c.entries);
    }
    // The list is emptied for each case, so this is the request of the last one. The whole text is
    // compared, so field order and spacing count too.
    EXPECT_EQ(imClears.value(0), QStringLiteral(R"({"conversationId":"ov1|1|ov2","deleteRoam":true,"onlineSync":true})"));
}

TEST_F(ClearHistoryTest, AClearRemembersWhenSoThePageHidesOlderMessages)
{
    server.on(QStringLiteral("DELETE /api/v1/conversations/7"), FakeReply::ok());
    clear(7, QStringLiteral("ov1|1|ov2"), true);
    ConversationSummary row;
    row.id = 7;
    row.peer.accid = QStringLiteral("ov2");
    // The clear used the same manual clock and nothing advances it here, so the stored time must
    // match exactly. The key comes from a row with the same id and peer as the one cleared.
    EXPECT_EQ(clearStore.clearedAt(QStringLiteral("ov1"), chatClearKeyOf(row)), time.nowMicros());
}

// The team board's clear runs the chat screen's clear on the opened row and takes the row off.
TEST_F(ClearHistoryTest, TheOpenedRowIsClearedAndLeavesTheList)
{
    // Only the IM clear and the store are replaced by the fixture's. The other services stay as
    // the home passed them, so the test also covers what the home fills in.
    deps.clearConversationHistory = [this](DskClearHistoryCall call) {
        call.services.clearIm = services(std::nullopt, true).clearIm;
        call.services.clearStore = &clearStore;
        return performClearConversation(call.row, call.core, call.readPort, call.snack, call.cleared, call.session,
                                        call.services);
    };
    server.on(QStringLiteral("DELETE /api/v1/conversations/7"), FakeReply::ok());
    DskLiveHome &live = startHome(R"({"id":7,"conv_type":"p2p","peer":{"accid":"ov2"}})");
    runTask(live.open(QStringLiteral("p:ov2")));
    ASSERT_TRUE(live.canClearOpened());
    runTask(live.clearOpened());
    // Exactly one text is expected over the whole run, so a second message from the home would
    // fail here.
    EXPECT_EQ(snacks, QStringList{kChatClearedText});
    EXPECT_TRUE(keys().isEmpty());
    EXPECT_EQ(live.openedRow(), std::nullopt);
}

} // namespace
} // namespace orvane::test
