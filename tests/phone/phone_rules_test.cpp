/*
 * Checks the start options that choose the layout and shell, then the display rules of the phone's
 * inbox, conversation tiles, action sheet and tab ring. Most tests call free functions with plain
 * values and compare what comes back, often by walking a table of rows held in a local struct.
 * Rows for the inbox and tiles are ConversationSummary values with just the fields under test
 * filled in. One test touches state shared by the whole process: it changes environment variables
 * through scoped objects and pins a command line layout, which it must clear before it ends.
 */
#include "phone/inbox/conversation_glyphs.h"
#include "phone/inbox/conversation_tile.h"
#include "phone/inbox/inbox_sheets.h"
#include "phone/inbox/inbox_state.h"
#include "phone/shell/home_shell.h"
#include "ui/window/app_layout.h"
#include "../desktop/scoped_env.h"
#include "desktop/host/desktop_host.h"
#include "im/send/direct_send_switch.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(AppLayoutSwitch, CommandLineWinsAndUnknownValuesAreRefused)
{
    struct Case
    {
        QStringList arguments;
        // Here nullopt means the variable is not set at all, which is a different case from a
        // variable with an empty or unknown value.
        std::optional<QString> environment;
        // Filled only when the command line decides. A valid environment value is accepted without
        // being reported here, so the row with no arguments and "phone" in the environment expects
        // nullopt.
        std::optional<AppLayout> layout;
        bool refused;
    };
    const QString phone = QStringLiteral("--layout=phone");
    for (const Case &c : {
             // Two rows settle conflicts. An unknown "tablet" followed by "phone" on the command
             // line gives Phone without a refusal, and a valid argument also hides an unknown
             // environment value, so "tablet" there is refused only when the command line is
             // silent.
             Case{{}, std::nullopt, std::nullopt, false},
             Case{{phone}, std::nullopt, AppLayout::Phone, false},
             Case{{QStringLiteral("--layout=desktop")}, QStringLiteral("phone"), AppLayout::Desktop, false},
             Case{{QStringLiteral("--layout=")}, std::nullopt, AppLayout::Desktop, false},
             Case{{QStringLiteral("--layout=tablet")}, std::nullopt, std::nullopt, true},
             Case{{QStringLiteral("--layout=Phone")}, std::nullopt, AppLayout::Phone, false},
             Case{{QStringLiteral("--layout=tablet"), phone}, std::nullopt, AppLayout::Phone, false},
             Case{{}, QStringLiteral("phone"), std::nullopt, false},
             Case{{}, QStringLiteral("tablet"), std::nullopt, true},
             Case{{phone}, QStringLiteral("tablet"), AppLayout::Phone, false},
         }) {
        const AppLayoutChoice choice = chooseAppLayout(c.arguments, c.environment);
        EXPECT_EQ(choice.layout, c.layout) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(choice.refused.has_value(), c.refused) << c.arguments.join(' ').toStdString();
    }
}

// Both start options, from the command line and from their environment variables, read their
// values by one rule: trimmed and case-blind, the command line first, an empty value for the
// default, anything else refused.
TEST(StartOptions, BothOptionsAndBothVariablesReadTheirValuesAlike)
{
    struct Case
    {
        QString written;
        bool taken;
    };
    // Both value tables run once per source, so a rule changed for the command line alone or the
    // environment alone fails in one of the two rounds.
    for (const bool fromEnvironment : {false, true}) {
        for (const Case &c : {Case{QStringLiteral("phone"), true}, Case{QStringLiteral("Phone"), true},
                              Case{QStringLiteral(" PHONE "), true}, Case{QStringLiteral("ph one"), false},
                              Case{QStringLiteral("phones"), false}}) {
            SCOPED_TRACE((fromEnvironment ? "ORVANE_LAYOUT=" : "--layout=") + c.written.toStdString());
            const AppLayoutChoice choice =
                fromEnvironment ? chooseAppLayout({}, c.written)
                                : chooseAppLayout({QStringLiteral("--layout=") + c.written}, std::nullopt);
            EXPECT_EQ(choice.refused.has_value(), !c.taken);
            // The layout is compared only for the command line, because an accepted environment
            // value leaves it empty and would look the same as a refused one. The refusal flag
            // above tells the two apart for both sources.
            if (!fromEnvironment)
                EXPECT_EQ(choice.layout, c.taken ? std::optional(AppLayout::Phone) : std::nullopt);
        }
        for (const Case &c : {Case{QStringLiteral("legacy"), true}, Case{QStringLiteral("Legacy"), true},
                              Case{QStringLiteral(" LEGACY "), true}, Case{QStringLiteral("leg acy"), false},
                              Case{QStringLiteral("legacy2"), false}}) {
            SCOPED_TRACE((fromEnvironment ? "ORVANE_SHELL=" : "--shell=") + c.written.toStdString());
            const DskShellChoice choice =
                fromEnvironment ? chooseDskShell({}, c.written, false)
                                : chooseDskShell({QStringLiteral("--shell=") + c.written}, std::nullopt, false);
            EXPECT_EQ(choice.refused.has_value(), !c.taken);
            // Unlike the layout, the shell's kind is filled from the environment too, and always
            // in its lower-case spelling, whatever case was written.
            EXPECT_EQ(choice.kind, c.taken ? std::optional(QStringLiteral("legacy")) : std::nullopt);
        }
        // An empty value asks for the default, from either place.
        const AppLayoutChoice layout = fromEnvironment ? chooseAppLayout({}, QStringLiteral(" "))
                                                       : chooseAppLayout({QStringLiteral("--layout=")}, std::nullopt);
        EXPECT_FALSE(layout.refused.has_value());
        // An empty argument answers Desktop, while an environment value does not fill the layout.
        // "Not Phone" is the one check that holds for both.
        EXPECT_NE(layout.layout, std::optional(AppLayout::Phone));
        const DskShellChoice shell = fromEnvironment ? chooseDskShell({}, QStringLiteral(" "), false)
                                                     : chooseDskShell({QStringLiteral("--shell=")}, std::nullopt, false);
        EXPECT_FALSE(shell.refused.has_value());
        EXPECT_EQ(shell.kind, std::nullopt);
    }
    // The command line's empty value still wins over the environment.
    EXPECT_EQ(chooseDskShell({QStringLiteral("--shell=")}, QStringLiteral("legacy"), false).kind, std::nullopt);
    // The layout names its default as Desktop, where the shell leaves its default as nullopt.
    EXPECT_EQ(chooseAppLayout({QStringLiteral("--layout=")}, QStringLiteral("phone")).layout, AppLayout::Desktop);
}

// The layout turns the desktop host off; the harness flag keeps its own effects and is not
// needed for the phone layout.
TEST(AppLayoutSwitch, EnvironmentIsReadAtEveryCallAndTurnsTheDesktopHostOff)
{
    // Takes the harness flag out for the whole test, so the results below come from the layout
    // alone.
    test::ScopedEnv harness("ORVANE_TEST_HARNESS", std::nullopt);
    {
        // The spaces and the capital show that this path trims and ignores case just as
        // chooseAppLayout does.
        test::ScopedEnv layout("ORVANE_LAYOUT", QByteArray(" Phone "));
        EXPECT_TRUE(phoneLayout());
        EXPECT_FALSE(dskDesktopHost());
        EXPECT_FALSE(dskUseV2Shell());
        // Passing what p2pSdkSendInTest returns must give the same answer as passing false, so
        // choosing the phone layout must not count as running under test.
        EXPECT_EQ(directSdkSendEnabled(p2pSdkSendInTest()), directSdkSendEnabled(false))
            << "the phone layout keeps direct send as the build sets it";
    }
    // The scoped variable is gone here, and the answer changes with it, so phoneLayout may not
    // cache its first result. The test needs an outer environment that does not itself ask for the
    // phone layout.
    EXPECT_FALSE(phoneLayout());
    EXPECT_TRUE(dskDesktopHost());
    {
        test::ScopedEnv layout("ORVANE_LAYOUT", QByteArray("tablet"));
        EXPECT_FALSE(phoneLayout()) << "a refused value never reaches a running program";
    }
    // Pins the layout for the whole process, ahead of the environment variable, until it is
    // cleared.
    fixCommandLineLayout(AppLayout::Phone);
    {
        test::ScopedEnv layout("ORVANE_LAYOUT", QByteArray("desktop"));
        EXPECT_TRUE(phoneLayout()) << "the command line wins";
    }
    // Clears the pin. Left in place, it would make later tests in the same process see the phone
    // layout whatever their environment says.
    fixCommandLineLayout(std::nullopt);
}

// The second number sums unread messages over unmuted rows: 3 + 150 = 153. The muted 2 stays out
// of it, the 150 is not capped as a badge would be, and rows with 0 or -1 change neither number.
// An empty list gives two zeros.
TEST(InboxRules, UnreadSplitCountsOnlyRowsWithUnread)
{
    const auto row = [](qint64 id, int unread, bool muted) {
        ConversationSummary summary;
        summary.id = id;
        summary.unread = unread;
        summary.muted = muted;
        return shareConversationRow(summary);
    };
    EXPECT_EQ(inboxUnreadSplit({}), std::make_pair(0, 0));
    EXPECT_EQ(inboxUnreadSplit({row(1, 3, false), row(2, 2, true), row(3, 0, false), row(4, -1, true),
                                row(5, 150, false)}),
              std::make_pair(2, 153));
}

// Times are in microseconds: from 1'000'000 to 5'000'000 is four seconds. The limit is inclusive,
// so one microsecond earlier is not yet due, and with no signal so far a poll is due at once.
TEST(InboxRules, PollIsDueFourSecondsAfterTheLastSignal)
{
    EXPECT_TRUE(inboxPollDue(std::nullopt, 0));
    EXPECT_FALSE(inboxPollDue(1'000'000, 4'999'999));
    EXPECT_TRUE(inboxPollDue(1'000'000, 5'000'000));
}

// Either flag is enough for the text that puts the cloud second. Only when both are false may the
// sheet promise that the cloud copy goes at the same time.
TEST(InboxRules, DeleteConfirmationSaysWhenTheCloudFollowsLater)
{
    const QString now = QStringLiteral("将同时从云端移除，其他设备也会消失");
    const QString later = QStringLiteral("将先从本机移除，联网后同步从云端删除");
    EXPECT_EQ(deleteChatConfirmNotice(false, false), now);
    EXPECT_EQ(deleteChatConfirmNotice(true, false), later);
    EXPECT_EQ(deleteChatConfirmNotice(false, true), later);
    EXPECT_EQ(deleteChatConfirmNotice(true, true), later);
}

TEST(ConversationTile, UnreadMarkAndBadgeText)
{
    struct Case
    {
        int unread;
        bool muted;
        UnreadMark mark;
        QString text;
    };
    // Muting turns a badge into a dot, and a count of zero or less has no mark. The text is capped
    // from 100 up, so 99 is still written out. The text function does not look at the mark and
    // still answers "0" or "-2", so a caller has to ask for the mark first.
    for (const Case &c : {Case{0, false, UnreadMark::None, QStringLiteral("0")},
                          Case{3, true, UnreadMark::Dot, QStringLiteral("3")},
                          Case{99, false, UnreadMark::Badge, QStringLiteral("99")},
                          Case{100, false, UnreadMark::Badge, QStringLiteral("99+")},
                          Case{-2, false, UnreadMark::None, QStringLiteral("-2")}}) {
        EXPECT_EQ(unreadMarkOf(c.unread, c.muted), c.mark) << c.unread;
        EXPECT_EQ(unreadBadgeText(c.unread), c.text) << c.unread;
    }
}

TEST(ConversationTile, GeometryAnchorsTheMarkAndStartsTheDividerUnderTheText)
{
    const QRectF row(0, 0, 420, 56);
    const ConversationTileGeometry dot = conversationTileGeometry(row, UnreadMark::Dot, 0, 30);
    EXPECT_EQ(dot.avatarBox.size(), QSizeF(44, 44));
    EXPECT_EQ(dot.avatar.size(), QSizeF(40, 40));
    // The 40 wide avatar sits at the bottom left of its 44 wide box, which leaves 4 free above and
    // to the right. The 8 wide dot fills the box's top right corner and so overlaps the avatar's
    // corner by 4 by 4.
    EXPECT_EQ(dot.avatar.bottomLeft(), dot.avatarBox.bottomLeft());
    EXPECT_EQ(dot.mark.size(), QSizeF(8, 8));
    EXPECT_EQ(dot.mark.topRight(), dot.avatarBox.topRight());
    // The divider starts at 68 and runs to the row's right edge, 420 - 68 = 352, on the last unit
    // of the height, 56 - 1 = 55.
    EXPECT_EQ(dot.divider, QRectF(68, 55, 352, 1));
    EXPECT_LE(dot.text.right(), dot.time.left());
    // The two badges differ only in the third argument. At 4 the pill stays at its minimum of 18,
    // at 20 it has to grow.
    const ConversationTileGeometry narrow = conversationTileGeometry(row, UnreadMark::Badge, 4, 30);
    const ConversationTileGeometry wide = conversationTileGeometry(row, UnreadMark::Badge, 20, 30);
    EXPECT_EQ(narrow.mark.height(), 18);
    EXPECT_EQ(narrow.mark.width(), 18) << "a pill is at least as wide as it is high";
    EXPECT_GT(wide.mark.width(), 18);
}

TEST(ConversationTile, SpokenLabelsAndLockTexts)
{
    ConversationSummary person;
    person.peer.accid = QStringLiteral("u1");
    person.peer.nickname = QStringLiteral("<b>x</b>");
    // With no conversation type set the row is spoken as a single chat, and markup in a nickname
    // is passed on as plain characters.
    EXPECT_EQ(conversationTileSpoken(person), QStringLiteral("单聊 <b>x</b>"));
    ConversationSummary team;
    team.peer.convType = QStringLiteral("team");
    team.peer.teamId = QStringLiteral("t1");
    team.peer.name = QStringLiteral("演示群");
    team.peer.memberCount = 3;
    team.peer.banStatus = 1;
    EXPECT_EQ(teamLockText(team), QStringLiteral("已封禁"));
    // The spoken label joins kind, name, member count and lock text with spaces, so a change to
    // teamLockText also changes what is spoken.
    EXPECT_EQ(conversationTileSpoken(team), QStringLiteral("群聊 演示群 3人 已封禁"));
    EXPECT_EQ(conversationTileTime(std::nullopt), QString());
}

TEST(ConversationActions, EntriesFollowTheRowsPinAndMute)
{
    ConversationSummary row;
    QStringList texts;
    for (const ConversationActionEntry &entry : conversationActionEntries(row))
        texts << entry.text;
    // The order is part of the rule: the checks further down pick entries by position, with pin at
    // 0, mute at 1 and delete at 3.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("置顶"), QStringLiteral("免打扰"), QStringLiteral("隐藏会话"),
                                  QStringLiteral("删除该聊天"), QStringLiteral("取消")}));
    row.stickTop = true;
    row.muted = true;
    const QList<ConversationActionEntry> entries = conversationActionEntries(row);
    EXPECT_EQ(entries.at(0).text, QStringLiteral("取消置顶"));
    EXPECT_EQ(entries.at(1).text, QStringLiteral("取消免打扰"));
    EXPECT_TRUE(entries.at(3).danger);
    EXPECT_EQ(entries.at(3).key, QStringLiteral("conversationAction-delete"));
}

// Each entry's mark follows the row: a struck pin to unpin, a bell to unmute; cancel has none.
TEST(ConversationActions, MarksFollowTheRowsPinAndMute)
{
    struct Case
    {
        bool stickTop;
        bool muted;
        // In the order of the sheet's entries, where 0 stands for an entry without a mark.
        QList<char16_t> glyphs;
    };
    using namespace ConversationGlyph;
    for (const Case &c : {Case{false, false, {kPin, kBellOff, kHide, kTrash, 0}},
                          Case{true, true, {kUnpin, kBell, kHide, kTrash, 0}}}) {
        ConversationSummary row;
        row.stickTop = c.stickTop;
        row.muted = c.muted;
        QList<char16_t> glyphs;
        for (const ConversationActionEntry &entry : conversationActionEntries(row))
            glyphs << entry.glyph;
        EXPECT_EQ(glyphs, c.glyphs) << c.stickTop << c.muted;
    }
    const QRectF box(24, 15, 22, 22);
    // kChats is not used by the action sheet, so this loop is the only place here where its path
    // is checked.
    for (const char16_t glyph : {kPin, kUnpin, kTrash, kHide, kBell, kBellOff, ConversationGlyph::kChats}) {
        const QPainterPath path = conversationGlyphPath(glyph, box);
        EXPECT_FALSE(path.isEmpty()) << int(glyph);
        // The box is widened by 0.01 on each side, so rounding in the path's bounds does not fail
        // a mark that reaches the edge.
        EXPECT_TRUE(box.adjusted(-0.01, -0.01, 0.01, 0.01).contains(path.boundingRect())) << int(glyph);
    }
    // An unknown code gives an empty path, not a substitute drawing.
    EXPECT_TRUE(conversationGlyphPath(0xE999, box).isEmpty());
}

// The hidden faces close the ring: one step past me is hiddenSearch, the next is hiddenChats, and
// one step back from chats is hiddenChats again. A negative fling moves forward and a positive one
// back. The threshold is inclusive, so 300 counts and 299 does not.
TEST(HomeShellRules, RingWrapsAndSlowFlingsDoNothing)
{
    EXPECT_EQ(shellFaceNeighbour(ShellFace::chats, -1), ShellFace::hiddenChats);
    EXPECT_EQ(shellFaceNeighbour(ShellFace::me, 1), ShellFace::hiddenSearch);
    EXPECT_EQ(shellFaceNeighbour(ShellFace::hiddenSearch, 1), ShellFace::hiddenChats);
    EXPECT_EQ(shellFaceNeighbour(ShellFace::hiddenChats, -1), ShellFace::hiddenSearch);
    EXPECT_EQ(shellSwipeDirection(-300), 1);
    EXPECT_EQ(shellSwipeDirection(300), -1);
    EXPECT_EQ(shellSwipeDirection(299), 0);
    EXPECT_EQ(shellSwipeDirection(-299), 0);
    EXPECT_EQ(shellChatsTabLabel(ShellFace::hiddenChats), QStringLiteral("会话（隐藏）"));
    EXPECT_EQ(shellChatsTabLabel(ShellFace::chats), QStringLiteral("聊天"));
}

} // namespace
} // namespace orvane
