/*
 * These tests feed a list model successive whole message lists and count the Qt signals it sends,
 * so they check how little of a view is disturbed as well as the final rows. Each call to apply is
 * compared with the list left by the call before it, so the steps inside a test depend on their
 * order. The signal counts are never cleared and keep adding up.
 */
#include "chat/screens/chat_message_list_model.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

SharedChatMessage listRow(const QString &clientId, const QString &body = QStringLiteral("x"))
{
    ChatMessage message;
    message.clientMsgId = clientId;
    message.body = body;
    return shareChatMessage(message);
}

// Every signal a view reacts to, counted by kind.
struct ModelSignals
{
    explicit ModelSignals(ChatMessageListModel &model)
        : reset(&model, &QAbstractItemModel::modelReset),
          inserted(&model, &QAbstractItemModel::rowsInserted),
          removed(&model, &QAbstractItemModel::rowsRemoved),
          moved(&model, &QAbstractItemModel::rowsMoved),
          changed(&model, &QAbstractItemModel::dataChanged),
          layout(&model, &QAbstractItemModel::layoutChanged)
    {
    }
    int total() const
    {
        return int(reset.count() + inserted.count() + removed.count() + moved.count() + changed.count()
                   + layout.count());
    }

    QSignalSpy reset, inserted, removed, moved, changed, layout;
};

TEST(ChatMessageListModelTest, AppliesTheSmallestChangeAndResetsOnlyOnTheFirstFill)
{
    ChatMessageListModel model;
    // Each row is created once and passed again to later calls, so an unchanged row is the same
    // shared message each time.
    const SharedChatMessage a = listRow("a"), b = listRow("b"), c = listRow("c"), d = listRow("d");
    // The spies count from the moment they connect, so they must exist before the first apply or
    // its reset would be missed.
    ModelSignals seen(model);

    model.apply({b, c});
    EXPECT_EQ(seen.reset.count(), 1);

    model.apply({b, c});
    model.apply(ChatHistory{b, c});
    EXPECT_EQ(seen.total(), 1) << "the same rows change nothing";

    model.apply({a, b, c}); // an older page above
    ASSERT_EQ(seen.inserted.count(), 1);
    // rowsInserted carries parent, first and last, so arguments 1 and 2 both being 0 mean one row
    // was added at the top.
    EXPECT_EQ(seen.inserted.at(0).at(1).toInt(), 0);
    EXPECT_EQ(seen.inserted.at(0).at(2).toInt(), 0);

    const SharedChatMessage edited = listRow("b", QStringLiteral("edited"));
    model.apply({a, edited, c, d}); // one row changed in place, one appended
    ASSERT_EQ(seen.changed.count(), 1);
    EXPECT_EQ(seen.changed.at(0).at(0).value<QModelIndex>().row(), 1);
    ASSERT_EQ(seen.inserted.count(), 2);
    EXPECT_EQ(seen.inserted.at(1).at(1).toInt(), 3);

    // From {a, edited, c, d}, row 1 goes and leaves {a, c, d}; one move then gives {a, d, c}.
    model.apply({a, d, c}); // b left, d moved before c
    EXPECT_EQ(seen.removed.count(), 1);
    EXPECT_EQ(seen.moved.count(), 1);
    EXPECT_EQ(seen.reset.count(), 1);
    EXPECT_EQ(seen.layout.count(), 0);
    EXPECT_EQ(model.messages(), (ChatHistory{a, d, c}));
    EXPECT_EQ(model.data(model.index(1)).toString(), QStringLiteral("x"));
}

TEST(ChatMessageListModelTest, RowsThatLookAlikeStayApart)
{
    ChatMessageListModel model;
    // Both rows have an empty client id and the same body, so neither field can tell them apart.
    const SharedChatMessage first = listRow(QString()), second = listRow(QString());
    model.apply({first});
    model.apply({first, second});
    EXPECT_EQ(model.rowCount(), 2);
    model.apply({second});
    EXPECT_EQ(model.messages(), (ChatHistory{second}));
}

} // namespace
} // namespace orvane::test
