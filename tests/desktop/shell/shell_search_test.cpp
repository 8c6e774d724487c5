/*
 * Tests what the shell's search box finds and how the keyboard drives the shell, without widgets.
 * Two free functions come first: one cuts text still being composed out of the query, the other
 * matches rows and people. The fixture then builds a shell state from boards whose callbacks write
 * into its own lists; tests feed it keys and box events and read those lists back. Selection,
 * hidden rows and the message answer are read when make() runs, so changing them calls for another
 * make().
 */
#include "desktop/boot/boot_trace.h"
#include "desktop/panes/search/dsk_global_search.h"
#include "desktop/shell/dsk_shell_state.h"
#include "manual_time.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace orvane {
namespace {

DskListEntry searchRow(const QString &key, const QString &title, bool team = false, const QString &preview = {})
{
    DskListEntry entry;
    entry.key = key;
    entry.title = title;
    entry.preview = preview;
    entry.isTeam = team;
    return entry;
}

DskPerson searchPerson(const QString &accid, const QString &name, std::optional<QString> account = std::nullopt)
{
    DskPerson person;
    person.accid = accid;
    person.name = name;
    person.account = std::move(account);
    return person;
}

TEST(DskCommittedQuery, CutsOnlyTheComposingRangeClampedIntoTheText)
{
    // The end offset is exclusive. 6..9 drops "san" and keeps the space before it; 6..40 does the
    // same because the end is pulled back to the length, 9. A negative start, an empty range such
    // as 3..3 or a reversed one such as 7..2 cuts nothing.
    struct Case
    {
        int start;
        int end;
        QString expected;
    };
    const QString text = QStringLiteral("zhang san");
    for (const Case &c : {Case{-1, -1, text}, Case{3, 3, text}, Case{6, 9, QStringLiteral("zhang ")},
                          Case{6, 40, QStringLiteral("zhang ")}, Case{7, 2, text}, Case{-1, 4, text},
                          Case{0, 5, QStringLiteral(" san")}})
        EXPECT_EQ(dskCommittedQuery(text, c.start, c.end), c.expected) << c.start << ".." << c.end;
    EXPECT_EQ(dskCommittedQuery(QString(), 0, 3), QString());
}

TEST(DskGlobalSearch, GroupsChatsThenContactsThenTeamsAndMatchesInOrderOnly)
{
    // The team row stands first and still comes out last, so the result is ordered by group. Row
    // p:x matches through its preview, which becomes the subtitle, and person o through the
    // account ZS-9.
    const QList<DskListEntry> rows{searchRow(QStringLiteral("t:1"), QStringLiteral("Zhou San 设计组"), true),
                                   searchRow(QStringLiteral("p:zs"), QStringLiteral("zhang san")),
                                   searchRow(QStringLiteral("p:x"), QStringLiteral("别人"), false, QStringLiteral("找 zs 聊"))};
    const QList<DskPerson> people{searchPerson(QStringLiteral("zs"), QStringLiteral("zhang san")),
                                  searchPerson(QStringLiteral("sz"), QStringLiteral("san zhang"), QStringLiteral("  ")),
                                  searchPerson(QStringLiteral("o"), QStringLiteral("其他"), QStringLiteral("ZS-9"))};
    // The query is trimmed and matched without regard to case, its letters in order but not
    // necessarily adjacent: "zs" hits "zhang san".
    const QList<DskSearchHit> hits = dskGlobalSearch(people, QStringLiteral("  ZS "), rows);
    QStringList seen;
    for (const DskSearchHit &hit : hits)
        seen.append(dskSearchBucketName(hit.bucket) + QLatin1Char(':') + hit.id + QLatin1Char(':') + hit.subtitle);
    // "san zhang" holds z and s only in the other order; the friend with a row is listed twice.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("chat:p:zs:"), QStringLiteral("chat:p:x:找 zs 聊"),
                                 QStringLiteral("contact:zs:好友"), QStringLiteral("contact:o:ZS-9"),
                                 QStringLiteral("team:t:1:")}));
    EXPECT_TRUE(hits.at(4).isTeam);
    EXPECT_EQ(hits.at(2).person, people.at(0));
    // A blank query would be contained in any text, so it is answered with no hits rather than
    // all.
    EXPECT_TRUE(dskGlobalSearch(people, QStringLiteral("   "), rows).isEmpty());
}

// A shell with a thread board of three rows and a contact board, over in-memory ports.
class ShellSearchTest : public ::testing::Test
{
protected:
    // Can be called again within a test to apply changed inputs. The recorders opened, menus,
    // closes and edits belong to the fixture and keep their entries across calls, so a test that
    // needs a fresh list clears it.
    DskDesktopShellState &make(bool withThreads = true)
    {
        DskDesktopShell inputs;
        inputs.ports = ports;
        if (withThreads) {
            DskThreadBoard board;
            board.rows = {searchRow(QStringLiteral("p:a"), QStringLiteral("阿花")),
                          searchRow(QStringLiteral("t:b"), QStringLiteral("花园群"), true),
                          searchRow(QStringLiteral("p:c"), QStringLiteral("陈")) };
            board.selectedKey = selected;
            // Both open callbacks write to opened, told apart by shape: a row leaves its key
            // alone, a conversation opened from a message hit leaves key and title.
            board.onOpen = [this](const QString &key) { opened.append(key); };
            board.onClose = [this] { ++closes; };
            board.onMenu = [this](const QString &key, DskThreadMenu choice) {
                menus.append(key + QLatin1Char(' ') + dskThreadMenuName(choice));
            };
            board.hiddenRows = hiddenRows;
            board.onOpenConversation = [this](const QString &key, const QString &title) {
                opened.append(key + QLatin1Char(' ') + title);
            };
            inputs.threads = board;
        }
        if (answer) {
            DskMessageSearchBoard search;
            search.answer = *answer;
            search.edit = [this](const QString &text) { edits.append(text); };
            inputs.messageSearch = search;
        }
        DskContactBoard contacts;
        contacts.people = {searchPerson(QStringLiteral("hua"), QStringLiteral("花花"))};
        inputs.contacts = contacts;
        DskShellDeps deps;
        deps.trace = &ring;
        deps.clock = &time;
        state = std::make_unique<DskDesktopShellState>(std::move(inputs), std::move(deps));
        state->window().start();
        return *state;
    }

    bool key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { return state->window().onKey(k, modifiers); }

    // Order matters: ring is built from time, and state is given pointers to both. Members are
    // destroyed in reverse, so state goes before what it points to.
    test::ManualTime time;
    BootTraceRing ring{[](const QString &) {}, time, time};
    DskPorts ports = createDskPortsFor();
    std::unique_ptr<DskDesktopShellState> state;
    std::optional<QString> selected;
    QStringList opened;
    QStringList menus;
    int closes = 0;
    QList<DskListEntry> hiddenRows;
    std::optional<MessageSearchAnswer> answer;
    QStringList edits;
};

TEST_F(ShellSearchTest, ArrowsAndCtrlTabOpenNeighbouringRowsAndStopAtTheEnds)
{
    make();
    // With nothing selected, Up enters the list from the bottom and Down from the top. The
    // callback only records, so the board's selection stays empty between the two keys.
    EXPECT_TRUE(key(Qt::Key_Up));
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_EQ(opened, (QStringList{QStringLiteral("p:c"), QStringLiteral("p:a")}));

    selected = QStringLiteral("p:c");
    make();
    opened.clear();
    key(Qt::Key_Down); // past the last row: it stays, so nothing opens
    // Ctrl+Tab wraps where the arrow stops: from p:c it goes round to p:a. Up is again counted
    // from p:c, since opening a row here does not change the board's selection, and so opens t:b.
    key(Qt::Key_Tab, Qt::ControlModifier);
    key(Qt::Key_Up);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("p:a"), QStringLiteral("t:b")}));
}

TEST_F(ShellSearchTest, WithAQueryTheKeysMoveTheHitCursorAndEnterOpensTheHit)
{
    make();
    state->search().onFocus(true);
    EXPECT_TRUE(state->search().searching());
    state->search().onEdited(QStringLiteral("花"));
    // Chats, then contacts, then teams: 阿花, 花花, 花园群.
    ASSERT_EQ(state->search().hits().size(), 3);
    key(Qt::Key_Up); // not wrapping: stays on the first
    EXPECT_EQ(state->search().cursor(), 0);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down); // stops at the last
    EXPECT_EQ(state->search().cursor(), 2);
    key(Qt::Key_Tab, Qt::ControlModifier); // wraps
    EXPECT_EQ(state->search().cursor(), 0);
    EXPECT_TRUE(opened.isEmpty());

    key(Qt::Key_Down);
    state->search().activate(); // the box's Enter: a contact hit shows the card, search stays
    EXPECT_EQ(state->cards().stagePerson()->accid, QStringLiteral("hua"));
    EXPECT_TRUE(state->search().searching());
    EXPECT_FALSE(state->search().focused());

    state->search().setCursor(2);
    state->search().activate(); // a team hit opens the conversation and leaves search
    EXPECT_EQ(opened, QStringList{QStringLiteral("t:b")});
    EXPECT_FALSE(state->search().searching());
    EXPECT_TRUE(state->search().text().isEmpty());
    EXPECT_FALSE(state->cards().stageCardShown());
}

TEST_F(ShellSearchTest, OnlyTheCommittedTextIsSearchedAndEditsResetTheCursor)
{
    make();
    state->search().onFocus(true);
    state->search().onEdited(QStringLiteral("阿xyz"), 1, 4); // "xyz" still being composed
    // The range 1..4 covers "xyz", so the query is the one character before it and matches just
    // the row 阿花.
    EXPECT_EQ(state->search().query(), QStringLiteral("阿"));
    ASSERT_EQ(state->search().hits().size(), 1);
    state->search().onEdited(QStringLiteral("花"));
    state->search().step(1, false);
    // The added space gives the same trimmed query, yet the cursor falls back from 1 to 0: the
    // edit itself resets it, not a new result.
    state->search().onEdited(QStringLiteral("花 "));
    EXPECT_EQ(state->search().cursor(), 0);
}

TEST_F(ShellSearchTest, APaneChangeParksTheQueryAndFocusingTheBoxBringsSearchBack)
{
    make();
    state->search().onFocus(true);
    state->search().onEdited(QStringLiteral("花"));
    state->list().selectPane(DskPane::contacts);
    EXPECT_FALSE(state->search().searching());
    EXPECT_FALSE(state->search().focused());
    // Parking keeps the text while search and focus are switched off.
    EXPECT_EQ(state->search().text(), QStringLiteral("花"));
    state->search().onEdited(QStringLiteral("花园")); // parked: text alone does not search
    EXPECT_FALSE(state->search().searching());
    state->search().onFocus(true);
    EXPECT_TRUE(state->search().searching());
    EXPECT_FALSE(state->search().parked());
}

TEST_F(ShellSearchTest, EscClosesTheStripThenTheConversationThenNothing)
{
    selected = QStringLiteral("p:a");
    make();
    key(Qt::Key_N, Qt::ControlModifier);
    // A second Ctrl+N does not stack another layer: the single Escape below leaves none open.
    key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(state->window().layerOpen());
    EXPECT_EQ(state->window().dismissTarget(), DskDismissTarget::layer);
    key(Qt::Key_Escape);
    EXPECT_FALSE(state->window().layerOpen());
    EXPECT_EQ(state->window().onDismiss(), DskDismissTarget::selection);
    // One close in total, so the Escape that shut the layer did not reach the conversation as
    // well.
    EXPECT_EQ(closes, 1);

    selected.reset();
    make();
    EXPECT_EQ(state->window().onDismiss(), DskDismissTarget::none);
}

TEST_F(ShellSearchTest, EscInTheBoxClosesACardBeforeTheSearch)
{
    make();
    state->search().onFocus(true);
    state->search().onEdited(QStringLiteral("花"));
    // Hit 1 is the contact 花花, whose activation opens a card and leaves the search running, giving
    // Escape two things to undo one at a time.
    state->search().setCursor(1);
    state->search().activate();
    ASSERT_TRUE(state->cards().stageCardShown());
    EXPECT_TRUE(state->search().onKey(Qt::Key_Escape));
    EXPECT_FALSE(state->cards().stageCardShown());
    EXPECT_TRUE(state->search().searching());
    EXPECT_EQ(state->search().text(), QStringLiteral("花"));
    EXPECT_TRUE(state->search().onKey(Qt::Key_Escape));
    EXPECT_FALSE(state->search().searching());
    EXPECT_TRUE(state->search().text().isEmpty());
    EXPECT_FALSE(state->search().onKey(Qt::Key_A));
}

TEST_F(ShellSearchTest, MuteShortcutTogglesOnlyAnOpenConversation)
{
    make();
    // Without a selected row there is nothing to mute, so onMenu is not called.
    key(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(menus.isEmpty());
    selected = QStringLiteral("t:b");
    make();
    key(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(menus, QStringList{QStringLiteral("t:b ") + dskThreadMenuName(DskThreadMenu::mute)});
}

TEST_F(ShellSearchTest, EnterIsTheShellsOnlyWithoutAThreadBoard)
{
    make();
    // With a thread board the shell leaves Enter unused; this is the main Return key, which Qt
    // reports separately from the keypad's Key_Enter.
    EXPECT_FALSE(key(Qt::Key_Return));
    // Without a board the search runs over preview rows, and opening one sets localSelection
    // instead of calling back.
    make(false);
    state->search().onFocus(true);
    state->search().onEdited(QStringLiteral("林晓"));
    EXPECT_TRUE(key(Qt::Key_Enter)); // the keypad's Enter: opens the first hit
    EXPECT_FALSE(state->search().searching());
    EXPECT_EQ(state->list().localSelection(), QStringLiteral("preview-lin-xiao"));
    EXPECT_EQ(state->window().onEnter(false), dskDecideEnter(false));
}

MessageSearchHit messageHit(const QString &text, const QString &title, std::optional<QString> accid,
                            std::optional<QString> teamId = std::nullopt)
{
    MessageSearchHit hit;
    hit.text = text;
    hit.conversationTitle = title;
    hit.peerAccid = std::move(accid);
    hit.teamId = std::move(teamId);
    // Read from hit because teamId has just been moved from. With neither an accid nor a team the
    // type is still 1, and the search below drops such a hit.
    hit.conversationType = hit.teamId ? 2 : 1;
    hit.fromCloud = true;
    return hit;
}

// The box hands each new committed query to the message search; its answer adds a fourth group
// only while it answers the query in the box, and a hit opens its conversation by key.
TEST_F(ShellSearchTest, TheMessageSearchAnswersTheBoxsQueryAsAFourthGroup)
{
    // Not among the board's visible rows, but still found: it shows up as chat:p:h after them.
    hiddenRows = {searchRow(QStringLiteral("p:h"), QStringLiteral("藏花"))};
    // Three hits, of which the last has neither accid nor team and so yields no entry: it names no
    // conversation to open.
    answer = MessageSearchAnswer{QStringLiteral("花"),
                                 {messageHit(QStringLiteral("一朵花一朵花"), QStringLiteral("小二"), QStringLiteral("ov2")),
                                  messageHit(QStringLiteral("花"), QStringLiteral("设计组"), std::nullopt, QStringLiteral("41")),
                                  messageHit(QStringLiteral("花"), QStringLiteral("无处"), std::nullopt)},
                                 true, true};
    make();
    state->search().onFocus(true);
    // With the composing part cut and the space trimmed, all three edits come to 花.
    state->search().onEdited(QStringLiteral("花x"), 1, 2); // "x" still being composed
    state->search().onEdited(QStringLiteral("花y"), 1, 2);
    state->search().onEdited(QStringLiteral("花 "));
    EXPECT_EQ(edits, QStringList{QStringLiteral("花")}) << "one search per committed query";

    const QList<DskSearchHit> hits = state->search().hits();
    QStringList seen;
    for (const DskSearchHit &hit : hits)
        seen.append(dskSearchBucketName(hit.bucket) + QLatin1Char(':') + hit.id);
    EXPECT_EQ(seen, (QStringList{"chat:p:a", "chat:p:h", "contact:hua", "team:t:b", "message:p2p:ov2",
                                 "message:team:41"}));
    // The text is split at each occurrence and the flag marks the matching pieces; joined, the
    // slices give the message back.
    EXPECT_EQ(hits.at(4).slices, (QList<HighlightSlice>{{"一朵", false}, {"花", true}, {"一朵", false}, {"花", true}}));
    EXPECT_TRUE(hits.at(5).isTeam);
    EXPECT_TRUE(state->search().cloudLine());

    state->search().setCursor(5);
    state->search().activate();
    EXPECT_EQ(opened, QStringList{QStringLiteral("team:41 设计组")});
    EXPECT_FALSE(state->search().searching());
    EXPECT_EQ(edits.last(), QString()) << "leaving the search drops what waits";

    // An answer to another query shows nothing of itself.
    state->search().onFocus(true);
    // Only the team 花园群 holds both characters, and the stored answer is for 花, so it adds neither
    // entries nor the cloud line.
    state->search().onEdited(QStringLiteral("花园"));
    EXPECT_EQ(state->search().hits().size(), 1);
    EXPECT_FALSE(state->search().cloudLine());
}

} // namespace
} // namespace orvane
