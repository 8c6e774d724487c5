/*
 * Checks how the inbox list model turns a new list of rows into Qt model signals, and how it
 * titles those rows. The list tests install a starting list, attach spies, install a second list
 * with setRows and compare the signal counts with the change expected. The title tests leave the
 * list alone and change what titles depend on: the signed-in account or the set of official
 * senders. In both, the spies go on after the starting list, so its own signals are not counted.
 */
#include "contacts/official_cs_identity.h"
#include "phone/inbox/inbox_model.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Each call makes a new shared object, so two calls with the same arguments give rows that are
// equal in content but not the same object.
ConversationRow rowOf(qint64 id, int unread = 0)
{
    ConversationSummary row;
    row.id = id;
    row.unread = unread;
    return shareConversationRow(row);
}

QList<qint64> idsOf(const InboxListModel &model)
{
    QList<qint64> ids;
    for (const ConversationRow &row : model.rows())
        ids.append(row->id);
    return ids;
}

// The spies listen from construction on, so build this after the starting list is installed and
// before the change under test.
struct Signals
{
    explicit Signals(InboxListModel &model)
        : changed(&model, &QAbstractItemModel::dataChanged), inserted(&model, &QAbstractItemModel::rowsInserted),
          removed(&model, &QAbstractItemModel::rowsRemoved), moved(&model, &QAbstractItemModel::rowsMoved),
          reset(&model, &QAbstractItemModel::modelReset)
    {
    }
    QSignalSpy changed, inserted, removed, moved, reset;
};

// Each new list is installed with the smallest change, and the model ends up holding exactly it.
TEST(InboxListModel, InstallsTheSmallestChange)
{
    struct Case
    {
        const char *name;
        QList<qint64> before;
        QList<qint64> after;
        // These count signals, not rows: a run of neighbouring rows can go in one signal. Taking 2
        // and 3 out of {1, 2, 3, 4} is one removal, while {1, 2} to {5, 6} is one removal and two
        // insertions.
        int changed, inserted, removed, moved;
    };
    for (const Case &c : {
             Case{"same rows", {1, 2, 3}, {1, 2, 3}, 0, 0, 0, 0},
             Case{"one row to the top", {1, 2, 3, 4}, {3, 1, 2, 4}, 0, 0, 0, 1},
             Case{"one new row", {1, 2}, {9, 1, 2}, 0, 1, 0, 0},
             Case{"two rows gone", {1, 2, 3, 4}, {1, 4}, 0, 0, 1, 0},
             Case{"everything new", {1, 2}, {5, 6}, 0, 2, 1, 0},
         }) {
        InboxListModel model;
        ConversationRows before;
        for (qint64 id : c.before)
            before.append(rowOf(id));
        model.setRows(before);
        ConversationRows after;
        for (qint64 id : c.after) {
            // An id that was there before keeps its very row object, so a dataChanged could not
            // come from new content. For {1, 2} to {9, 1, 2}, id 9 is not found (-1) and gets a
            // new row, while 1 and 2 are reused.
            const qsizetype at = c.before.indexOf(id);
            after.append(at >= 0 ? before.at(at) : rowOf(id));
        }
        Signals spy(model);
        model.setRows(after);
        EXPECT_EQ(idsOf(model), c.after) << c.name;
        EXPECT_EQ(spy.changed.count(), c.changed) << c.name;
        EXPECT_EQ(spy.inserted.count(), c.inserted) << c.name;
        EXPECT_EQ(spy.removed.count(), c.removed) << c.name;
        EXPECT_EQ(spy.moved.count(), c.moved) << c.name;
        // A reset would make views drop their selection and persistent indexes, so an ordinary
        // change must do without one.
        EXPECT_EQ(spy.reset.count(), 0) << c.name;
    }
}

TEST(InboxListModel, AChangedRowSignalsOnlyItsOwnIndexAndAnEqualCopyNothing)
{
    InboxListModel model;
    model.setRows({rowOf(1), rowOf(2), rowOf(3)});
    Signals spy(model);
    model.setRows({rowOf(1), rowOf(2, 5), rowOf(3)});
    ASSERT_EQ(spy.changed.count(), 1) << "rows 1 and 3 are new objects but equal: no signal";
    // Arguments 0 and 1 are the first and last index of the changed range; both at row 1 means
    // that no neighbour is repainted.
    EXPECT_EQ(spy.changed.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(spy.changed.at(0).at(1).toModelIndex().row(), 1);
    EXPECT_EQ(model.rowAt(1)->unread, 5);
}

TEST(InboxListModel, ARepeatedIdIsInstalledAsAReset)
{
    InboxListModel model;
    model.setRows({rowOf(1), rowOf(2)});
    Signals spy(model);
    // With id 1 listed twice, an id no longer points to a single row, so the list is swapped whole
    // instead of being matched row by row.
    model.setRows({rowOf(1), rowOf(1)});
    EXPECT_EQ(spy.reset.count(), 1);
    // Both copies stay; the model does not merge them.
    EXPECT_EQ(model.rowCount(), 2);
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

// A row names its peer from the signed-in account's side: the nickname of the last message names
// the peer only when the peer sent it, in the painted title and the spoken label alike.
TEST(InboxListModel, TitlesFollowTheOwnAccount)
{
    ConversationSummary theirs;
    theirs.id = 1;
    theirs.peer.accid = QStringLiteral("ov777001");
    theirs.senderAccid = QStringLiteral("ov777001");
    theirs.senderNickname = QStringLiteral("七号");
    // The copy keeps the peer and changes only the sender, so any difference between the two
    // titles comes from who sent the last message.
    ConversationSummary mine = theirs;
    mine.id = 2;
    mine.senderAccid = QStringLiteral("ov777000");
    mine.senderNickname = QStringLiteral("我自己");

    InboxListModel model;
    model.setRows({shareConversationRow(theirs), shareConversationRow(mine)});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The rows were installed before the account was known, and one signal covers the renaming of
    // both.
    model.setSelfAccid(QStringLiteral("ov777000"));
    EXPECT_EQ(changed.count(), 1) << "titles already shown are named again";
    EXPECT_EQ(model.index(0).data().toString(), QStringLiteral("七号"));
    EXPECT_EQ(model.index(0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("单聊 七号"));
    // The last sender here is the own account and the peer has no nickname, so the title falls
    // back to the general word for a user.
    EXPECT_EQ(model.index(1).data().toString(), QStringLiteral("用户")) << "the user's own nickname never names the peer";
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

// A peer that becomes an official sender is retitled "官方客服" at once, without a new list.
TEST(InboxListModel, ANewOfficialSenderRetitlesTheRows)
{
    // The official senders live in one instance shared by the whole process, so they are copied
    // here and put back at the end.
    const QSet<QString> before = OfficialCsIdentity::instance().senderSnapshot();
    ConversationSummary row;
    row.id = 7;
    row.peer.accid = QStringLiteral("ov_service_77");
    // The peer has a nickname of its own, which shows that the official title wins over it.
    row.peer.nickname = QStringLiteral("七七");
    InboxListModel model;
    model.setRows({shareConversationRow(row)});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // Nothing is called on the model here: it has to hear of the new sender by itself, and before
    // this call returns, as the count is checked without spinning.
    OfficialCsIdentity::instance().rememberSender(QStringLiteral("ov_service_77"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(model.data(model.index(0)).toString(), QStringLiteral("官方客服"));
    OfficialCsIdentity::instance().replaceSenders(before);
}

} // namespace
} // namespace orvane
