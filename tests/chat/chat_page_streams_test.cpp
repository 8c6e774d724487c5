/*
 * Checks how an open chat page reacts to revoke and edit notifications from the IM SDK's message
 * streams. A test opens a page state on a constant history of two messages, c1 and c2, emits a
 * stream signal by hand and compares the listed messages, the recall notices and the recalled
 * quote ids. The checks follow the emit with no turn of the event loop between, so the page has to
 * react inside the signal itself. Notifications are tied to the page by conversation and to a
 * message by client or server id.
 */
#include "chat/screens/chat_message_list_model.h"
#include "chat_page_fixture.h"
#include "core/transport/errors.h"
#include "imsdk/nim_message_service.h"
#include "run_task.h"

#include <QCoreApplication>

namespace orvane::test {
namespace {

// The IM SDK's message service as far as the chat page listens to it: its streams. The
// page never calls it.
class StreamsOnlyMessageService final : public NimMessageService
{
public:
    // None of these overrides is a coroutine, as no body holds a co_ keyword. The throw therefore
    // leaves the call itself and does not wait in a task for somebody to await it.
    QCoro::Task<NimResult<NimSendMessageResult>> sendMessage(NimMessage, QString) override { throw unused(); }
    QCoro::Task<NimResult<QList<NimMessage>>> getMessageList(NimMessageListOption) override { throw unused(); }
    QCoro::Task<NimResult<QList<NimMessage>>> getMessageListByIds(QStringList) override { throw unused(); }
    QCoro::Task<NimResult<QList<NimMessage>>> getMessageListByRefers(QList<NimMessageRefer>) override
    {
        throw unused();
    }
    QCoro::Task<NimStatus> revokeMessage(NimMessage) override { throw unused(); }
    QCoro::Task<NimStatus> deleteMessage(NimMessage, std::optional<QString>, bool) override { throw unused(); }
    QCoro::Task<NimResult<NimModifyMessageResult>> modifyMessage(NimMessage, NimModifyMessageParams) override
    {
        throw unused();
    }
    QCoro::Task<NimStatus> clearHistoryMessage(NimClearHistoryOption) override { throw unused(); }
    QCoro::Task<NimResult<QString>> voiceToText(NimVoiceToTextParams) override { throw unused(); }
    QCoro::Task<NimResult<NimCollection>> addCollection(NimAddCollectionParams) override { throw unused(); }

private:
    // Builds the error and leaves the throw to the caller, so each override can be a lone throw
    // statement that needs no return value.
    static StateError unused() { return StateError(QStringLiteral("not used by the chat page")); }
};

// Takes the page by value so that the coroutine frame owns its copy and does not depend on the
// caller's object.
QCoro::Task<MessagesPage> streamsFixedPage(MessagesPage page) { co_return page; }

// The last part names the other side: ov2 is the peer of the open chat, ov3 somebody else, t1 the
// team. The first part, ov1, is the account that reads the page.
const QString kOpenP2p = QStringLiteral("ov1|1|ov2");
const QString kOtherP2p = QStringLiteral("ov1|1|ov3");
const QString kOpenTeam = QStringLiteral("ov1|2|t1");
// 2024-03-07T08:00:00Z
constexpr qint64 kStreamsMinuteMs = 1709798400000;

// Builds a message from ov2. The second serves both as the row id and as the offset from the base
// minute, so ids and times rise together.
ChatMessage streamsMessage(const QString &clientId, const QString &serverId, const QString &body, int second)
{
    ChatMessage m;
    m.id = second;
    m.senderAccid = QStringLiteral("ov2");
    m.clientMsgId = clientId;
    m.serverMsgId = serverId;
    m.body = body;
    // The base is in milliseconds and sentAt in microseconds, hence the outer factor. For second 2
    // this gives (1709798400000 + 2000) * 1000 = 1709798402000000.
    m.sentAt = (kStreamsMinuteMs + second * 1000) * 1000;
    return m;
}

// Builds a revoke of a message that ov2 sent to ov1, revoked by ov2 unless the test changes
// revokeAccountId. Either message id may be empty, which makes the page search by the other one.
NimMessageRevokeNotification streamsRevoke(const QString &conversationId, const QString &clientId,
                                           const QString &serverId, int second)
{
    NimMessageRevokeNotification n;
    n.messageRefer.senderId = QStringLiteral("ov2");
    n.messageRefer.receiverId = QStringLiteral("ov1");
    n.messageRefer.messageClientId = clientId;
    n.messageRefer.messageServerId = serverId;
    n.messageRefer.conversationType = NimConversationType::P2p;
    n.messageRefer.conversationId = conversationId;
    // Stays in milliseconds, unlike sentAt above; a notice placed at this time has to multiply it
    // by 1000 first.
    n.messageRefer.createTime = kStreamsMinuteMs + second * 1000;
    n.revokeAccountId = QStringLiteral("ov2");
    return n;
}

// Carries just the conversation, the two ids and the new text. An empty id stands for an edit that
// names its message by the other id.
NimMessage streamsModified(const QString &conversationId, const QString &clientId, const QString &serverId,
                           const QString &text)
{
    NimMessage m;
    m.conversationId = conversationId;
    m.messageClientId = clientId;
    m.messageServerId = serverId;
    m.text = text;
    return m;
}

// An open conversation with the IM id ov1|1|ov2 (or a team's) listing c1 (s1) and c2 (s2).
// The product server knows nothing of teams here: a team reads its history the legacy way.
class ChatPageStreams : public ChatPageTest
{
protected:
    ChatPageStreams()
    {
        MessagesPage page;
        page.items = {streamsMessage("c1", "s1", "第一条", 1), streamsMessage("c2", "s2", "第二条", 2)};
        // Answers every read with the same two messages, whatever account, conversation or query
        // is asked for. The lambda holds its own copy, as the local page is gone once the
        // constructor returns.
        readPage = [page](QString, ConversationSummary, MessagePageQuery) { return streamsFixedPage(page); };
    }

    // Opens a page that listens to the fixture's streams and returns once its first load is over.
    // An empty nimId gives a conversation without an IM id.
    std::unique_ptr<ChatPageState> openWithStreams(ConversationSummary row, const QString &nimId)
    {
        row.nimConversationId = nimId;
        ChatPageServices s = services();
        // Set before the state is built, because the services go in through its constructor. The
        // streams are a member of the fixture and so outlive the page state a test holds.
        s.messageStreams = &streams;
        auto state = std::make_unique<ChatPageState>(params(row), s);
        state->initState();
        waitLoaded(*state);
        // The first load has ended with the poll started: nothing of it is left running.
        EXPECT_TRUE(spinUntil([&] { return state->polling() && !state->pulling(); }));
        return state;
    }

    // Lists the client ids in page order, so one comparison covers which messages are left and how
    // they are ordered.
    static QStringList clientIdsOf(const ChatPageState &state)
    {
        QStringList ids;
        for (const SharedChatMessage &m : state.messages())
            ids.append(m->clientMsgId);
        return ids;
    }

    StreamsOnlyMessageService streams;
};

TEST_F(ChatPageStreams, ARevokeInTheOpenChatReplacesTheMessageByOneNotice)
{
    auto state = openWithStreams(personRow(), kOpenP2p);

    const auto revoke = streamsRevoke(kOpenP2p, "c2", "s2", 2);
    Q_EMIT streams.revokeNotifications({revoke});
    // The message leaves both the state's list and the row model, and the notice takes over its
    // client id and its time, second 2.
    EXPECT_EQ(clientIdsOf(*state), QStringList{"c1"});
    EXPECT_EQ(state->model()->rowCount(), 1);
    const ChatRecallLine notice{"c2", (kStreamsMinuteMs + 2000) * 1000, QStringLiteral("对方撤回了一条消息")};
    EXPECT_EQ(state->recallLines(), QList<ChatRecallLine>{notice});
    // A recalled message is recorded under both of its ids, the client id with the prefix c: and
    // the server id with s:.
    EXPECT_TRUE(state->recalledQuotes().contains("c:c2"));
    EXPECT_TRUE(state->recalledQuotes().contains("s:s2"));

    // The same revoke again, now for a message no longer listed: still one notice.
    Q_EMIT streams.revokeNotifications({revoke, revoke});
    EXPECT_EQ(state->recallLines(), QList<ChatRecallLine>{notice});
}

TEST_F(ChatPageStreams, AnUnlistedRevokeLeavesANoticeAtItsTimeOnlyWhereNoticesAreOn)
{
    struct Case
    {
        const char *name;
        bool team;
        bool switchOn;
        QString revoker;
        QList<ChatRecallLine> notices;
    };
    // Second 40 in microseconds, the same moment that streamsRevoke writes in milliseconds for c9.
    // The notice has to carry the time of the message, not the time the revoke came in.
    const Instant at = (kStreamsMinuteMs + 40'000) * 1000;
    const ChatRecallLine peers{"c9", at, QStringLiteral("对方撤回了一条消息")};
    const ChatRecallLine own{"c9", at, QStringLiteral("你撤回了一条消息")};
    // An empty revoker falls back to the sender, which streamsRevoke sets to ov2, so the peer's
    // wording is expected. In a team no notice is left although the switch is on.
    const Case cases[] = {
        {"peer's recall", false, true, "ov2", {peers}},
        {"own recall elsewhere", false, true, "ov1", {own}},
        {"no revoker: the sender", false, true, "", {peers}},
        {"switch off", false, false, "ov2", {}},
        {"team", true, true, "ov2", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The switch belongs to the fixture and keeps its value between rounds, so each round sets
        // it before opening its page.
        runTask(recallNotices.setShow(c.switchOn));
        auto state = c.team ? openWithStreams(teamRow(), kOpenTeam) : openWithStreams(personRow(), kOpenP2p);
        auto revoke = streamsRevoke(c.team ? kOpenTeam : kOpenP2p, "c9", "s9", 40);
        revoke.revokeAccountId = c.revoker;
        Q_EMIT streams.revokeNotifications({revoke});
        EXPECT_EQ(state->recallLines(), c.notices);
        // c9 was not in the history, so the two listed messages stay in every case, with or
        // without a notice.
        EXPECT_EQ(clientIdsOf(*state), (QStringList{"c1", "c2"}));
    }
}

TEST_F(ChatPageStreams, InATeamARevokeRemovesTheMessageWithoutALine)
{
    auto state = openWithStreams(teamRow(), kOpenTeam);
    // With the client id empty, the page can find the message by s1 alone.
    Q_EMIT streams.revokeNotifications({streamsRevoke(kOpenTeam, "", "s1", 1)});
    EXPECT_EQ(clientIdsOf(*state), QStringList{"c2"}) << "found by its server id";
    EXPECT_TRUE(state->recallLines().isEmpty());
}

TEST_F(ChatPageStreams, NotificationsOfAnotherConversationLeaveCollidingIdsAlone)
{
    auto state = openWithStreams(personRow(), kOpenP2p);
    // The first revoke reuses the ids of a listed message. The second names an unlisted one, which
    // would leave a notice if the conversation were not compared.
    Q_EMIT streams.revokeNotifications(
        {streamsRevoke(kOtherP2p, "c1", "s1", 1), streamsRevoke(kOtherP2p, "c7", "", 7)});
    Q_EMIT streams.messagesModified({streamsModified(kOtherP2p, "c2", "s2", "别处改的")});

    EXPECT_EQ(clientIdsOf(*state), (QStringList{"c1", "c2"}));
    EXPECT_EQ(bodiesOf(*state), (QStringList{"第一条", "第二条"}));
    EXPECT_TRUE(state->recallLines().isEmpty());
    EXPECT_TRUE(state->recalledQuotes().isEmpty());
}

TEST_F(ChatPageStreams, AnEditElsewhereGivesTheListedMessageItsNewText)
{
    auto state = openWithStreams(personRow(), kOpenP2p);
    // Kept from before the edits, to compare with the entry that the blank edit addresses.
    const SharedChatMessage untouched = state->messages().first();

    // Both edits come in one signal. The first finds c2 by client id and loses the spaces around
    // its text; the second finds s1 but is blank after trimming, so it is passed over.
    Q_EMIT streams.messagesModified({streamsModified(kOpenP2p, "c2", "", "  改过的第二条 "),
                                     streamsModified(kOpenP2p, "", "s1", "   ")});
    EXPECT_EQ(bodiesOf(*state), (QStringList{"第一条", "改过的第二条"}));
    EXPECT_EQ(state->messages().first(), untouched) << "a blank text changes nothing";
    // The edit carried an empty server id, which must not overwrite the one the message already
    // has.
    EXPECT_EQ(state->messages().last()->serverMsgId, QStringLiteral("s2"));

    Q_EMIT streams.messagesModified({streamsModified(kOpenP2p, "", "s1", "按服务器 id 找到")});
    EXPECT_EQ(bodiesOf(*state), (QStringList{"按服务器 id 找到", "改过的第二条"}));
}

TEST_F(ChatPageStreams, ADisposedPageHearsNothing)
{
    auto state = openWithStreams(personRow(), kOpenP2p);
    // The state object stays alive after dispose, so the checks below can still read the messages
    // it held.
    state->dispose();
    Q_EMIT streams.revokeNotifications({streamsRevoke(kOpenP2p, "c1", "s1", 1)});
    Q_EMIT streams.messagesModified({streamsModified(kOpenP2p, "c2", "s2", "晚到的")});
    EXPECT_EQ(bodiesOf(*state), (QStringList{"第一条", "第二条"}));
    EXPECT_TRUE(state->recallLines().isEmpty());
}

TEST_F(ChatPageStreams, APageWithoutAnImIdKnowsItsConversationByPeer)
{
    // Without an IM id the page has to compare the peer: the id ending in ov3 is ignored although
    // c1 and s1 match, and the one ending in ov2 is accepted.
    auto state = openWithStreams(personRow(), QString());
    Q_EMIT streams.revokeNotifications({streamsRevoke(kOtherP2p, "c1", "s1", 1)});
    EXPECT_EQ(clientIdsOf(*state), (QStringList{"c1", "c2"}));
    Q_EMIT streams.revokeNotifications({streamsRevoke(kOpenP2p, "c1", "s1", 1)});
    EXPECT_EQ(clientIdsOf(*state), QStringList{"c2"});
}

} // namespace
} // namespace orvane::test
