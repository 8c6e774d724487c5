/*
 * Checks the quote a chat message can carry, from its JSON form to the page state that holds one.
 * The plain tests build messages with quoteMessageOf and compare whole values, so trimming,
 * clipping and missing ids all show in the result. The label tests cover the choice of the
 * sender's name and the texts around it. The bar test drives a real widget at two widths, and the
 * page test loads two messages from the fixture's fake server before it quotes one and marks
 * another recalled.
 */
#include "chat/chat_mention.h"
#include "chat/chat_quote.h"
#include "chat/widgets/chat_quote_bar.h"
#include "ui/theme/app_colors.h"
#include "chat_page_fixture.h"
#include "contacts/person_name_book.h"
#include "core/base/json_in.h"

#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace orvane::test {
namespace {

// Both ids are filled in, so a message built here that cannot be quoted fails for its kind or its
// recalled state and not for want of an id. Tests about missing ids clear them on their own copy.
ChatMessage quoteMessageOf(const QString &kind, const QString &body = QStringLiteral("hi"))
{
    ChatMessage m;
    m.id = 3;
    m.senderAccid = QStringLiteral("ov2");
    m.clientMsgId = QStringLiteral("c3");
    m.serverMsgId = QStringLiteral("s3");
    m.kind = kind;
    m.body = body;
    return m;
}

// Counts code points, not QString's UTF-16 units, since the length limits below are checked in
// code points. The temporary string lives until the end of the full expression, long enough for
// fromUcs4 to copy from its buffer.
QString codePoints(int count, char32_t point = U'字')
{
    return QString::fromUcs4(std::u32string(std::size_t(count), point).data(), count);
}

TEST(ChatQuoteJson, RoundTripsInKeyOrder)
{
    const ChatQuote quote{QStringLiteral("s1"), QStringLiteral("c1"), QStringLiteral("ov2"), QStringLiteral("小二"),
                          QStringLiteral("image"), QStringLiteral("[图片]")};
    const Json json = quote.toJson();
    // Comparing the dumped text rather than a parsed object pins the key order too; a reordering
    // in toJson would still pass the equality check below.
    EXPECT_EQ(qs(json.dump()),
              QStringLiteral(R"({"serverId":"s1","clientId":"c1","from":"ov2","name":"小二","kind":"image","text":"[图片]"})"));
    EXPECT_EQ(ChatQuote::fromJson(json), quote);

    // Without a server id the key is written empty and read back as none.
    ChatQuote clientOnly = quote;
    clientOnly.serverId.reset();
    EXPECT_EQ(clientOnly.toJson()["serverId"], "");
    EXPECT_EQ(ChatQuote::fromJson(clientOnly.toJson()), clientOnly);
}

TEST(ChatQuoteJson, ReadsOnlyStringsAndKnownKinds)
{
    // The parse result is dereferenced unchecked, so each text given to this helper has to be
    // valid JSON, even where it is no valid quote.
    const auto read = [](const char *text) { return ChatQuote::fromJson(*parseJsonIn(text)); };
    // A numeric server id is no id at all.
    EXPECT_EQ(read(R"({"serverId":12,"clientId":""})"), std::nullopt);
    // One input holds several odd values: the numeric server id is dropped, the client id is
    // trimmed, the unknown kind becomes text and the numeric name becomes empty. It still gives a
    // quote because one usable id is left.
    const auto numeric = read(R"({"serverId":12,"clientId":" c1 ","kind":"sticker","name":5,"text":"x"})");
    ASSERT_TRUE(numeric);
    EXPECT_EQ(numeric->serverId, std::nullopt);
    EXPECT_EQ(numeric->clientId, QStringLiteral("c1"));
    EXPECT_EQ(numeric->kind, QStringLiteral("text"));
    EXPECT_EQ(numeric->name, QString());
    // Valid JSON that is not an object gives no quote, even when it contains the right words.
    EXPECT_EQ(read(R"(["serverId","s1"])"), std::nullopt);
    EXPECT_EQ(read(R"("s1")"), std::nullopt);

    // The extension reader goes through the same rules.
    EXPECT_EQ(decodeQuoteExtension(QStringLiteral(R"({"quote":{"serverId":"s9","kind":"voice"}})"))->kind,
              QStringLiteral("voice"));
    // With its only id a number, the nested quote has nothing to point at, so the whole extension
    // reads as none.
    EXPECT_EQ(decodeQuoteExtension(QStringLiteral(R"({"quote":{"serverId":7}})")), std::nullopt);
}

TEST(ChatQuoteMaking, KindsOfQuotableMessages)
{
    // An empty quoteKind marks a message kind that cannot be quoted. Message kind and quote kind
    // differ in one row: audio is quoted as voice.
    const struct
    {
        const char *kind;
        std::optional<QString> quoteKind;
    } cases[] = {
        {"text", QStringLiteral("text")},   {"image", QStringLiteral("image")}, {"file", QStringLiteral("file")},
        {"audio", QStringLiteral("voice")}, {"video", QStringLiteral("video")}, {"location", std::nullopt},
        {"card", std::nullopt},             {"notice", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const ChatMessage message = quoteMessageOf(QString::fromLatin1(c.kind));
        EXPECT_EQ(chatQuoteKindOf(message), c.quoteKind);
        // A quote has to come out exactly when the kind has a quote kind, so the two functions
        // cannot drift apart.
        EXPECT_EQ(quoteFromMessage(message, QStringLiteral("小二")).has_value(), c.quoteKind.has_value());
    }
    // The flag and the status are tried one at a time, because either alone must stop a recalled
    // message from being quoted.
    ChatMessage recalled = quoteMessageOf(QStringLiteral("text"));
    recalled.recalled = true;
    EXPECT_EQ(quoteFromMessage(recalled, QStringLiteral("小二")), std::nullopt);
    recalled.recalled = false;
    recalled.status = QStringLiteral("recalled");
    EXPECT_EQ(quoteFromMessage(recalled, QStringLiteral("小二")), std::nullopt);
}

TEST(ChatQuoteMaking, SummariesAreOneClippedLine)
{
    ChatMessage file = quoteMessageOf(QStringLiteral("file"));
    EXPECT_EQ(chatQuoteSummaryOf(file), QStringLiteral("[文件]"));
    // Without media the summary is the bare label, as checked above; with a media name the trimmed
    // name follows after one space.
    file.media = ChatMedia{};
    file.media->name = QStringLiteral("  报告.pdf ");
    EXPECT_EQ(chatQuoteSummaryOf(file), QStringLiteral("[文件] 报告.pdf"));
    EXPECT_EQ(chatQuoteSummaryOf(quoteMessageOf(QStringLiteral("audio"))), QStringLiteral("[语音]"));
    EXPECT_EQ(chatQuoteSummaryOf(quoteMessageOf(QStringLiteral("text"), QStringLiteral(" a  b\n\nc\td "))),
              QStringLiteral("a b c d"));

    // 99 characters and an emoji make 100 code points but 101 UTF-16 units, as the emoji is a
    // surrogate pair. A limit counted with QString::size would wrongly clip this text.
    const QString hundred = codePoints(99) + QStringLiteral("😀");
    EXPECT_EQ(chatQuoteSummaryOf(quoteMessageOf(QStringLiteral("text"), hundred)), hundred);
    const QString clipped = chatQuoteSummaryOf(quoteMessageOf(QStringLiteral("text"), hundred + QStringLiteral("x")));
    // At 101 code points the text is cut to the first 99, and the ellipsis takes the hundredth
    // place, so the result never exceeds the limit.
    EXPECT_EQ(clipped, codePoints(99) + QStringLiteral("…"));
    EXPECT_EQ(clipped.toUcs4().size(), 100);
}

TEST(ChatQuoteMaking, QuoteCarriesIdsAndAClippedName)
{
    const ChatMessage message = quoteMessageOf(QStringLiteral("text"));
    // The name has its own, shorter limit: 40 characters become 31 and an ellipsis, 32 code points
    // in all.
    const auto quote = quoteFromMessage(message, codePoints(40, U'名'));
    ASSERT_TRUE(quote);
    EXPECT_EQ(*quote, (ChatQuote{QStringLiteral("s3"), QStringLiteral("c3"), QStringLiteral("ov2"),
                                 codePoints(31, U'名') + QStringLiteral("…"), QStringLiteral("text"),
                                 QStringLiteral("hi")}));
    // A blank label falls back to the sender's account id.
    EXPECT_EQ(quoteFromMessage(message, QStringLiteral("  "))->name, QStringLiteral("ov2"));

    // A blank client id counts as missing, so with the server id gone too there is nothing to
    // quote by. Either id alone is enough, and it is trimmed on the way in.
    ChatMessage noIds = message;
    noIds.clientMsgId = QStringLiteral(" ");
    noIds.serverMsgId.reset();
    EXPECT_EQ(quoteFromMessage(noIds, QStringLiteral("小二")), std::nullopt);
    noIds.serverMsgId = QStringLiteral(" s3 ");
    EXPECT_EQ(quoteFromMessage(noIds, QStringLiteral("小二"))->serverId, QStringLiteral("s3"));
    EXPECT_EQ(quoteFromMessage(noIds, QStringLiteral("小二"))->clientId, std::nullopt);
}

TEST(ChatQuoteMaking, SenderLabels)
{
    PersonNameBook book;
    // The remark for ov4 competes with the member entry Dan and with the nickname Danny on the
    // message, and has to win over both.
    book.rememberRemark(QStringLiteral("ov4"), QStringLiteral("老四"));
    TeamProfile team;
    team.members = {TeamMemberInfo{QStringLiteral("ov3"), QStringLiteral("Cathy"), QStringLiteral("member"), {},
                                   QStringLiteral("猫猫"), false},
                    TeamMemberInfo{QStringLiteral("ov4"), QStringLiteral("Dan"), QStringLiteral("member"), {}, {},
                                   false},
                    TeamMemberInfo{QStringLiteral("ov5"), QStringLiteral("ov5"), QStringLiteral("member"), {}, {},
                                   false}};
    // The naming keeps a pointer to the team, so the team must outlive it.
    ChatQuoteNaming inTeam{QStringLiteral("ov1"), QStringLiteral(" 阿一 "), &team, {}};
    const auto from = [](const char *accid, std::optional<QString> nickname = std::nullopt) {
        ChatMessage m = quoteMessageOf(QStringLiteral("text"));
        m.senderAccid = QString::fromLatin1(accid);
        m.senderNickname = std::move(nickname);
        return m;
    };
    EXPECT_EQ(chatQuoteNameOf(from("ov1"), inTeam, book), QStringLiteral("阿一"));
    // The member's second name, 猫猫, goes before Cathy.
    EXPECT_EQ(chatQuoteNameOf(from("ov3"), inTeam, book), QStringLiteral("猫猫"));
    EXPECT_EQ(chatQuoteNameOf(from("ov4", QStringLiteral("Danny")), inTeam, book), QStringLiteral("老四"));
    EXPECT_EQ(chatQuoteNameOf(from("ov5"), inTeam, book), QStringLiteral("ov5"));
    // Without an own nickname, one's own messages are labelled 我 instead of by account id.
    inTeam.ownNickname.reset();
    EXPECT_EQ(chatQuoteNameOf(from("ov1"), inTeam, book), QStringLiteral("我"));

    ChatQuoteNaming oneToOne{QStringLiteral("ov1"), {}, nullptr, {}};
    oneToOne.peer.accid = QStringLiteral("ov2");
    oneToOne.peer.nickname = QStringLiteral("小二");
    // The peer's nickname serves only while the message brings none; the next check gives it one,
    // 二哥, and that wins.
    EXPECT_EQ(chatQuoteNameOf(from("ov2"), oneToOne, book), QStringLiteral("小二"));
    EXPECT_EQ(chatQuoteNameOf(from("ov2", QStringLiteral("二哥")), oneToOne, book), QStringLiteral("二哥"));
}

TEST(ChatQuoteLabels, BarAndBlock)
{
    const ChatQuote quote{std::nullopt, QStringLiteral("c1"), QStringLiteral("ov2"), QStringLiteral("小二"),
                          QStringLiteral("text"), QStringLiteral("明天见")};
    EXPECT_EQ(chatQuoteBarLabel(quote), QStringLiteral("回复 小二：明天见"));
    EXPECT_EQ(chatQuoteBlockLabel(quote, false), QStringLiteral("小二：明天见"));
    // Once the target is recalled, neither the name nor the quoted text may still show.
    EXPECT_EQ(chatQuoteBlockLabel(quote, true), QStringLiteral("原消息已撤回"));
    EXPECT_TRUE(chatQuoteRecalledIn({QStringLiteral("c:c1")}, quote));
    // Marks carry a prefix for the sort of id. The quote has client id c1, so s:c1 does not match
    // although the id itself is the same.
    EXPECT_FALSE(chatQuoteRecalledIn({QStringLiteral("s:c1"), QStringLiteral("c:c2")}, quote));
}

// Set ORVANE_SNAPSHOT_DIR to look at the quote bar.
TEST(ChatQuoteBarView, ShowsOneCutLineAndCloses)
{
    ChatQuoteBar bar(AppColors::paletteOf());
    bar.setQuote(ChatQuote{std::nullopt, QStringLiteral("c1"), QStringLiteral("ov2"), QStringLiteral("小二"),
                           QStringLiteral("text"), QStringLiteral("明天上午十点在三楼会议室碰一下季度计划，别迟到")});
    bar.resize(520, 34);
    bar.show();
    auto *text = bar.findChild<QLabel *>(QStringLiteral("chatQuoteBarText"));
    ASSERT_TRUE(text);
    // QLabel detects rich text by default; the plain format keeps markup in a quoted message as
    // literal characters.
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_EQ(text->text(), bar.fullText());
    if (const QString folder = qEnvironmentVariable("ORVANE_SNAPSHOT_DIR"); !folder.isEmpty())
        bar.grab().save(QDir(folder).filePath(QStringLiteral("chat_quote_bar.png")));

    bar.resize(200, 34);
    EXPECT_TRUE(text->text().endsWith(QStringLiteral("…")));
    // Without its final ellipsis the shown text must be a prefix of the full one: the cut is at
    // the end, and fullText stays whole when the bar narrows.
    EXPECT_TRUE(bar.fullText().startsWith(text->text().chopped(1)));
    if (const QString folder = qEnvironmentVariable("ORVANE_SNAPSHOT_DIR"); !folder.isEmpty())
        bar.grab().save(QDir(folder).filePath(QStringLiteral("chat_quote_bar_narrow.png")));

    auto *close = bar.findChild<QAbstractButton *>(QStringLiteral("chatQuoteClose"));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->toolTip(), QStringLiteral("取消引用"));
    // The spy has to be connected before the click, or it would miss the signal.
    QSignalSpy closes(&bar, &ChatQuoteBar::closeRequested);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(closes.count(), 1);
}

// Adds nothing to the page fixture; it gives the quote tests a suite name of their own.
class ChatQuotePageTest : public ChatPageTest
{
};

TEST_F(ChatQuotePageTest, PendingQuoteAndRecalledTargets)
{
    // The reply is registered before the page opens, so that the first load finds it.
    server.on(kChatPageRoute, FakeReply::ok(chatPage({chatItem(1, QStringLiteral("c1"), QStringLiteral("早"), 1),
                                                      chatItem(2, QStringLiteral("c2"), QStringLiteral("晚"), 2)},
                                                     false)));
    auto state = open(personRow());
    waitLoaded(*state);
    ASSERT_EQ(state->messages().size(), 2);

    state->quoteMessage(*state->messages()[0]);
    ASSERT_TRUE(state->pendingQuote());
    EXPECT_EQ(state->pendingQuote()->name, QStringLiteral("小二"));
    EXPECT_EQ(state->pendingQuote()->text, QStringLiteral("早"));
    EXPECT_TRUE(state->quoteBarShown());
    state->clearQuote();
    EXPECT_FALSE(state->pendingQuote());

    // A message recalled while the page is open stays recalled for its quotes after it
    // leaves the list.
    ChatMessage gone = *state->messages()[1];
    // The copy gets ids that no listed message has, so quoteRecalled can answer only from the
    // remembered marks.
    gone.clientMsgId = QStringLiteral("c9");
    gone.serverMsgId = QStringLiteral("s9");
    const ChatQuote byServer{QStringLiteral("s9"), std::nullopt, QStringLiteral("ov2"), QStringLiteral("小二"),
                             QStringLiteral("text"), QStringLiteral("晚")};
    EXPECT_FALSE(state->quoteRecalled(byServer));
    state->noteRecalledForQuote(gone);
    EXPECT_TRUE(state->quoteRecalled(byServer));
    // The recall is remembered under the client id as well, so a quote that carries only that id
    // can be matched too.
    EXPECT_TRUE(state->recalledQuotes().contains(QStringLiteral("c:c9")));

    // A listed target counts as recalled by its own marks.
    const ChatQuote listed{std::nullopt, QStringLiteral("c2"), QStringLiteral("ov2"), QStringLiteral("小二"),
                           QStringLiteral("text"), QStringLiteral("晚")};
    // c2 is listed and not recalled, and the mark left for c9 must not spill over to it.
    EXPECT_FALSE(state->quoteRecalled(listed));
}

} // namespace
} // namespace orvane::test
