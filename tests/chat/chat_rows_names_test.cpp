/*
 * Checks which name a team chat shows for a person, both above a message and inside a mention. The
 * fixture's fake server supplies the members and their nicknames, and a name book holds the
 * reader's own remarks. `show` registers the history, opens the page and waits for both messages
 * and team. The tests then follow a name from the row through the laid-out text to the painted
 * pixels.
 */
#include "chat/rows/chat_row_delegate.h"
#include "chat/rows/chat_row_model.h"
#include "chat/rows/chat_row_style.h"
#include "chat/screens/chat_page.h"
#include "chat_page_fixture.h"
#include "contacts/person_name_book.h"
#include "run_task.h"
#include "shot_font.h"

#include <QCoreApplication>
#include <QImage>
#include <QListView>
#include <QTextLayout>

namespace orvane::test {
namespace {

// A team page whose members have nicknames and team nicknames, and a reader who gave some of
// them remarks.
class ChatRowsNamesTest : public ChatPageTest
{
protected:
    // The members cover different sources of a name: ov2 has a nickname and a remark, ov3 also has
    // a team nickname, and ov4 has a nickname and no remark.
    ChatRowsNamesTest()
    {
        server.on(QStringLiteral("GET /api/v1/teams/t1/pinned"), FakeReply::ok(R"({"items":[]})"));
        server.on(QStringLiteral("POST /api/v1/teams/t1/announcement-read"), FakeReply::ok());
        server.on(QStringLiteral("GET /api/v1/teams/t1"),
                  FakeReply::ok(R"({"team_id":"t1","name":"产品群","members":[)"
                                R"({"accid":"ov1","role":"owner"},)"
                                R"({"accid":"ov2","role":"member","nickname":"小二"},)"
                                R"({"accid":"ov3","role":"member","nickname":"小三","team_nick":"三哥"},)"
                                R"({"accid":"ov4","role":"member","nickname":"小四"}]})"));
        book.rememberRemark(QStringLiteral("ov2"), QStringLiteral("二哥备注"));
        book.rememberRemark(QStringLiteral("ov3"), QStringLiteral("老三"));
    }

    // The history reply is registered before the page is created, so the first load finds it. The
    // page receives a pointer to `book`, a fixture member, which outlives the page held by the
    // test.
    std::unique_ptr<ChatPage> show(const QList<QByteArray> &items)
    {
        server.on(QStringLiteral("GET /api/v1/teams/t1/history"), FakeReply::ok(chatPage(items, false)));
        ChatPageServices s = services();
        s.names = &book;
        auto page = std::make_unique<ChatPage>(params(teamRow()), ovixSnowTheme(), s);
        page->resize(480, 760);
        page->show();
        waitLoaded(page->state());
        // Loaded messages are not enough, because names also depend on the team's members. Waiting
        // for the pull to end keeps the rows from changing under the checks.
        EXPECT_TRUE(spinUntil([&] { return page->state().team().has_value() && !page->state().pulling(); }));
        QCoreApplication::processEvents();
        return page;
    }

    // Gives null when no row carries this client id, so callers assert before using the result.
    SharedChatRow rowOf(const ChatPage &page, const QString &clientId) const
    {
        for (const SharedChatRow &row : page.rows()->rows())
            if (row->message && row->message->clientMsgId == clientId)
                return row;
        return nullptr;
    }

    PersonNameBook book;
};

// The id also makes the client id and the seconds: 2 gives "c2" and 08:00:02. It must therefore be
// a single digit, as 10 would give the invalid second "010". `extra` brings its own leading comma,
// and the texts go in without JSON escaping.
QByteArray namesItem(qint64 id, const QString &sender, const QString &body, const QByteArray &extra = {})
{
    QByteArray item = QStringLiteral(R"({"id":%1,"client_msg_id":"c%1","sender_accid":"%2","body":"%3",)"
                                     R"("sent_at":"2024-03-07T08:00:0%1Z","status":"sent")")
                          .arg(id)
                          .arg(sender, body)
                          .toUtf8();
    return item + extra + '}';
}

TEST_F(ChatRowsNamesTest, SendersAreNamedByTheReadersRemarkFirst)
{
    auto page = show({namesItem(1, "ov2", "一", R"(,"sender_nickname":"小二")"), namesItem(2, "ov3", "二"),
                      namesItem(3, "ov4", "三")});
    const QList<std::pair<QString, QString>> cases = {
        {"c1", "二哥备注"}, // a remark beats the nickname the message carries
        {"c2", "老三"},     // and the team nickname
        {"c3", "小四"},     // without one the member's nickname
    };
    for (const auto &[id, name] : cases) {
        const SharedChatRow row = rowOf(*page, id);
        ASSERT_TRUE(row) << id.toStdString();
        // An absent name is compared as an empty string, so it fails as a mismatch instead of
        // dereferencing an empty optional.
        EXPECT_EQ(row->senderName.value_or(QString()), name) << id.toStdString();
    }
}

TEST_F(ChatRowsNamesTest, AReceivedMentionShowsTheReadersNameInTheLinkColour)
{
    const ShotFont font;
    // ov2 wrote "@三哥" for ov3 (the team's name for them); the reader calls ov3 "老三".
    const QByteArray mention =
        R"(,"server_extension":"{\"mentions\":[{\"accid\":\"ov3\",\"scope\":\"team\",\"anchor\":\"三哥\"}]}")";
    // The extension lists ov3 but not ov4, yet "@小四" is expected to be marked as well. Its JSON
    // travels inside a JSON string, which is why its quotes keep their backslashes.
    auto page = show({namesItem(1, "ov2", "@三哥 明天见，@小四 也来", mention), namesItem(2, "ov2", "没有提到谁")});
    const SharedChatRow row = rowOf(*page, QStringLiteral("c1"));
    ASSERT_TRUE(row);
    const QString shown = QStringLiteral("@老三 明天见，@小四 也来");
    EXPECT_EQ(row->shownText.value_or(QString()), shown);
    // Start and exclusive end in the shown text, not in the body as sent: "@老三" takes 0 to 2, and
    // the second "@" stands at 8 after the space, three characters and the comma.
    const QList<QPair<int, int>> ranges{{0, 3}, {8, 11}};
    EXPECT_EQ(row->mentionRanges, ranges);

    EXPECT_EQ(page->rowDelegate()->textOfKey(*page->list(), QStringLiteral("chatMention-c1")), shown);
    const auto layout = page->rowDelegate()->layoutOf(row, page->list()->viewport()->width());
    ASSERT_TRUE(layout);
    QList<QPair<int, int>> tinted;
    for (const ChatRowPaintText &text : layout->texts)
        if (text.layout->text() == shown)
            for (const QTextLayout::FormatRange &range : text.layout->formats()) {
                EXPECT_EQ(range.format.foreground().color(), page->rowDelegate()->style().link);
                // Qt gives a start and a length, while the row stores a start and an end: start 8
                // with length 3 becomes {8, 11}.
                tinted.append({range.start, range.start + range.length});
            }
    // Fails too when no painted text matched, since `tinted` would then be empty.
    EXPECT_EQ(tinted, ranges);

    // The names are painted in the link colour.
    const QImage picture = page->list()->viewport()->grab().toImage();
    // Kept for viewing; the result is not checked, so a failed write does not fail the test.
    picture.save(QCoreApplication::applicationDirPath() + QStringLiteral("/chat_row_mentions.png"));
    const QColor link = page->rowDelegate()->style().link;
    int tintedPixels = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            // Sums the differences of the three channels, because smoothed glyph edges blend with
            // the background. Differences of 10, 15 and 10 make 35 and count; 20, 15 and 10 make
            // 45 and do not.
            tintedPixels += std::abs(pixel.red() - link.red()) + std::abs(pixel.green() - link.green()) +
                                        std::abs(pixel.blue() - link.blue()) < 40
                                ? 1
                                : 0;
        }
    EXPECT_GT(tintedPixels, 20);

    // A text without mentions stays plain.
    EXPECT_EQ(page->rowDelegate()->textOfKey(*page->list(), QStringLiteral("chatMentionShown-c2")),
              QStringLiteral("没有提到谁"));
}

} // namespace
} // namespace orvane::test
