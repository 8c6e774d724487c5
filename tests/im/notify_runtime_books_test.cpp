/*
 * Checks the in-memory books behind notifications: mute marks, team titles, fold counts and
 * pending reads, plus the person name book they feed. Conversation rows enter through
 * rememberTitles, which updates mute marks, titles and peer nicknames in one call. resetFold
 * clears one conversation's folds and queues it as a pending read, and resetRuntimeCache empties
 * everything, the name book included.
 */
#include "im/stores/notify_runtime_books.h"

#include "contacts/person_name_book.h"
#include "core/records/conversation_summary.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Leaves the conversation type at its default, which the mute book files under the p: prefix.
ConversationSummary notifyPersonRow(const QString &accid, std::optional<QString> nickname, bool muted = false)
{
    ConversationSummary row;
    row.id = 7;
    row.peer.accid = accid;
    row.peer.nickname = std::move(nickname);
    row.muted = muted;
    return row;
}

// The type can be changed because a superTeam row must land under the same t: prefix as a team.
ConversationSummary notifyTeamRow(const QString &teamId, std::optional<QString> name, bool muted = false,
                            const QString &type = QStringLiteral("team"))
{
    ConversationSummary row;
    row.id = 8;
    row.peer.convType = type;
    row.peer.teamId = teamId;
    row.peer.name = std::move(name);
    row.muted = muted;
    return row;
}

class NotifyRuntimeBooksTest : public ::testing::Test
{
protected:
    // The provider returns a null store, so names are held in memory only. Declared before books,
    // which is built on it and writes into this same object.
    PersonNameBook names{[] { return std::shared_ptr<NameBookStore>(); }};
    NotifyRuntimeBooks books{names};
};

TEST_F(NotifyRuntimeBooksTest, MuteBookFollowsTheRowsMuteMark)
{
    // Ids are trimmed and lowered before the prefix is added; a blank id gives an empty key.
    EXPECT_EQ(NotifyMuteBook::key(true, QStringLiteral(" T100 ")), QStringLiteral("t:t100"));
    EXPECT_EQ(NotifyMuteBook::key(false, QStringLiteral("Alice")), QStringLiteral("p:alice"));
    EXPECT_EQ(NotifyMuteBook::key(false, QStringLiteral("  ")), QString());

    books.rememberTitles({notifyPersonRow(QStringLiteral("Alice"), {}, true), notifyTeamRow(QStringLiteral("T1"), {}, true),
                          notifyTeamRow(QStringLiteral("S1"), {}, true, QStringLiteral("superTeam")),
                          notifyPersonRow(QStringLiteral(" "), {}, true)});
    NotifyMuteBook &mute = books.muteBook();
    EXPECT_TRUE(mute.contains(QStringLiteral("p:alice")));
    EXPECT_TRUE(mute.contains(QStringLiteral("t:t1")));
    EXPECT_TRUE(mute.contains(QStringLiteral("t:s1")));
    // Four muted rows went in, but the one with a blank accid leaves no mark.
    EXPECT_EQ(mute.size(), 3);
    // An unmuted row removes the mark, and alice reaches the entry made for Alice because keys
    // ignore case.
    books.rememberTitles({notifyPersonRow(QStringLiteral("alice"), {}, false)});
    EXPECT_FALSE(mute.contains(QStringLiteral("p:alice")));
}

TEST_F(NotifyRuntimeBooksTest, TitlesKeepOnlyRealTeamNames)
{
    books.rememberTitles({notifyTeamRow(QStringLiteral("T1"), QStringLiteral(" Hikers ")),
                          notifyTeamRow(QStringLiteral("T2"), QStringLiteral("Chess"))});
    EXPECT_EQ(books.titleBook().titleOf(QStringLiteral("t1")), QStringLiteral("Hikers"));
    // The first name is just the general word for a group chat and the second is blank. Neither
    // counts as a title, and each removes the earlier title instead of leaving it in place.
    books.rememberTitles({notifyTeamRow(QStringLiteral("T1"), QStringLiteral("群聊")),
                          notifyTeamRow(QStringLiteral("T2"), QStringLiteral("   "))});
    EXPECT_EQ(books.titleBook().titleOf(QStringLiteral("T1")), std::nullopt);
    EXPECT_EQ(books.titleBook().titleOf(QStringLiteral("T2")), std::nullopt);
}

TEST_F(NotifyRuntimeBooksTest, PeerNicknamesReachTheNameBookWhenUsable)
{
    // Only the first row is usable, and its name is trimmed. The second repeats the accid, the
    // third is merely the word for user, and the last is a team row without an id.
    books.rememberTitles({notifyPersonRow(QStringLiteral("u1"), QStringLiteral(" Uma ")),
                          notifyPersonRow(QStringLiteral("u2"), QStringLiteral("u2")),
                          notifyPersonRow(QStringLiteral("u3"), QStringLiteral("用户")),
                          notifyTeamRow(QString(), QStringLiteral("no id"))});
    EXPECT_EQ(names.nicknameOf(QStringLiteral("U1")), QStringLiteral("Uma"));
    EXPECT_EQ(names.nicknameOf(QStringLiteral("u2")), std::nullopt);
    EXPECT_EQ(names.nicknameOf(QStringLiteral("u3")), std::nullopt);
    EXPECT_EQ(names.snapshot().nicknames.size(), 1);

    books.rememberFriends({{QStringLiteral("f1"), QStringLiteral("Frank's remark"), {}, {}, {}}}, false);
    EXPECT_EQ(names.remarkOf(QStringLiteral("f1")), QStringLiteral("Frank's remark"));
}

TEST_F(NotifyRuntimeBooksTest, FoldsAndPendingReads)
{
    NotifyFoldLedger &folds = books.foldLedger();
    folds.record(QStringLiteral("me|1|bob"), QStringLiteral("m1"));
    folds.record(QStringLiteral("me|1|bob"), QStringLiteral("m2"));
    // Starts with the same characters as the bob key, so clearing by bare prefix would wrongly
    // take this fold too.
    folds.record(QStringLiteral("me|1|bobby"), QStringLiteral("m3"));
    EXPECT_EQ(folds.countOf(QStringLiteral("me|1|bob")), 2);

    books.resetFold(QStringLiteral(" me|1|bob "));
    EXPECT_EQ(folds.countOf(QStringLiteral("me|1|bob")), 0);
    // A fold is looked up by conversation key, newline and message id.
    EXPECT_FALSE(folds.hasFold(QStringLiteral("me|1|bob\nm1")));
    EXPECT_TRUE(folds.hasFold(QStringLiteral("me|1|bobby\nm3"))); // only that conversation's folds
    // The key is already queued from the trimmed call above and stays there once. me|2|t1 is
    // queued although it has no folds, and the blank key is ignored, leaving two entries in order
    // of first arrival.
    books.resetFold(QStringLiteral("me|1|bob"));
    books.resetFold(QStringLiteral("me|2|t1"));
    books.resetFold(QStringLiteral("   "));
    EXPECT_EQ(books.pendingReads(), (QStringList{QStringLiteral("me|1|bob"), QStringLiteral("me|2|t1")}));
}

TEST_F(NotifyRuntimeBooksTest, TheRuntimeResetEmptiesEveryBookAndTheNameBook)
{
    // Puts something in each book first, so the empty results below come from the reset.
    books.rememberTitles({notifyPersonRow(QStringLiteral("u1"), QStringLiteral("Uma"), true),
                          notifyTeamRow(QStringLiteral("T1"), QStringLiteral("Hikers"))});
    books.rememberFriends({}, true);
    books.foldLedger().record(QStringLiteral("k"), QStringLiteral("x"));
    books.resetFold(QStringLiteral("me|1|u1"));

    books.resetRuntimeCache();
    EXPECT_EQ(books.muteBook().size(), 0);
    EXPECT_EQ(books.titleBook().titleOf(QStringLiteral("T1")), std::nullopt);
    EXPECT_EQ(books.foldLedger().countOf(QStringLiteral("k")), 0);
    EXPECT_TRUE(books.pendingReads().isEmpty());
    EXPECT_EQ(names.snapshot(), NameBookSnapshot{});
    EXPECT_FALSE(names.rosterComplete());
}

} // namespace
} // namespace orvane
