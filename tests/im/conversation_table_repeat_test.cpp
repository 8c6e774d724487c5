// A shot that repeats the last one with a few rows changed is merged row by row; whatever road
// it takes, the table must end as a full merge leaves it.
#include "im/table/local_conversation_table.h"

#include "contacts/person_name_book.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

Instant repeatAt(int minutes) { return 1'700'000'000'000'000 + qint64(minutes) * 60'000'000; }

QList<ConversationSummary> repeatShot()
{
    QList<ConversationSummary> rows;
    for (int i = 0; i < 8; ++i) {
        ConversationSummary row;
        row.id = 100 + i;
        row.peer.accid = QStringLiteral("ov%1").arg(i);
        row.peer.nickname = QStringLiteral("名字%1").arg(i);
        row.lastAt = repeatAt(60 - i);
        row.lastServerMsgId = QStringLiteral("m%1").arg(i);
        row.lastBody = QStringLiteral("body %1").arg(i);
        row.unread = i % 3;
        rows.append(row);
    }
    return rows;
}

QStringList repeatShow(const ConversationRows &rows)
{
    QStringList shown;
    for (const ConversationRow &row : rows)
        shown.append(QStringLiteral("%1 %2 u%3%4%5 %6 %7")
                         .arg(row->id)
                         .arg(row->peer.title())
                         .arg(row->unread)
                         .arg(row->stickTop ? QStringLiteral(" pin") : QString())
                         .arg(row->muted ? QStringLiteral(" mute") : QString())
                         .arg(row->lastBody.value_or(QString()))
                         .arg((row->lastAt.value_or(0) - repeatAt(0)) / 60'000'000));
    return shown;
}

struct RepeatCase
{
    const char *name;
    // Turns the first shot into the second.
    std::function<void(QList<ConversationSummary> &)> change;
    // What the list does between the two shots: its flags, its names, its own edit of the rows.
    std::function<void(ConversationIngestFlags &, PersonNameBook &, LocalConversationTable &)> between;
};

struct Outcome
{
    QStringList rows;
    int added = 0;
    int updated = 0;
    int removed = 0;
    bool reordered = false;
};

Outcome repeatRun(const RepeatCase &c, bool forceFull)
{
    PersonNameBook book;
    LocalConversationTable table(book);
    ConversationIngestFlags flags;
    flags.stickTopsRestored = true;
    QList<ConversationSummary> shot = repeatShot();
    table.offer(flags, shot, ConversationTableRole::Sync, 1);
    if (c.between)
        c.between(flags, book, table);
    if (forceFull)
        table.replaceRows(table.rows()); // the same rows, put back: the next shot is merged in full
    c.change(shot);
    Outcome out;
    QObject::connect(&table, &LocalConversationTable::updates, &table, [&out](const ConversationTableDiff &diff) {
        out.added += diff.added;
        out.updated += diff.updated;
        out.removed += diff.removed;
        out.reordered = out.reordered || diff.reordered;
    });
    table.offer(flags, shot, ConversationTableRole::Sync, 2);
    out.rows = repeatShow(table.rows());
    return out;
}

TEST(ConversationTableRepeat, FewChangesEndAsAFullMerge)
{
    const auto none = [](QList<ConversationSummary> &) {};
    const QList<RepeatCase> cases{
        {"same rows", none, {}},
        {"a newer message moves a row up",
         [](QList<ConversationSummary> &rows) {
             rows[5].lastAt = repeatAt(90);
             rows[5].lastServerMsgId = QStringLiteral("m5b");
             rows[5].lastBody = QStringLiteral("新消息");
             rows[5].unread = 4;
         },
         {}},
        {"an older report keeps the row", [](QList<ConversationSummary> &rows) { rows[2].lastAt = repeatAt(1); }, {}},
        {"a higher unread without a newer message",
         [](QList<ConversationSummary> &rows) { rows[1].unread = 9; }, {}},
        {"the list cleared a row's unread",
         none,
         [](ConversationIngestFlags &, PersonNameBook &, LocalConversationTable &table) {
             ConversationRows rows = table.rows();
             ConversationSummary cleared = *rows[1];
             cleared.unread = 0;
             rows[1] = shareConversationRow(cleared);
             table.replaceRows(rows);
         }},
        {"a mute override appears",
         none,
         [](ConversationIngestFlags &flags, PersonNameBook &, LocalConversationTable &) {
             flags.muteOverrides.insert(103, true);
         }},
        {"a pin override appears",
         none,
         [](ConversationIngestFlags &flags, PersonNameBook &, LocalConversationTable &) {
             flags.stickTopOverrides.insert(106, true);
         }},
        {"a remark is learned",
         none,
         [](ConversationIngestFlags &, PersonNameBook &book, LocalConversationTable &) {
             book.rememberRemark(QStringLiteral("ov4"), QStringLiteral("老四"));
         }},
        {"a row leaves and another comes",
         [](QList<ConversationSummary> &rows) {
             ConversationSummary fresh = rows[7];
             fresh.id = 300;
             fresh.peer.accid = QStringLiteral("ov30");
             rows[7] = fresh;
         },
         {}},
        {"the list dropped a row",
         none,
         [](ConversationIngestFlags &, PersonNameBook &, LocalConversationTable &table) {
             table.dropWhere([](const ConversationSummary &row) { return row.id == 102; });
         }},
    };
    for (const RepeatCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome few = repeatRun(c, false);
        const Outcome full = repeatRun(c, true);
        EXPECT_EQ(few.rows, full.rows);
        EXPECT_EQ(few.added, full.added);
        EXPECT_EQ(few.updated, full.updated);
        EXPECT_EQ(few.removed, full.removed);
        EXPECT_EQ(few.reordered, full.reordered);
    }
}

} // namespace
} // namespace orvane
