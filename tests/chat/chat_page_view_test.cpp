/*
 * Renders whole chat pages against a fake server and checks what is visible: the scroll position,
 * the bubbles and colours of both themes, the banner for failed IM sync, and which body appears
 * when there are messages, none, or an error. Page, state and list are real widgets, so layout and
 * painting need turns of the event loop before a check. Tests therefore wait for the load, process
 * events and then look. Several also wait until no pull is running before the page is destroyed.
 * Pictures of the results are saved for people to look at.
 */
#include "chat/rows/chat_row_style.h"
#include "chat/screens/chat_message_list_model.h"
#include "chat/screens/chat_page.h"
#include "chat_page_fixture.h"
#include "core/transport/errors.h"
#include "run_task.h"
#include "shot.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace orvane::test {
namespace {

// Stands for a history read that fails for want of an IM conversation id.
QCoro::Task<MessagesPage> viewMissingNimId()
{
    // Thrown inside a coroutine, so the error is kept in the task and reaches whoever awaits it,
    // not the one who makes the call.
    throw StateError(QStringLiteral("缺少云信会话 id"));
    // Not reached, but the co_return is what makes this function a coroutine.
    co_return MessagesPage{};
}

// Where a test leaves the picture of what it rendered, for people to look at.
QString viewPicturePath(const QString &name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

TEST_F(ChatPageTest, ThePageOpensAtTheNewestEndOfItsMessages)
{
    QList<QByteArray> items;
    // Thirty rows are more than 560 pixels can hold, so there is something to scroll.
    for (int i = 1; i <= 30; ++i)
        items.append(chatItem(i, QStringLiteral("c%1").arg(i), QStringLiteral("第 %1 条消息").arg(i), i));
    server.on(kChatPageRoute, FakeReply::ok(chatPage(items, true)));
    ChatPage page(params(personRow()), ovixSnowTheme(), services());
    page.resize(420, 560);
    page.show();
    waitLoaded(page.state());
    QCoreApplication::processEvents();

    EXPECT_TRUE(page.list()->isVisible());
    EXPECT_EQ(page.list()->model()->rowCount(), 30);
    EXPECT_FALSE(page.findChild<QLabel *>(QStringLiteral("chatNimDegradedBanner"))->isVisible());
    // The maximum is 0 until the rows are laid out, and then value and maximum would be equal too.
    // Asking for a maximum above 0 keeps that state from passing.
    ASSERT_TRUE(spinUntil([&] {
        const QScrollBar *bar = page.list()->verticalScrollBar();
        return bar->maximum() > 0 && bar->value() == bar->maximum();
    })) << "a fresh page opens at the newest end";
    const QImage picture = page.grab().toImage();
    EXPECT_TRUE(picture.save(viewPicturePath(QStringLiteral("chat_page.png"))));
    // Lets a running pull end before the page and its state go out of scope.
    EXPECT_TRUE(spinUntil([&] { return !page.state().pulling(); }));
}

// Rows that grow in place (a narrower window here; a picture that loaded in use) keep a chat
// that sat at its newest message there, so what arrives next is followed and painted; a chat
// scrolled up stays where the user left it.
TEST_F(ChatPageTest, RowsGrowingInPlaceKeepThePageAtItsNewestMessage)
{
    QList<QByteArray> items;
    // Repeated three times, so that narrowing the window from 720 to 240 pixels adds lines to
    // every row.
    const QString longText = QStringLiteral("一段会在窄窗口里折成好几行的较长消息，用来让行在原地变高。").repeated(3);
    for (int i = 1; i <= 30; ++i)
        items.append(chatItem(i, QStringLiteral("c%1").arg(i), longText, i));
    server.on(kChatPageRoute, FakeReply::ok(chatPage(items, true)));
    ChatPage page(params(personRow()), ovixSnowTheme(), services());
    page.resize(720, 560);
    page.show();
    waitLoaded(page.state());
    QScrollBar *bar = page.list()->verticalScrollBar();
    ASSERT_TRUE(spinUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));

    // The height stays at 560, so a larger maximum after the resize comes from taller rows.
    const int before = bar->maximum();
    page.resize(240, 560);
    ASSERT_TRUE(spinUntil([&] { return bar->maximum() > before; })) << "the rows wrapped onto more lines";
    // Gives the page a turn to follow the new maximum; the comparison after it would otherwise be
    // able to run too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum()) << "still at the newest message";
    EXPECT_TRUE(page.state().pinnedToLatest());
    EXPECT_TRUE(shotShowsContent(page, QStringLiteral("chat_page_narrow_rows.png")));

    // Half way up stands for a user who is reading older messages. The next resize makes the rows
    // grow again.
    bar->setValue(bar->maximum() / 2);
    page.resize(200, 560);
    // Waits for a laid-out list that is not at its end, then lets pending events run, in which a
    // wrong jump to the end would happen.
    ASSERT_TRUE(spinUntil([&] { return bar->maximum() != 0 && bar->value() != bar->maximum(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(page.state().pinnedToLatest()) << "a chat scrolled up is not pulled down";
    EXPECT_TRUE(spinUntil([&] { return !page.state().pulling(); }));
}

// One message of ours (ov1), as the server lists it.
QByteArray ownChatItem(qint64 id, const QString &clientId, const QString &body, int second)
{
    QByteArray item = chatItem(id, clientId, body, second);
    // The replacement depends on the exact spelling that chatItem writes. If that changed, nothing
    // would be replaced and the message would stay one of ov2's.
    item.replace(R"("sender_accid":"ov2")", R"("sender_accid":"ov1")");
    return item;
}

// The largest brightness step between `colour` and any pixel of the picture: how readable the
// most distinct thing painted on that colour is (1 for nothing, 21 for black on white).
double strongestContrastOn(const QImage &picture, const QColor &colour)
{
    // Relative luminance: each channel is turned from its sRGB value into linear light, then
    // weighted, green most and blue least. The weights add up to 1, so white gives 1 and black 0.
    const auto luminance = [](const QColor &c) {
        const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double base = luminance(colour);
    // Starts at 1, the ratio of a colour to itself, which is also the result for an empty picture.
    double best = 1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const double l = luminance(picture.pixelColor(x, y));
            // Lighter over darker, whichever of the two is the base, so the ratio is at least 1.
            // Black on white gives (1 + 0.05) / (0 + 0.05) = 21.
            best = std::max(best, (std::max(l, base) + 0.05) / (std::min(l, base) + 0.05));
        }
    }
    return best;
}

// How many pixels of the picture have exactly this colour.
int pixelsOf(const QImage &picture, const QColor &colour)
{
    int count = 0;
    // Puts the picture into one known pixel format, so that its values compare directly with
    // rgba(). Alpha takes part, and smoothed edge pixels do not count.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour.rgba() ? 1 : 0;
    return count;
}

TEST_F(ChatPageTest, ThePhonePagePaintsBothBubblesApartFromItsGround)
{
    // The theme is the one thing that differs between the two rounds; messages, size and checks
    // are the same.
    const struct
    {
        const char *file;
        OvixTheme theme;
    } cases[] = {{"chat_page_phone_snow.png", ovixSnowTheme()}, {"chat_page_phone_dark.png", ovixDarkTheme()}};
    // One message from each side, so that both kinds of bubble are painted. Both rounds are served
    // by this one registration.
    server.on(kChatPageRoute,
              FakeReply::ok(chatPage({chatItem(1, "c1", "你好，在吗？", 1), ownChatItem(2, "c2", "在的，马上到", 2)}, false)));
    ChatPageParams phone = params(personRow());
    phone.desktop = false;
    phone.desktopComposer = false;
    for (const auto &c : cases) {
        ChatPage page(phone, c.theme, services());
        page.resize(420, 560);
        page.show();
        waitLoaded(page.state());
        QCoreApplication::processEvents();
        ASSERT_EQ(page.list()->model()->rowCount(), 2) << c.file;
        ASSERT_TRUE(shotShowsContent(page, QString::fromLatin1(c.file)));

        // The viewport alone, without the title bar and the composer, so colours found there come
        // from the list.
        const QImage list = page.list()->viewport()->grab().toImage();
        const ChatRowStyle style = ChatRowStyle::of(c.theme);
        const QColor ground = chatListGround(c.theme, false);
        // The ground shows around the rows, and each bubble is painted in its own colour on it.
        EXPECT_EQ(list.pixelColor(2, list.height() - 3), ground) << c.file;
        // 400 pixels are a patch of 20 by 20, more than a few stray pixels of the same colour
        // would make.
        EXPECT_GT(pixelsOf(list, style.peerBubble), 400) << c.file;
        EXPECT_GT(pixelsOf(list, style.ownBubble), 400) << c.file;
        EXPECT_NE(style.peerBubble, ground) << c.file;
        // The conversation's title reads on the bar in either skin.
        auto *title = page.findChild<QPushButton *>(QStringLiteral("chatTitlePeer"));
        ASSERT_NE(title, nullptr);
        // Grabs the title's area from the page and not from the button, so that the bar behind the
        // text is in the picture. The position is mapped because the button may lie inside other
        // widgets.
        const QImage titleShot = page.grab(QRect(title->mapTo(&page, QPoint(0, 0)), title->size())).toImage();
        // The text has to stand out by 7 to 1 on a scale that ends at 21. Its strongest pixel is
        // measured, as smoothed edges are paler.
        EXPECT_GE(strongestContrastOn(titleShot, c.theme.colours().barBg), 7.0) << c.file;
        EXPECT_TRUE(spinUntil([&] { return !page.state().pulling(); }));
    }
}

TEST_F(ChatPageTest, TheServerListShowsUnderTheSyncBanner)
{
    // The IM history fails while the product server still answers, so the page has to show the
    // server's message and the banner together.
    readPage = [](QString, ConversationSummary, MessagePageQuery) { return viewMissingNimId(); };
    server.on(kChatPageRoute, FakeReply::ok(chatPage({chatItem(1, "c1", "服务器上的消息", 1)}, false)));
    ChatPage page(params(personRow()), ovixSnowTheme(), services());
    page.resize(420, 300);
    page.show();
    waitLoaded(page.state());
    QCoreApplication::processEvents();
    const QLabel *banner = page.findChild<QLabel *>(QStringLiteral("chatNimDegradedBanner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->text(), QStringLiteral("云信同步暂不可用"));
    EXPECT_EQ(page.list()->model()->rowCount(), 1);
    EXPECT_TRUE(page.grab().toImage().save(viewPicturePath(QStringLiteral("chat_page_degraded.png"))));
}

// Which body a loaded page shows: "还没有消息" only for a conversation that loaded without error
// and holds no message.
TEST_F(ChatPageTest, OnlyAConversationThatLoadedWithoutMessagesSaysItHasNone)
{
    // One loaded state of the page: the server's answer and the object name of the widget that
    // must then be visible.
    struct Case
    {
        const char *what;
        FakeReply reply;
        const char *shown;
    };
    const Case cases[] = {
        {"no messages", FakeReply::ok(chatPage({}, false)), "chatEmpty"},
        {"one message", FakeReply::ok(chatPage({chatItem(1, "c1", "第一条", 1)}, false)), "chatMessageList"},
        {"a failed load", FakeReply::json(500, R"({"code":50000,"message":"服务器开小差了"})"), "chatLoadError"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the answer of the round before; each round also builds a new page, so no state
        // carries over.
        server.on(kChatPageRoute, c.reply);
        ChatPage page(params(personRow()), ovixSnowTheme(), services());
        page.resize(420, 300);
        page.show();
        waitLoaded(page.state());
        QCoreApplication::processEvents();
        auto *empty = page.findChild<QWidget *>(QStringLiteral("chatEmpty"));
        ASSERT_NE(empty, nullptr);
        const auto *text = empty->findChild<QLabel *>(QStringLiteral("chatEmptyText"));
        ASSERT_NE(text, nullptr);
        // The label holds its text in every case, even while hidden, so visibility is what tells
        // the cases apart.
        EXPECT_EQ(text->text(), QStringLiteral("还没有消息"));
        // Wrapped in a QByteArray to compare the characters; two plain char pointers would compare
        // addresses.
        EXPECT_EQ(empty->isVisible(), QByteArray(c.shown) == "chatEmpty");
        const auto *shown = page.findChild<QWidget *>(QString::fromLatin1(c.shown));
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_TRUE(spinUntil([&] { return !page.state().pulling(); }));
    }
}

TEST_F(ChatPageTest, TheEmptyStateGoesWhenTheFirstMessageArrives)
{
    bool arrived = false;
    // Captures the flag by reference, so the test can switch the answer while the page is open.
    // The flag is declared before the page and so outlives it.
    server.on(kChatPageRoute, [&arrived](const RecordedRequest &request) {
        const bool after = request.query.hasQueryItem(QStringLiteral("after_id"));
        QList<QByteArray> items;
        // The message is handed out just to reads that ask for what follows a known id. A read
        // without after_id stays empty, so the message must come in through the poll.
        if (after && arrived)
            items.append(chatItem(1, QStringLiteral("c1"), QStringLiteral("你好"), 1));
        return FakeReply::ok(chatPage(items, false));
    });
    ChatPage page(params(personRow()), ovixSnowTheme(), services());
    page.resize(420, 300);
    page.show();
    // A short turn of the event loop before the load is awaited, to look at the page while it is
    // still loading.
    QCoreApplication::processEvents();
    auto *empty = page.findChild<QWidget *>(QStringLiteral("chatEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->isVisible()) << "not while the first page loads";
    waitLoaded(page.state());
    QCoreApplication::processEvents();
    EXPECT_TRUE(empty->isVisible());
    EXPECT_FALSE(page.list()->isVisible());
    EXPECT_FALSE(empty->findChild<QLabel *>(QStringLiteral("chatEmptyHint"))->isVisible()) << "no team, no hint";
    EXPECT_TRUE(shotShowsContent(page, QStringLiteral("chat_page_empty.png")));

    // From here on the next pass finds the message, and the page has to switch from the empty view
    // to the list without being opened again.
    arrived = true;
    pollPass(page.state());
    QCoreApplication::processEvents();
    EXPECT_EQ(bodiesOf(page.state()), QStringList{QStringLiteral("你好")});
    EXPECT_FALSE(empty->isVisible());
    EXPECT_TRUE(page.list()->isVisible());
    EXPECT_EQ(page.list()->model()->rowCount(), 1);
}

TEST_F(ChatPageTest, ADeletedTeamPageShowsItsNoticeWithoutRetry)
{
    // The status is set on the conversation row. The test registers no server answers and waits
    // for no load, so the notice has to follow from the row.
    ConversationSummary row = teamRow();
    row.peer.status = QStringLiteral("deleted");
    ChatPage page(params(row), ovixSnowTheme(), services());
    page.resize(420, 300);
    page.show();
    QCoreApplication::processEvents();
    const QLabel *error = page.findChild<QLabel *>(QStringLiteral("chatLoadError"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("群已删除"));
    // A deleted team cannot come back by loading again, so the error text stands without its
    // button.
    EXPECT_FALSE(page.findChild<QPushButton *>(QStringLiteral("chatRetry"))->isVisible());
    EXPECT_TRUE(page.grab().toImage().save(viewPicturePath(QStringLiteral("chat_page_deleted_team.png"))));
}

} // namespace
} // namespace orvane::test
