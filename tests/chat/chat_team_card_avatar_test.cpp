/*
 * Checks the team avatar on shared team cards, first in the bare row layout and then on a whole
 * chat page talking to a fake server. The fixture's page of messages holds six cards for one team,
 * so the number of requests on the team route shows whether the cards share a fetch. Each page
 * test scripts that route before calling show(), because loading and painting the page is what
 * triggers the fetch. Holding the answer back lets a test compare the pictures before and after,
 * or close the page in between.
 */
#include "ui/theme/ovix_theme.h"
#include "chat/rows/chat_row_delegate.h"
#include "chat/rows/chat_row_layout.h"
#include "chat/rows/chat_row_model.h"
#include "chat/rows/chat_row_style.h"
#include "chat/screens/chat_page.h"
#include "chat/screens/chat_page_state.h"
#include "chat_page_fixture.h"
#include "network_threads.h"
#include "run_task.h"
#include "shot.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QListView>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// The t5 here must match the id in the fixture's cards and in sharedTeam(); the tests both script
// and count requests by this string.
const QString kSharedTeamRoute = QStringLiteral("GET /api/v1/teams/t5");

// Each arg() fills the lowest placeholder still left, so the calls follow the numbering and not
// the parameter order: teamId goes last as %4. The second is padded to two digits, 1 becoming 01,
// to keep the timestamp valid.
QByteArray teamCardItem(qint64 id, const QString &clientId, const QString &teamId, int second)
{
    return QStringLiteral(R"({"id":%1,"client_msg_id":"%2","sender_accid":"ov2","body":"[群卡片] 周末爬山群",)"
                          R"("sent_at":"2024-03-07T08:00:%3Z","status":"sent","kind":"card",)"
                          R"("card":{"type":"team","team_id":"%4","name":"周末爬山群"}})")
        .arg(id)
        .arg(clientId)
        .arg(second, 2, 10, QLatin1Char('0'))
        .arg(teamId)
        .toUtf8();
}

// A team of twelve members with names, the first with a picture address.
QByteArray sharedTeam()
{
    const QStringList names = {QStringLiteral("李"), QStringLiteral("王"), QStringLiteral("Ann"), QStringLiteral("赵"),
                               QStringLiteral("Bob"), QStringLiteral("钱"), QStringLiteral("孙"), QStringLiteral("周"),
                               QStringLiteral("吴"), QStringLiteral("郑"), QStringLiteral("冯"), QStringLiteral("陈")};
    QByteArray members;
    for (int i = 0; i < names.size(); ++i)
        members += (i ? "," : "") +
                   QStringLiteral(R"({"accid":"u%1","nickname":"%2","role":"member"})").arg(i).arg(names[i]).toUtf8();
    return R"({"team_id":"t5","name":"周末爬山群","owner_accid":"u0","members":[)" + members + "]}";
}

// Counts the paints of a widget.
class PaintCount final : public QObject
{
public:
    // Qt drops an event filter when its object is destroyed, so the counter may go before the
    // widget does.
    explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Counts the event before the widget handles it; returning false then lets the paint go
        // ahead as usual.
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

class ChatTeamCardAvatarTest : public ChatPageTest
{
protected:
    ChatTeamCardAvatarTest()
    {
        // Cards k0 to k5 get ids 1 to 6 and seconds 01 to 06, so k5 is the newest.
        QList<QByteArray> items;
        for (int i = 0; i < 6; ++i)
            items.append(teamCardItem(i + 1, QStringLiteral("k%1").arg(i), QStringLiteral("t5"), i + 1));
        // Only the request without a cursor gets the cards. Asking for older or newer messages
        // yields an empty page, so the same six never arrive twice. The list is captured by value
        // because the handler outlives this constructor.
        server.on(kChatPageRoute, [items](const RecordedRequest &request) {
            return FakeReply::ok(chatPage(request.query.hasQueryItem(QStringLiteral("before_id")) ||
                                                  request.query.hasQueryItem(QStringLiteral("after_id"))
                                              ? QList<QByteArray>()
                                              : items,
                                          false));
        });
    }

    std::unique_ptr<ChatPage> show()
    {
        auto page = std::make_unique<ChatPage>(params(personRow()), ovixSnowTheme(), services());
        page->resize(480, 760);
        page->show();
        waitLoaded(page->state());
        QCoreApplication::processEvents();
        return page;
    }

    // The avatar of the card message `clientId` as the list shows it.
    static QImage avatarOf(ChatPage &page, const QString &clientId)
    {
        // The layout must be asked for at the viewport's width to match what is painted. Its
        // avatar rectangle is relative to the row, so it is moved by the row's place in the
        // viewport; toAlignedRect then widens it to whole pixels. The row must be a team card with
        // an id, or there is no teamCard to read.
        const auto layout = page.rowDelegate()->layoutOf(page.rows()->rowAt(page.rows()->rowOfClientId(clientId)),
                                                         page.list()->viewport()->width());
        const QRect row = page.list()->visualRect(page.rows()->index(page.rows()->rowOfClientId(clientId)));
        return page.list()->viewport()->grab(layout->teamCard->rect.translated(row.topLeft()).toAlignedRect()).toImage();
    }
};

TEST_F(ChatTeamCardAvatarTest, ATeamCardLaysOutTheTeamsAvatarUnderItsKey)
{
    const ChatRowStyle style = ChatRowStyle::of(ovixSnowTheme());
    ChatMessage message;
    message.clientMsgId = QStringLiteral("k1");
    message.senderAccid = QStringLiteral("ov2");
    message.kind = QStringLiteral("card");
    message.status = QStringLiteral("sent");
    message.body = QStringLiteral("[群卡片] 周末爬山群");
    ChatRowItem row;
    row.identity = QStringLiteral("m:k1");
    row.kind = ChatBodyKind::card;
    row.canOpenCard = true;
    // Only a card of type team that carries a team id gets an avatar. The other three cases must
    // leave teamCard empty.
    const struct
    {
        const char *name;
        std::optional<ChatCard> card;
        bool avatar;
    } cases[] = {
        {"a team card", ChatCard{QStringLiteral("team"), QStringLiteral("t5"), {}, QStringLiteral("周末爬山群"),
                                 QStringLiteral("/t/5.640.jpg")},
         true},
        {"a team card without its id", ChatCard{QStringLiteral("team"), {}, {}, QStringLiteral("周末爬山群"), {}}, false},
        {"a contact card", ChatCard{QStringLiteral("contact"), {}, QStringLiteral("ov3"), QStringLiteral("小三"), {}},
         false},
        {"an old card without its record", std::nullopt, false},
    };
    for (const auto &c : cases) {
        ChatMessage m = message;
        m.card = c.card;
        row.message = shareChatMessage(m);
        const auto layout = layoutChatRow(row, 480, style);
        ASSERT_EQ(layout->teamCard.has_value(), c.avatar) << c.name;
        if (!c.avatar)
            continue;
        EXPECT_EQ(layout->teamCard->teamId, QStringLiteral("t5"));
        EXPECT_EQ(layout->teamCard->name, QStringLiteral("周末爬山群"));
        EXPECT_EQ(layout->teamCard->avatarUrl, QStringLiteral("/t/5.640.jpg"));
        EXPECT_EQ(layout->teamCard->rect.size(), QSizeF(40, 40));
        // The avatar must also be listed among the row's parts, under a key made from the team id
        // and with the same rectangle.
        const auto part = std::find_if(layout->parts.begin(), layout->parts.end(), [](const ChatRowHit &hit) {
            return hit.key == QStringLiteral("teamCardAvatar-t5");
        });
        ASSERT_NE(part, layout->parts.end());
        EXPECT_EQ(part->rect, layout->teamCard->rect);
        ASSERT_TRUE(layout->bubble);
        EXPECT_TRUE(layout->bubble->contains(layout->teamCard->rect)) << "the avatar sits inside the card's bubble";
    }
}

TEST_F(ChatTeamCardAvatarTest, ThePageFetchesTheSharedTeamOnceAndRepaintsItsCardsWhenItArrives)
{
    // Holding the answer keeps the card at its first look until the picture before has been taken.
    server.on(kSharedTeamRoute, FakeReply::never());
    auto page = show();
    ASSERT_TRUE(spinUntil([&] { return server.count(kSharedTeamRoute) == 1; }));
    const QImage before = avatarOf(*page, QStringLiteral("k5"));
    // Forced paints while the request is still open must not start another one.
    for (int i = 0; i < 10; ++i)
        page->list()->viewport()->repaint();
    page->list()->scrollToTop();
    page->list()->viewport()->repaint();

    // Created after the forced repaints, so these aren't counted and the wait below needs a new
    // paint.
    const PaintCount paints(page->list()->viewport());
    server.answerHeld(FakeReply::ok(sharedTeam()));
    ASSERT_TRUE(spinUntil([&] { return paints.paints > 0; })) << "the rows are painted again when the team arrives";
    // Brings k5, the last card, back into view after the scroll to the top, so that both pictures
    // show the same avatar.
    page->list()->scrollToBottom();
    QCoreApplication::processEvents();
    const QImage after = avatarOf(*page, QStringLiteral("k5"));
    EXPECT_NE(before, after) << "the one letter gave way to the members' faces";
    for (int i = 0; i < 10; ++i)
        page->list()->viewport()->repaint();
    EXPECT_EQ(server.count(kSharedTeamRoute), 1) << "six cards and many paints, one fetch";
    EXPECT_TRUE(shotShowsContent(*page, QStringLiteral("chat_team_card_avatar.png")));
}

TEST_F(ChatTeamCardAvatarTest, APageClosedWhileItsTeamIsFetchedDropsTheAnswer)
{
    server.on(kSharedTeamRoute, FakeReply::never());
    auto page = show();
    ASSERT_TRUE(spinUntil([&] { return server.count(kSharedTeamRoute) == 1; }));
    // The page goes while the request is held, and only then is the answer released, so it arrives
    // with nobody left to take it.
    page.reset();
    server.answerHeld(FakeReply::ok(sharedTeam()));
    EXPECT_TRUE(waitNetworkThreadsGone());
}

TEST_F(ChatTeamCardAvatarTest, APagesPaintWaitEndsAtOnceOnceThePageIsGone)
{
    server.on(kSharedTeamRoute, FakeReply::ok(sharedTeam()));
    auto page = show();
    // A copy of the hook, which can still be called once the page that supplied it is gone.
    const std::function<QCoro::Task<void>()> paintSoon = page->state().hooks().paintSoon;
    ASSERT_TRUE(paintSoon);
    Started<void> shown(paintSoon());
    EXPECT_TRUE(shown.waitDone(std::chrono::seconds(5)));
    page.reset();
    Started<void> gone(paintSoon());
    // Checked without waiting: with no page left to paint, the task must already be finished when
    // the call returns. The earlier call had up to five seconds for a real paint.
    EXPECT_TRUE(gone.done());
}

} // namespace
} // namespace orvane::test
