/*
 * Drives a whole ChatPage against a fake server with simulated mouse clicks, to check that the
 * controls painted in rows reach the page's handlers. `serve` sets the replies, `show` opens the
 * page and waits for it, and `click` finds a control by its key. Replaced hooks and signal spies
 * record what each click caused. The quote tests also count requests for older messages and move a
 * fake clock to time the highlight. Tests end with `drain`, which waits for the page's pull to
 * finish.
 */
#include "chat/rows/chat_row_delegate.h"
#include "chat/rows/chat_row_model.h"
#include "chat/screens/chat_page.h"
#include "chat_page_fixture.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

namespace orvane::test {
namespace {

// A product-server message with its sender, kind and extra fields (a JSON fragment).
QByteArray rowsItem(qint64 id, const QString &clientId, const QString &sender, const QString &body, int second,
                    const QString &status = QStringLiteral("sent"), const QByteArray &extra = {})
{
    // The seconds are padded to two digits, so 5 becomes "05". The body goes in before the seconds
    // and the status, so it must hold no place markers such as "%5", and it is not JSON-escaped.
    QByteArray item = QStringLiteral(R"({"id":%1,"client_msg_id":"%2","sender_accid":"%3","body":"%4",)"
                                     R"("sent_at":"2024-03-07T08:00:%5Z","status":"%6")")
                          .arg(id)
                          .arg(clientId, sender, body)
                          .arg(second, 2, 10, QLatin1Char('0'))
                          .arg(status)
                          .toUtf8();
    // The comma is added here, so `extra` starts directly with its first field.
    if (!extra.isEmpty())
        item += ',' + extra;
    return item + '}';
}

// A text quoting the message with client id `quoted`.
QByteArray rowsQuoting(qint64 id, const QString &clientId, const QString &quoted, int second)
{
    // The quote is JSON inside a JSON string, hence the escaped quotes. The quoted sender and text
    // are fixed and only the client id varies, so that id decides whether the original can be
    // found.
    const QByteArray extension = QStringLiteral(R"({\"quote\":{\"clientId\":\"%1\",\"from\":\"ov2\",)"
                                                R"(\"name\":\"小二\",\"text\":\"很早的话\",\"kind\":\"text\"}})")
                                     .arg(quoted)
                                     .toUtf8();
    return rowsItem(id, clientId, QStringLiteral("ov1"), QStringLiteral("你说的这句"), second, QStringLiteral("sent"),
                    "\"server_extension\":\"" + extension + '"');
}

class ChatRowsPageTest : public ChatPageTest
{
protected:
    // The first page of the conversation is `first`; a page before an id is `older`.
    void serve(QList<QByteArray> first, QList<QByteArray> olderPage)
    {
        // The lists are captured by value because the handler runs after `serve` has returned. The
        // same older page answers whatever id is asked for, and reads after an id get an empty
        // page.
        server.on(kChatPageRoute, [first, olderPage](const RecordedRequest &request) {
            if (request.query.hasQueryItem(QStringLiteral("before_id")))
                return FakeReply::ok(chatPage(olderPage, true));
            if (request.query.hasQueryItem(QStringLiteral("after_id")))
                return FakeReply::ok(chatPage({}, false));
            return FakeReply::ok(chatPage(first, true));
        });
    }

    // Counts all reads so far that asked for messages before an id, including any made while the
    // page was opening.
    int olderReads() const
    {
        int reads = 0;
        for (const RecordedRequest &request : server.requests())
            reads += request.query.hasQueryItem(QStringLiteral("before_id")) ? 1 : 0;
        return reads;
    }

    std::unique_ptr<ChatPage> show(ChatPageParams p)
    {
        auto page = std::make_unique<ChatPage>(std::move(p), ovixSnowTheme(), services());
        page->resize(480, 760);
        page->show();
        waitLoaded(page->state());
        QCoreApplication::processEvents();
        return page;
    }

    // Clicks the middle of the control with this key; false when the list has no such key.
    static bool click(ChatPage &page, const QString &key)
    {
        const std::optional<QRect> rect = page.rowDelegate()->rectOfKey(*page.list(), key);
        if (!rect)
            return false;
        // Looking up a rectangle and hit-testing a point are separate paths, and both must agree
        // on the key before the click means anything.
        EXPECT_EQ(page.rowDelegate()->controlKeyAt(*page.list(), rect->center()), key);
        QTest::mouseClick(page.list()->viewport(), Qt::LeftButton, {}, rect->center());
        return true;
    }

    // Called at the end of a test, so that the page is not destroyed in the middle of a pull.
    void drain(ChatPage &page) { EXPECT_TRUE(spinUntil([&] { return !page.state().pulling(); })); }
};

TEST_F(ChatRowsPageTest, ClicksOnRowControlsReachThePageHandlers)
{
    serve({rowsItem(1, "c1", "ov1", "没发出去", 1, "failed"),
           rowsItem(2, "c2", "ov2", "", 2, "sent", R"("kind":"card","card":{"type":"contact","accid":"ov3","name":"小三"})")},
          {});
    QStringList opened;
    ChatPageParams p = params(personRow());
    // Opening a person is a page parameter, so it has to be set before the page is created, unlike
    // the hooks below.
    p.onOpenPerson = [&opened](const QString &accid, const QString &name, const QString &) {
        opened.append(accid + QLatin1Char('/') + name);
    };
    auto page = show(std::move(p));
    QStringList ran;
    // Replaced when the page is already open, so the clicks below must use the hooks as they are
    // at that moment.
    ChatPageHooks &hooks = page->state().hooks();
    hooks.retryFailed = [&ran](SharedChatMessage m) { ran.append(QStringLiteral("retry ") + m->clientMsgId); };
    hooks.openCard = [&ran](SharedChatMessage m) { ran.append(QStringLiteral("card ") + m->clientMsgId); };
    hooks.openMessageMenu = [&ran](SharedChatMessage m) { ran.append(QStringLiteral("menu ") + m->clientMsgId); };

    // The retry text and the failure mark are two controls with one effect, which is why "retry
    // c1" is expected twice.
    EXPECT_TRUE(click(*page, QStringLiteral("chatTextRetry-c1")));
    EXPECT_TRUE(click(*page, QStringLiteral("chatStatusFailed-c1")));
    EXPECT_TRUE(click(*page, QStringLiteral("chatCardProfile-c2")));
    EXPECT_TRUE(click(*page, QStringLiteral("chatAvatarPeer-c2")));
    // This click is sent by hand because `click` uses the left button, and the menu belongs to the
    // right one.
    const std::optional<QRect> bubble = page->rowDelegate()->rectOfKey(*page->list(), QStringLiteral("chatBubble-c1"));
    ASSERT_TRUE(bubble);
    QTest::mouseClick(page->list()->viewport(), Qt::RightButton, {}, bubble->topLeft() + QPoint(2, 2));
    EXPECT_EQ(ran, (QStringList{"retry c1", "retry c1", "card c2", "menu c1"}));
    // The avatar click lands in this list and not in `ran`, as it goes to the page parameter
    // instead of a hook.
    EXPECT_EQ(opened, (QStringList{"ov2/小二"}));

    const ChatRowModel &rows = *page->rows();
    const int own = rows.rowOfKey(QStringLiteral("chatBubble-c1"));
    ASSERT_GE(own, 0);
    // The text for assistive tools names the speaker before the body, with "我" for an own message.
    EXPECT_EQ(rows.data(rows.index(own), Qt::AccessibleTextRole).toString(), QStringLiteral("我：没发出去"));
    drain(*page);
}

TEST_F(ChatRowsPageTest, ASecondaryClickOnAnImageThatCannotOpenStillOpensTheMenu)
{
    // Neither message has media, and one has failed while the other is pending, so there is no
    // image to open in either state.
    serve({rowsItem(1, "c1", "ov1", "[图片]", 1, "failed", R"("kind":"image")"),
           rowsItem(2, "c2", "ov1", "[图片]", 2, "pending", R"("kind":"image")")},
          {});
    auto page = show(params(personRow()));
    QStringList ran;
    ChatPageHooks &hooks = page->state().hooks();
    hooks.openMessageMenu = [&ran](SharedChatMessage m) { ran.append(QStringLiteral("menu ") + m->clientMsgId); };
    for (const QString &id : {QStringLiteral("c1"), QStringLiteral("c2")}) {
        const std::optional<QRect> image = page->rowDelegate()->rectOfKey(*page->list(), QStringLiteral("chatImage-") + id);
        ASSERT_TRUE(image) << id.toStdString();
        // The left click comes first; if it opened the menu too, the list below would hold an
        // extra entry.
        QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, image->center());
        QTest::mouseClick(page->list()->viewport(), Qt::RightButton, {}, image->center());
    }
    EXPECT_EQ(ran, (QStringList{"menu c1", "menu c2"})) << "a primary click on them does nothing";
    drain(*page);
}

TEST_F(ChatRowsPageTest, AFailedLocationOffersItsRetryLikeAFile)
{
    serve({rowsItem(1, "c1", "ov1", "[位置]", 1, "failed",
                    R"("kind":"location","location":{"lat":31.2,"lng":121.5,"title":"外滩"})"),
           rowsItem(2, "c2", "ov1", "[文件]", 2, "failed", R"("kind":"file")")},
          {});
    auto page = show(params(personRow()));
    QStringList ran;
    page->state().hooks().retryFailed = [&ran](SharedChatMessage m) { ran.append(m->clientMsgId); };
    const ChatRowModel &rows = *page->rows();
    // The row, its layout and the click are checked in turn, so a failure shows whether the flag,
    // the drawing or the handling broke.
    const SharedChatRow location = rows.rowAt(rows.rowOfKey(QStringLiteral("chatBubble-c1")));
    ASSERT_TRUE(location && location->message);
    EXPECT_TRUE(location->canRetry);
    const auto layout = page->rowDelegate()->layoutOf(location, page->list()->viewport()->width());
    ASSERT_TRUE(layout);
    ASSERT_NE(layout->hitOfKey(QStringLiteral("chatMediaRetry-c1")), nullptr) << "the failure line's retry is drawn";
    EXPECT_TRUE(click(*page, QStringLiteral("chatMediaRetry-c1")));
    // The failed file uses the same key prefix as the location, so one control serves both kinds.
    EXPECT_TRUE(click(*page, QStringLiteral("chatMediaRetry-c2")));
    EXPECT_EQ(ran, (QStringList{QStringLiteral("c1"), QStringLiteral("c2")}));
    drain(*page);
}

TEST_F(ChatRowsPageTest, AQuoteTwoPagesBackIsReportedMissingAfterOneOlderPage)
{
    // The quoted c1 is on neither page: the first holds 5 and 6, the older one 4 and 3.
    serve({rowsItem(5, "c5", "ov2", "五", 5), rowsQuoting(6, "c6", "c1", 6)},
          {rowsItem(4, "c4", "ov2", "四", 4), rowsItem(3, "c3", "ov2", "三", 3)});
    auto page = show(params(personRow()));
    QSignalSpy snacks(&page->state(), &ChatPageState::snack);
    // Opening the page reads nothing older, so the single read counted below comes from the click.
    ASSERT_EQ(olderReads(), 0);

    ASSERT_TRUE(click(*page, QStringLiteral("chatQuoteBlock-c6")));
    ASSERT_TRUE(spinUntil([&] { return snacks.count() > 0; }));
    EXPECT_EQ(snacks.at(0).at(0).toString(), QStringLiteral("原消息不在当前记录中"));
    EXPECT_EQ(olderReads(), 1);
    // Two messages from each page: the older page was kept even though the quoted message was not
    // on it.
    EXPECT_EQ(page->state().messages().size(), 4);
    drain(*page);
}

TEST_F(ChatRowsPageTest, AQuoteOnTheOlderPageIsFlashedForTwoSeconds)
{
    // Here the quote points at c4, which is missing from the first page but present on the older
    // one.
    serve({rowsItem(5, "c5", "ov2", "五", 5), rowsQuoting(6, "c6", "c4", 6)},
          {rowsItem(4, "c4", "ov2", "四", 4), rowsItem(3, "c3", "ov2", "三", 3)});
    auto page = show(params(personRow()));
    QSignalSpy snacks(&page->state(), &ChatPageState::snack);

    ASSERT_TRUE(click(*page, QStringLiteral("chatQuoteBlock-c6")));
    // The older page has to arrive before the row can be marked, so the flash is waited for and
    // not expected right after the click.
    ASSERT_TRUE(spinUntil([&] { return page->state().flashClientId() == QLatin1String("c4"); }));
    EXPECT_EQ(olderReads(), 1);
    EXPECT_TRUE(page->rowDelegate()->rectOfKey(*page->list(), QStringLiteral("chatQuoteHighlight")));
    // Probes both sides of the limit on the fake clock: at 1999 ms the mark is still there, and
    // one more makes 2000 and clears it.
    time.advance(std::chrono::milliseconds(1999));
    EXPECT_EQ(page->state().flashClientId(), QStringLiteral("c4"));
    time.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(page->state().flashClientId().isEmpty());
    // A quote that was found must not also be reported as missing.
    EXPECT_EQ(snacks.count(), 0);
    drain(*page);
}

} // namespace
} // namespace orvane::test
