// The conversation list follows the open chat between its reloads: a recalled message, a
// message arriving in the open conversation and a picture just received show in the row at
// once, from what the IM SDK's conversation streams report.
#include "desktop/live/dsk_conversation_model.h"
#include "desktop/live/dsk_live_follow.h"
#include "imsdk/nim_conversation_service.h"
#include "live_home_fixture.h"

namespace orvane::test {
namespace {

// The IM SDK's conversation table as the list hears it: only its streams matter here.
class StandInConversations final : public NimConversationService
{
public:
    QCoro::Task<NimResult<NimConversationPage>> getConversationList(qint64, int) override
    {
        co_return NimResult<NimConversationPage>::success({});
    }
    QCoro::Task<NimResult<NimConversation>> getConversation(QString) override { co_return missing(); }
    QCoro::Task<NimResult<NimConversation>> createConversation(QString) override { co_return missing(); }
    QCoro::Task<NimStatus> deleteConversation(QString, bool) override { co_return nimOk(); }
    QCoro::Task<NimStatus> stickTopConversation(QString, bool) override { co_return nimOk(); }
    QCoro::Task<NimResult<qint64>> markConversationRead(QString) override
    {
        co_return NimResult<qint64>::success(0);
    }
    QCoro::Task<NimStatus> clearUnreadCountByIds(QStringList) override { co_return nimOk(); }
    QCoro::Task<NimResult<int>> getTotalUnreadCount() override { co_return NimResult<int>::success(0); }

private:
    static NimResult<NimConversation> missing()
    {
        return NimResult<NimConversation>::failure(191006, QStringLiteral("conversation not exist"));
    }
};

constexpr qint64 kFollowRowMs = 1'772'877'600'000; // 2026-03-07T10:00:00Z, both rows' last message

const QByteArray kFollowRows =
    R"({"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"小二"},"unread":0,)"
    R"("last":{"body":"hi","at":"2026-03-07T10:00:00Z"}},)"
    R"({"id":8,"conv_type":"p2p","peer":{"accid":"ov3","nickname":"小三"},"unread":2,)"
    R"("last":{"body":"在吗","at":"2026-03-07T10:00:00Z"}})";

// One SDK conversation of the own account "ov1" with the peer, its last message `secondsLater`
// after the rows' and the unread count the SDK keeps.
NimConversation followPush(const QString &peer, int secondsLater, NimMessageType type, std::optional<QString> text,
                           int unread = 1, bool revoked = false)
{
    NimConversation conversation;
    conversation.conversationId = QStringLiteral("ov1|1|") + peer;
    conversation.type = NimConversationType::P2p;
    conversation.unreadCount = unread;
    NimLastMessage last;
    last.messageType = type;
    last.text = std::move(text);
    last.messageRefer.senderId = peer;
    last.messageRefer.receiverId = QStringLiteral("ov1");
    last.messageRefer.messageServerId = QString::number(9000 + secondsLater);
    last.messageRefer.conversationId = conversation.conversationId;
    last.messageRefer.createTime = kFollowRowMs + qint64(secondsLater) * 1000;
    if (revoked) {
        last.lastMessageState = NimLastMessageState::Revoked;
        last.revokeAccountId = peer;
        last.text.reset();
    }
    conversation.lastMessage = last;
    return conversation;
}

class LiveListFollowTest : public LiveActionsFixture
{
protected:
    LiveListFollowTest()
    {
        deps.conversationStreams = {&cloud, &local};
        deps.openChatReads = [this] { return chatReads; };
        server.on(QStringLiteral("POST /api/v1/conversations"),
                  FakeReply::ok(R"({"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"小二"}})"));
    }

    // The home with ov2's conversation open in the stage.
    void openOv2()
    {
        startHome(kFollowRows);
        runTask(home->open(QStringLiteral("p:ov2")));
        ASSERT_TRUE(home->openedRow());
    }

    const ConversationSummary &rowOf(const QString &accid) const
    {
        for (const DskRow &row : home->rows())
            if (row->peer.accid == accid)
                return *row;
        static const ConversationSummary none;
        ADD_FAILURE() << "no row for " << accid.toStdString();
        return none;
    }

    // What the list shows of a row: preview and unread count.
    QString shown(const QString &key) const
    {
        DskConversationModel *model = home->model();
        for (int i = 0; i < model->rowCount(); ++i) {
            const QModelIndex index = model->index(i, 0);
            if (index.data(DskConversationModel::KeyRole).toString() == key)
                return index.data(DskConversationModel::PreviewRole).toString() + QLatin1Char('|')
                       + index.data(DskConversationModel::UnreadRole).toString();
        }
        return QStringLiteral("missing");
    }

    void reloadWith(const QByteArray &items)
    {
        server.on(kList, liveConversationRows(items));
        time.advance(DskLiveHome::kReloadPeriod);
        ASSERT_TRUE(spinUntil([this] { return !home->busy(); }));
    }

    StandInConversations cloud;
    StandInConversations local;
    bool chatReads = true;
};

TEST_F(LiveListFollowTest, ARecallShowsTheRecallLineAtOnceAndTheChatsOlderNewestMessageDoesNotUndoIt)
{
    ASSERT_NO_FATAL_FAILURE(openOv2());
    // She writes a slip in the open chat: the row follows it at once.
    Q_EMIT local.conversationsChanged({followPush(QStringLiteral("ov2"), 60, NimMessageType::Text,
                                                  QStringLiteral("明天不去了"), 0)});
    EXPECT_EQ(shown(QStringLiteral("p:ov2")), QStringLiteral("明天不去了|0"));
    EXPECT_EQ(keys(), (QStringList{"p:ov2", "p:ov3"}));

    // Recalled (by either side, the SDK's own table says so): the recall line, at the slip's time.
    Q_EMIT local.conversationsChanged(
        {followPush(QStringLiteral("ov2"), 60, NimMessageType::Text, std::nullopt, 0, true)});
    EXPECT_EQ(shown(QStringLiteral("p:ov2")), QStringLiteral("已撤回|0"));
    EXPECT_EQ(rowOf(QStringLiteral("ov2")).lastAt, (kFollowRowMs + 60'000) * 1000);

    // The chat's report after the recall names its newest message, the one before the slip:
    // the read clears the count, the recall line stays.
    ConversationActivity report;
    report.conversationId = 7;
    report.lastBody = QStringLiteral("[图片]");
    report.lastAt = (kFollowRowMs + 30'000) * 1000;
    home->onActivity(report);
    EXPECT_EQ(shown(QStringLiteral("p:ov2")), QStringLiteral("已撤回|0"));
    report.lastAt.reset();
    home->onActivity(report);
    EXPECT_EQ(shown(QStringLiteral("p:ov2")), QStringLiteral("已撤回|0"));

    // A recall in a conversation that is not open shows as well; its unread count stays.
    Q_EMIT cloud.conversationsChanged(
        {followPush(QStringLiteral("ov3"), 0, NimMessageType::Text, std::nullopt, 2, true)});
    EXPECT_EQ(shown(QStringLiteral("p:ov3")), QStringLiteral("已撤回|2"));
    // Other news of a conversation that is not open waits for the reload.
    Q_EMIT cloud.conversationsChanged({followPush(QStringLiteral("ov3"), 90, NimMessageType::Text,
                                                  QStringLiteral("还在吗"), 3)});
    EXPECT_EQ(shown(QStringLiteral("p:ov3")), QStringLiteral("已撤回|2"));
    EXPECT_EQ(keys(), (QStringList{"p:ov2", "p:ov3"}));
}

TEST_F(LiveListFollowTest, AMessageArrivingInTheOpenChatBringsNoUnreadCountNotEvenThroughAReload)
{
    ASSERT_NO_FATAL_FAILURE(openOv2());
    // The SDK counts it unread; the open chat reads it.
    Q_EMIT local.conversationsChanged({followPush(QStringLiteral("ov2"), 60, NimMessageType::Text,
                                                  QStringLiteral("到了吗"), 1)});
    EXPECT_EQ(shown(QStringLiteral("p:ov2")), QStringLiteral("到了吗|0"));

    // A list read while the mark was on its way still counts it.
    const QByteArray counted =
        R"({"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"小二"},"unread":1,)"
        R"("last":{"body":"到了吗","at":"2026-03-07T10:01:00Z"}})";
    ASSERT_NO_FATAL_FAILURE(reloadWith(counted));
    EXPECT_EQ(shown(QStringLiteral("p:ov2")), QStringLiteral("到了吗|0"));

    // Hidden in the tray the chat marks nothing: the count shows, and a push keeps it.
    chatReads = false;
    ASSERT_NO_FATAL_FAILURE(reloadWith(counted));
    EXPECT_EQ(shown(QStringLiteral("p:ov2")), QStringLiteral("到了吗|1"));
    Q_EMIT local.conversationsChanged({followPush(QStringLiteral("ov2"), 70, NimMessageType::Text,
                                                  QStringLiteral("人呢"), 2)});
    EXPECT_EQ(shown(QStringLiteral("p:ov2")), QStringLiteral("人呢|1"));
}

TEST_F(LiveListFollowTest, APictureReceivedInTheOpenChatPreviewsAsAPictureAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(openOv2());
    // A newer message of the other row first puts ov3 on top.
    Q_EMIT cloud.conversationCreated(
        followPush(QStringLiteral("ov3"), 10, NimMessageType::Text, std::nullopt, 2, true));
    EXPECT_EQ(keys(), (QStringList{"p:ov3", "p:ov2"}));

    Q_EMIT cloud.conversationsChanged({followPush(QStringLiteral("ov2"), 60, NimMessageType::Image, std::nullopt)});
    EXPECT_EQ(shown(QStringLiteral("p:ov2")), QStringLiteral("[图片]|0"));
    EXPECT_EQ(keys(), (QStringList{"p:ov2", "p:ov3"})) << "the newest conversation rises";

    // An older message reported late changes nothing.
    Q_EMIT local.conversationsChanged({followPush(QStringLiteral("ov2"), 30, NimMessageType::Text,
                                                  QStringLiteral("旧的"))});
    EXPECT_EQ(shown(QStringLiteral("p:ov2")), QStringLiteral("[图片]|0"));
    // The reload keeps what it reads; the 8 s rhythm is unchanged.
    ASSERT_NO_FATAL_FAILURE(reloadWith(kFollowRows));
    EXPECT_EQ(shown(QStringLiteral("p:ov2")), QStringLiteral("hi|0"));
}

TEST(DskFollowConversation, ACoreRowIsFoundByPeerAndAnSdkRowByItsImId)
{
    const std::optional<ConversationSummary> pushed =
        dskRowFromNim(followPush(QStringLiteral("ov2"), 5, NimMessageType::Text, std::nullopt, 1, true), "ov1");
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->lastBody, kDskRecalledPreview);

    ConversationSummary core;
    core.id = 7;
    core.peer.convType = QStringLiteral("p2p");
    core.peer.accid = QStringLiteral(" ov2 ");
    core.lastAt = kFollowRowMs * 1000;
    ConversationSummary sdkOnly;
    sdkOnly.id = -3;
    sdkOnly.peer.convType = QStringLiteral("p2p");
    sdkOnly.peer.accid = QStringLiteral("someone");
    sdkOnly.nimConversationId = QStringLiteral("ov1|1|ov2");
    ConversationSummary other = core;
    other.id = 9;
    other.peer.accid = QStringLiteral("ov9");
    const DskRows rows = shareConversationRows({core, sdkOnly, other});
    const DskRows followed = dskFollowConversation(rows, *pushed, std::nullopt);
    QStringList bodies;
    for (const DskRow &row : followed)
        bodies.append(row->lastBody.value_or(QStringLiteral("-")));
    EXPECT_EQ(bodies, (QStringList{"已撤回", "已撤回", "-"}));
}

} // namespace
} // namespace orvane::test
