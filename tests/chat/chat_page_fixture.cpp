/*
 * Builds the surroundings of a chat page under test: message JSON in the product server's shape,
 * an IM port whose calls throw, and the params and services a ChatPageState is made from. The
 * constructor points a client at the fake server and puts a read provider over it that runs on the
 * manual clock, so its timers wait for a test to advance the time. A test registers its replies,
 * opens a page, waits for the first load and then runs poll passes one by one.
 */
#include "chat_page_fixture.h"

#include "chat/screens/chat_page_team_announcement.h"
#include "core/transport/errors.h"
#include "core/api/io_core_client.h"
#include "im/read/nim_read_port.h"
#include "network_threads.h"
#include "run_task.h"

namespace orvane::test {
namespace {

// An IM SDK that is not there: every read fails, so the read model turns to the server.
class AbsentReadPort final : public NimReadPort
{
public:
    // With no co_await or co_return in their bodies, these overrides are ordinary functions: the
    // error is thrown by the call itself, before there is a task to await.
    QCoro::Task<QList<ConversationSummary>> listConversations(bool, QString) override { throw absent(); }
    QCoro::Task<MessagesPage> listMessages(std::optional<Instant>, ConversationSummary, int, bool,
                                           ChatHistory) override
    {
        throw absent();
    }
    QCoro::Task<int> unreadTotal(bool) override { throw absent(); }
    QCoro::Task<void> markConversationRead(QString, bool) override { throw absent(); }
    QCoro::Task<void> setConversationMuted(bool, int, QString, bool) override { throw absent(); }
    QCoro::Task<void> stickTopConversation(QString, bool, bool) override { throw absent(); }
    QCoro::Task<void> deleteConversation(QString, bool) override { throw absent(); }
    QCoro::Task<NimCloudConversationLook> lookupCloudConversation(QString) override { throw absent(); }

private:
    static StateError absent() { return StateError(QStringLiteral("没有 IM SDK")); }
};

} // namespace

QByteArray chatItem(qint64 id, const QString &clientId, const QString &body, int second, const QString &status)
{
    // The second is padded to two digits, so 5 gives 08:00:05Z; keep it within 0 to 59. The
    // strings are inserted unescaped, so a body must hold no quote, backslash or placeholder such
    // as %4.
    return QStringLiteral(R"({"id":%1,"client_msg_id":"%2","sender_accid":"ov2","body":"%3",)"
                          R"("sent_at":"2024-03-07T08:00:%4Z","status":"%5"})")
        .arg(id)
        .arg(clientId, body)
        .arg(second, 2, 10, QLatin1Char('0'))
        .arg(status)
        .toUtf8();
}

QByteArray chatPage(const QList<QByteArray> &items, bool hasMore)
{
    QByteArray body = "{\"items\":[";
    // The comma goes before each item but the first, so an empty list still gives valid JSON with
    // "items":[].
    for (qsizetype i = 0; i < items.size(); ++i)
        body += (i ? "," : "") + items[i];
    return body + "],\"has_more\":" + (hasMore ? "true" : "false") + "}";
}

// Relies on server being declared before core, since the client needs its base URL here.
ChatPageTest::ChatPageTest() : core(std::make_shared<IoCoreClient>(server.baseUrl()))
{
    ChatReadProviderOptions options;
    options.clock = &time;
    options.timers = &time;
    // The absent port makes failed reads an ordinary event in these tests, so their diagnostics
    // are dropped.
    options.diagnose = [](const QString &) {};
    reads = std::make_unique<ChatReadProvider>(core, std::make_shared<AbsentReadPort>(), nullptr, options);
    // A page asks for its own profile once its first page has been read, and me() is filled from
    // this reply.
    server.on(QStringLiteral("GET /api/v1/me/profile"), FakeReply::ok(R"({"accid":"ov1","nickname":"我"})"));
}

ChatPageTest::~ChatPageTest()
{
    // A call a page left on its way ends with the test, so its frame does not outlive it.
    endCallsInFlight(*core);
}

ConversationSummary ChatPageTest::personRow()
{
    ConversationSummary row;
    row.id = 7;
    row.peer.accid = QStringLiteral("ov2");
    row.peer.nickname = QStringLiteral("小二");
    return row;
}

ConversationSummary ChatPageTest::teamRow()
{
    ConversationSummary row;
    row.id = 9;
    row.peer.convType = QStringLiteral("team");
    row.peer.teamId = QStringLiteral("t1");
    row.peer.name = QStringLiteral("产品群");
    return row;
}

ChatPageParams ChatPageTest::params(const ConversationSummary &row) const
{
    ChatPageParams p;
    link.setCoreClient(core);
    // The page gets the address of the fixture's link, so a setOffline() made after params() still
    // reaches it.
    p.link = &link;
    p.session = SessionInfo{QStringLiteral("ov1"), kChatToken, std::nullopt};
    p.conversation = row;
    p.reads = reads.get();
    p.desktop = true;
    p.desktopComposer = true;
    return p;
}

ChatPageServices ChatPageTest::services()
{
    ChatPageServices s;
    s.timers = &time;
    s.clearStore = &clearStore;
    s.recallNotices = &recallNotices;
    s.readReceipts = &readReceipts;
    s.stickers = &stickers;
    s.teamEvents = &teamEvents;
    // Taken as it stands now, so a test must set readPage before it opens its page.
    s.readPage = readPage;
    s.clock = &time;
    // Each call makes a new store object, but they are all built over the fixture's one storage.
    s.announcementSeen = std::make_shared<AnnouncementSeenStore>(storage);
    return s;
}

std::unique_ptr<ChatPageState> ChatPageTest::open(ChatPageParams p)
{
    auto state = std::make_unique<ChatPageState>(std::move(p), services());
    state->initState();
    return state;
}

void ChatPageTest::waitLoaded(const ChatPageState &state)
{
    // A failed ASSERT returns from this helper only; the calling test carries on after a timeout.
    ASSERT_TRUE(spinUntil([&state] { return !state.loading() && !state.settling(); }));
}

void ChatPageTest::pollPass(ChatPageState &state)
{
    ASSERT_TRUE(state.polling());
    // Advancing by one period must start the pull at once, as the next line checks it before the
    // event loop has run. The reply does need the loop, hence the spin that follows.
    time.advance(std::chrono::milliseconds(ChatPageState::kPollPeriodMs));
    ASSERT_TRUE(state.pulling());
    ASSERT_TRUE(spinUntil([&state] { return !state.pulling(); }));
}

QStringList ChatPageTest::bodiesOf(const ChatPageState &state)
{
    QStringList bodies;
    for (const SharedChatMessage &message : state.messages())
        bodies.append(message->body);
    return bodies;
}

} // namespace orvane::test
