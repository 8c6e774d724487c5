// A history shorter than the view shows from its top: the time line that heads it stays in
// sight however the page got there (opened, grown, a message arriving).
#include "chat/rows/chat_row_model.h"
#include "chat/screens/chat_page.h"
#include "chat_page_fixture.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QImage>
#include <QListView>
#include <QScrollBar>

namespace orvane::test {
namespace {

// One message of ov2 at the given minute past 08:00 of the fixture's day.
QByteArray shortItem(qint64 id, const QString &body, int minute)
{
    return QStringLiteral(R"({"id":%1,"client_msg_id":"c%1","sender_accid":"ov2","body":"%2",)"
                          R"("sent_at":"2024-03-07T08:%3:00Z","status":"sent"})")
        .arg(id)
        .arg(body)
        .arg(minute, 2, 10, QLatin1Char('0'))
        .toUtf8();
}

class ChatPageShortHistory : public ChatPageTest
{
protected:
    ChatPageShortHistory()
    {
        server.on(kChatPageRoute, [this](const RecordedRequest &request) {
            QList<QByteArray> items;
            const qint64 after = request.query.hasQueryItem(QStringLiteral("after_id"))
                                     ? request.query.queryItemValue(QStringLiteral("after_id")).toLongLong()
                                     : 0;
            for (const auto &[id, item] : std::as_const(stored))
                if (id > after)
                    items.append(item);
            return FakeReply::ok(chatPage(items, false));
        });
    }

    void store(qint64 id, const QString &body, int minute) { stored.append({id, shortItem(id, body, minute)}); }

    // Lets the view finish its delayed layouts and queued scrolls.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // The first row's top edge, measured from the list's own top edge (under the header).
    static int firstRowBelowListTop(const ChatPage &page)
    {
        const QListView *list = page.list();
        const QRect first = list->visualRect(list->model()->index(0, 0));
        return list->viewport()->mapTo(list, first.topLeft()).y();
    }

    static QString shotPath(const QString &name)
    {
        return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    }

    QList<std::pair<qint64, QByteArray>> stored;
};

struct ShortHistoryCase
{
    const char *name;
    // Minutes past 08:00 of the two messages shown at first and of the one that arrives.
    int first;
    int second;
    int arriving;
    // Whether the oldest message carries a time line (it is 5 minutes or more older than the next).
    bool oldestClock;
};

class ChatPageShortHistoryCases : public ChatPageShortHistory, public ::testing::WithParamInterface<ShortHistoryCase>
{
};

TEST_P(ChatPageShortHistoryCases, AShortHistoryShowsFromItsTopClearOfTheHeader)
{
    const ShortHistoryCase &c = GetParam();
    store(1, QStringLiteral("你好，我是鲍勃"), c.first);
    store(2, QStringLiteral("下午三点见"), c.second);
    ChatPage page(params(personRow()), ovixSnowTheme(), services());
    // Opened small (as a page is before its window takes its size), then grown.
    page.resize(420, 200);
    page.show();
    waitLoaded(page.state());
    settle();
    page.resize(420, 560);
    settle();
    // A message arrives while the chat is open.
    store(3, QStringLiteral("好的，不见不散"), c.arriving);
    pollPass(page.state());
    settle();

    const QListView *list = page.list();
    ASSERT_EQ(list->model()->rowCount(), 3);
    const auto *rows = qobject_cast<const ChatRowModel *>(list->model());
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->rowAt(0)->timeLabel.has_value(), c.oldestClock);
    const QScrollBar *bar = list->verticalScrollBar();
    EXPECT_EQ(bar->maximum(), 0) << "three messages fit the view";
    EXPECT_EQ(bar->value(), 0);
    // The oldest row, with its time line when it has one, starts inside the view, with room
    // above it rather than flush under the header.
    EXPECT_GE(list->visualRect(list->model()->index(0, 0)).top(), 0);
    EXPECT_GE(firstRowBelowListTop(page), 12);
    const QRect last = list->visualRect(list->model()->index(2, 0));
    EXPECT_LE(last.bottom(), list->viewport()->height());
    EXPECT_TRUE(page.grab().toImage().save(shotPath(QStringLiteral("chat_page_short_history_%1.png").arg(c.name))));
    EXPECT_TRUE(spinUntil([&] { return !page.state().pulling(); }));
}

INSTANTIATE_TEST_SUITE_P(Minutes, ChatPageShortHistoryCases,
                         ::testing::Values(ShortHistoryCase{"close", 13, 16, 17, false},
                                           ShortHistoryCase{"apart", 1, 13, 17, true}),
                         [](const ::testing::TestParamInfo<ShortHistoryCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace orvane::test
