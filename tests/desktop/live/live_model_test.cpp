/*
 * Checks that the conversation list model turns one list into the next with exact row signals
 * instead of a reset. A shadow copies the keys once and from then on changes its copy only by the
 * insert, remove and move signals, so a wrong or missing signal leaves it different from the
 * model. Changed rows and resets are recorded beside it. The model has to be filled before the
 * shadow is attached, or the first fill would be recorded as well.
 */
#include "desktop/live/dsk_conversation_model.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Each call makes a new object, so two entries with the same key and preview are equal in content
// but not the same pointer.
DskEntry entryOf(const QString &key, const QString &preview = QStringLiteral("·"))
{
    DskListEntry entry;
    entry.key = key;
    entry.title = key;
    entry.preview = preview;
    return std::make_shared<const DskListEntry>(entry);
}

QList<DskEntry> entriesOf(const QStringList &keys)
{
    QList<DskEntry> entries;
    for (const QString &key : keys)
        entries.append(entryOf(key));
    return entries;
}

// Rebuilds the list from the model's signals alone, the way a view follows it.
class ModelShadow
{
public:
    // The handlers capture this object, so the model must not signal a row change after the shadow
    // is gone.
    explicit ModelShadow(DskConversationModel &model) : model_(model)
    {
        keys = keysOf();
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex &, int first, int last) {
            // Reads the key from the model while the signal is being handled, so the model must
            // already hold the new entries at these rows.
            for (int row = first; row <= last; ++row)
                keys.insert(row, model_.entries().at(row)->key);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex &, int first, int last) { keys.remove(first, last - first + 1); });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex &, int from, int, const QModelIndex &, int to) {
                             // Qt gives the target as a row counted before the moved one is taken
                             // out, while `QList::move` wants the final index. Row 0 moved behind
                             // row 3 arrives as `to` 4 and becomes 3; a move up needs no
                             // correction. The last moved row is ignored, so this follows moves of
                             // a single row.
                             keys.move(from, to > from ? to - 1 : to);
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex &top, const QModelIndex &bottom) {
                             for (int row = top.row(); row <= bottom.row(); ++row)
                                 changedRows.append(row);
                         });
        // Only counted: the shadow does not reload its keys, so a reset cannot pass for a correct
        // series of signals.
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++resets; });
    }

    QStringList keysOf() const
    {
        QStringList shown;
        for (int row = 0; row < model_.rowCount(); ++row)
            shown.append(model_.index(row).data(DskConversationModel::KeyRole).toString());
        return shown;
    }

    QStringList keys;
    QList<int> changedRows;
    int resets = 0;

private:
    DskConversationModel &model_;
};

TEST(DskConversationModel, SignalsExactlyTheChangesBetweenTwoLists)
{
    const struct
    {
        const char *what;
        QStringList before;
        QStringList after;
    } cases[] = {
        {"one row to the top", {"a", "b", "c", "d"}, {"c", "a", "b", "d"}},
        {"one row to the bottom", {"a", "b", "c", "d"}, {"b", "c", "d", "a"}},
        {"reversed", {"a", "b", "c", "d", "e"}, {"e", "d", "c", "b", "a"}},
        {"inserted and removed", {"a", "b", "c"}, {"x", "a", "c", "y"}},
        {"all new", {"a", "b"}, {"c", "d", "e"}},
        {"emptied", {"a", "b"}, {}},
        {"from empty", {}, {"a", "b"}},
    };
    for (const auto &c : cases) {
        DskConversationModel model;
        // Checks the model's own consistency on every signal and aborts the run at the first
        // breach.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setEntries(entriesOf(c.before));
        ModelShadow shadow(model);
        model.setEntries(entriesOf(c.after));
        // The model's final content is checked first, then the copy built from signals, which
        // tells a wrong result from a wrong description of it.
        EXPECT_EQ(shadow.keysOf(), c.after) << c.what;
        EXPECT_EQ(shadow.keys, c.after) << c.what << ": the signals do not describe the change";
        EXPECT_EQ(shadow.resets, 0) << c.what;
        EXPECT_TRUE(shadow.changedRows.isEmpty()) << c.what << ": equal entries changed";
    }
}

TEST(DskConversationModel, AChangedRowIsOneDataChangeAndAnEqualOneKeepsItsEntry)
{
    DskConversationModel model;
    model.setEntries(entriesOf({"a", "b", "c"}));
    // Kept to compare pointers later: the next list brings a new but equal entry for "a", and the
    // model has to go on holding this one.
    const DskEntry shownA = model.entries().at(0);
    ModelShadow shadow(model);

    model.setEntries({entryOf("a"), entryOf("b", QStringLiteral("新消息")), entryOf("c")});
    EXPECT_EQ(shadow.changedRows, QList<int>{1});
    EXPECT_EQ(model.index(1).data(DskConversationModel::PreviewRole).toString(), QStringLiteral("新消息"));
    EXPECT_EQ(model.entries().at(0), shownA) << "an equal entry keeps the one shown";

    // A row that moves up and changes on the way: one move and one change of its new row.
    shadow.changedRows.clear();
    model.setEntries({entryOf("c", QStringLiteral("又来了")), entryOf("a"), entryOf("b", QStringLiteral("新消息"))});
    EXPECT_EQ(shadow.keys, (QStringList{"c", "a", "b"}));
    // The change is reported at row 0, where "c" ends up, and not at row 2, where it was before
    // the move.
    EXPECT_EQ(shadow.changedRows, QList<int>{0});
    EXPECT_EQ(model.rowOf(QStringLiteral("b")), 2);
}

} // namespace
} // namespace orvane::test
