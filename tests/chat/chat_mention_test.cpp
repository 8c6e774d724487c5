/*
 * These tests pin down the text side of team mentions: how they are encoded into a message's
 * extension JSON, found while typing, collected at send time and shown to each reader. The fixture
 * holds a four-member team and an empty name book, which the picker, the send-time search and the
 * renderer consult for labels. Typed text and a caret go into the picker, which keeps the current
 * query and candidates between calls, so the order of calls within a test matters. The last test
 * feeds the same labels to the popup widget and follows a click back to the member it stands for.
 */
#include "ui/theme/app_colors.h"
#include "chat/chat_mention.h"
#include "chat/widgets/chat_at_list.h"
#include "contacts/person_name_book.h"

#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// A nullopt name means the member has none of that kind, so a test can tell a missing nickname
// from a blank one.
TeamMemberInfo mentionMember(const char *accid, std::optional<QString> nickname,
                             std::optional<QString> teamNick = std::nullopt)
{
    TeamMemberInfo m;
    m.accid = QString::fromLatin1(accid);
    m.nickname = std::move(nickname);
    m.teamNick = std::move(teamNick);
    return m;
}

QStringList accidsOf(const QList<TeamMemberInfo> &members)
{
    QStringList out;
    for (const TeamMemberInfo &m : members)
        out.append(m.accid);
    return out;
}

class ChatMentionTest : public ::testing::Test
{
protected:
    PersonNameBook book;
    // The tests pass ov1 as the signed-in account. Alice and Albert both start with "Al", so a
    // query of "al" has to keep two members and drop Bob.
    QList<TeamMemberInfo> team = {mentionMember("ov1", QStringLiteral("Me")),
                                  mentionMember("ov2", QStringLiteral("Alice")),
                                  mentionMember("ov3", QStringLiteral("Albert"), QStringLiteral("Al")),
                                  mentionMember("ov4", QStringLiteral("Bob"))};
};

TEST(ChatMentionExtension, EncodesQuoteAndMentionsOnlyWhenPresent)
{
    // With neither mentions nor a quote the result is nullopt, not an empty JSON object, so a
    // plain message carries no extension.
    EXPECT_EQ(encodeChatExtension({}, std::nullopt), std::nullopt);
    const ChatQuote quote{QStringLiteral("s1"), std::nullopt, QStringLiteral("ov2"), QStringLiteral("A"),
                          QStringLiteral("text"), QStringLiteral("hi")};
    EXPECT_EQ(encodeChatExtension({}, quote),
              QStringLiteral(R"({"quote":{"serverId":"s1","clientId":"","from":"ov2","name":"A","kind":"text","text":"hi"}})"));
    // The first mention is blank-padded on purpose. Its account is trimmed to "ov2", its blank
    // scope becomes "team", and its blank anchor is left out of the JSON instead of being written
    // as an empty string.
    const QList<ChatMention> mentions = {ChatMention{QStringLiteral(" ov2 "), QStringLiteral(" "), QStringLiteral(" ")},
                                         ChatMention{QStringLiteral("ov3"), QStringLiteral("team"), QStringLiteral("Al")}};
    const auto both = encodeChatExtension(mentions, quote);
    EXPECT_EQ(both, QStringLiteral(R"({"quote":{"serverId":"s1","clientId":"","from":"ov2","name":"A","kind":"text",)"
                                   R"("text":"hi"},"mentions":[{"accid":"ov2","scope":"team"},)"
                                   R"({"accid":"ov3","scope":"team","anchor":"Al"}]})"));
    // What this client writes, it reads back.
    EXPECT_EQ(decodeQuoteExtension(both), quote);
    // The round trip gives back the normalised form: an omitted anchor reads as nullopt, so the
    // first mention differs from the padded one that went in.
    EXPECT_EQ(decodeChatMentions(both),
              (QList<ChatMention>{ChatMention{QStringLiteral("ov2"), QStringLiteral("team"), std::nullopt},
                                  mentions[1]}));
}

TEST(ChatMentionQuery, FragmentBeforeTheCaret)
{
    const struct
    {
        // An empty fragment and nullopt differ: the first means an "@" stands right before the
        // caret and everyone may be offered, the second means there is no query. A blank or line
        // break after the "@" ends the query, and a caret outside the text (4 in a text of 3, or
        // -1) gives nullopt.
        const char *text;
        int caret;
        std::optional<QString> fragment;
    } cases[] = {
        {"hi @", 4, QString()},
        {"hi @al", 6, QStringLiteral("al")},
        {"hi @al", 5, QStringLiteral("a")},
        {"@bo @al x", 7, QStringLiteral("al")},
        {"hi @al x", 8, std::nullopt},
        {"@a\nb", 4, std::nullopt},
        {"hi", 2, std::nullopt},
        {"@al", 4, std::nullopt},
        {"@al", -1, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(atQueryFragment(QString::fromUtf8(c.text), c.caret), c.fragment);
    }
}

TEST_F(ChatMentionTest, PickerOffersOthersAndInsertsTheLabel)
{
    ChatMentionPicker picker(book);
    // The own account is given in capitals while the list holds "ov1", so leaving oneself out must
    // ignore case.
    picker.setMembers(team, QStringLiteral("OV1"));
    EXPECT_TRUE(picker.onInputChanged(QStringLiteral("hey @"), 5));
    EXPECT_TRUE(picker.showList());
    EXPECT_EQ(accidsOf(picker.candidates()), (QStringList{"ov2", "ov3", "ov4"}));

    picker.onInputChanged(QStringLiteral("hey @AL"), 7);
    EXPECT_EQ(accidsOf(picker.candidates()), (QStringList{"ov2", "ov3"}));
    picker.onInputChanged(QStringLiteral("hey @al"), 7);
    // Only the part from the "@" to the caret is replaced. The "@" is at 4, so "@Alice " fills 4
    // to 10, the caret lands on 11 and the "!" behind it is kept.
    const auto edit = picker.pick(picker.candidates().first(), QStringLiteral("hey @al!"), 7);
    ASSERT_TRUE(edit);
    EXPECT_EQ(*edit, (ChatMentionEdit{QStringLiteral("hey @Alice !"), 11}));
    // The inserted blank ends the query, so the popup empties.
    EXPECT_TRUE(picker.onInputChanged(edit->text, edit->caret));
    EXPECT_FALSE(picker.showList());
    // Without an "@" before the caret there is nothing to replace, so the pick gives no edit.
    EXPECT_EQ(picker.pick(team[1], QStringLiteral("no at"), 5), std::nullopt);
}

TEST_F(ChatMentionTest, DismissHoldsUntilTheQueryChanges)
{
    ChatMentionPicker picker(book);
    picker.setMembers(team, QStringLiteral("ov1"));
    picker.onInputChanged(QStringLiteral("@a"), 2);
    EXPECT_TRUE(picker.dismiss());
    EXPECT_FALSE(picker.showList());
    // The same fragment, "a", stays dismissed even though the input is reported again; the new
    // fragment "al" opens the list.
    picker.onInputChanged(QStringLiteral("@a"), 2);
    EXPECT_FALSE(picker.showList());
    picker.onInputChanged(QStringLiteral("@al"), 3);
    EXPECT_TRUE(picker.showList());

    // A composition counts only up to where it starts; its end reopens a dismissed query.
    picker.dismiss();
    // The last two arguments bound the composition, 3 to 4. Cut at 3, the query is still "al", the
    // one just dismissed, so the list stays closed while "b" is being composed.
    picker.onInputChanged(QStringLiteral("@alb"), 4, 3, 4);
    EXPECT_FALSE(picker.showList());
    picker.onInputChanged(QStringLiteral("@al"), 3);
    EXPECT_TRUE(picker.showList());
    picker.onInputChanged(QStringLiteral("x 你"), 3, 2, 3);
    EXPECT_TRUE(picker.candidates().isEmpty());

    // A one-to-one chat has no members to offer.
    ChatMentionPicker single(book);
    single.onInputChanged(QStringLiteral("@"), 1);
    EXPECT_FALSE(single.showList());
}

TEST_F(ChatMentionTest, SendTimeMentionsBySubstring)
{
    // All three "Li" labels occur in the text as substrings. The own label is skipped, the
    // repeated ov6 yields one mention, and the longer "Li Na" comes before "Li" although ov5
    // stands first in the member list.
    const QList<TeamMemberInfo> members = {mentionMember("ov1", QStringLiteral("Li Na Me")),
                                           mentionMember("ov5", QStringLiteral("Li")),
                                           mentionMember("ov6", QStringLiteral("Li Na")),
                                           mentionMember("ov6", QStringLiteral("Li Na")),
                                           mentionMember("ov7", QStringLiteral("Zed"))};
    const auto got = mentionItemsForText(members, QStringLiteral("ov1"), QStringLiteral("hi @Li Na Me"), book);
    EXPECT_EQ(got, (QList<ChatMention>{ChatMention{QStringLiteral("ov6"), QStringLiteral("team"), QStringLiteral("Li Na")},
                                       ChatMention{QStringLiteral("ov5"), QStringLiteral("team"), QStringLiteral("Li")}}));

    // A remark changes the label but not the anchor the team knows.
    book.rememberRemark(QStringLiteral("ov7"), QStringLiteral("老七"));
    // When the text holds both names, the anchor is the nickname. The remark serves as the anchor
    // only when it alone was typed, as in the next check.
    EXPECT_EQ(mentionItemsForText(members, QStringLiteral("ov1"), QStringLiteral("@老七 @Zed"), book).first().anchor,
              QStringLiteral("Zed"));
    EXPECT_EQ(mentionItemsForText(members, QStringLiteral("ov1"), QStringLiteral("@老七"), book).first().anchor,
              QStringLiteral("老七"));

    QList<TeamMemberInfo> crowd;
    QString text;
    for (int i = 0; i < 150; ++i) {
        // The trailing "x" keeps "@N1x" from also matching inside "@N10x", so each of the 150
        // members is mentioned once and the limit alone decides the size.
        crowd.append(mentionMember(QStringLiteral("m%1").arg(i).toLatin1().constData(), QStringLiteral("N%1x").arg(i)));
        text += QStringLiteral("@N%1x ").arg(i);
    }
    EXPECT_EQ(mentionItemsForText(crowd, QStringLiteral("ov1"), text, book).size(), kChatMentionLimit);
}

TEST_F(ChatMentionTest, ReadersSeeTheirOwnNames)
{
    const QList<TeamMemberInfo> members = {mentionMember("ov9", QStringLiteral("Bobby"))};
    const ChatMention bob{QStringLiteral("ov9"), QStringLiteral("team"), QStringLiteral("Bob")};
    // Resolves the name this reader uses for the mentioned account. The sent text keeps "@Bob";
    // the nickname, and later the remark, replaces it only when rendering.
    const auto seen = [&](const ChatMention &m) { return mentionSeenFor(m, members, book); };
    EXPECT_EQ(renderChatMentions(QStringLiteral("hi @Bob!"), {bob}, seen), QStringLiteral("hi @Bobby!"));
    book.rememberRemark(QStringLiteral("ov9"), QStringLiteral("Robert"));
    EXPECT_EQ(renderChatMentions(QStringLiteral("hi @Bob!"), {bob}, seen), QStringLiteral("hi @Robert!"));
    // Without any name the anchor stays.
    const ChatMention stranger{QStringLiteral("ov8"), QStringLiteral("team"), QStringLiteral("Cy")};
    EXPECT_EQ(renderChatMentions(QStringLiteral("@Cy"), {stranger}, seen), QStringLiteral("@Cy"));

    // Each pair is a start and an exclusive end, counted with the "@". "@Robert" covers 0 to 7 and
    // wins over the shorter "Rob" listed before it, "@Rob" covers 12 to 16, and the padded label
    // is trimmed before matching.
    EXPECT_EQ(chatMentionRanges(QStringLiteral("@Robert and @Rob @x"), {QStringLiteral("Rob"), QStringLiteral(" Robert ")}),
              (QList<QPair<int, int>>{{0, 7}, {12, 16}}));
    EXPECT_TRUE(chatMentionRanges(QStringLiteral("no mention"), {QStringLiteral("Rob")}).isEmpty());
}

// Set ORVANE_SNAPSHOT_DIR to look at the mention popup.
TEST_F(ChatMentionTest, PopupListsTheFirstEightAndPicks)
{
    ChatAtList list(AppColors::paletteOf());
    QList<QPair<TeamMemberInfo, QString>> rows;
    for (int i = 0; i < 12; ++i) {
        // Even rows carry an "&", which Qt button text otherwise takes as a shortcut marker; the
        // snapshot shows how the popup draws it.
        const TeamMemberInfo m = mentionMember(QStringLiteral("a%1").arg(i).toLatin1().constData(),
                                               i % 2 ? QStringLiteral("成员 %1").arg(i) : QStringLiteral("Tom & Jerry"));
        rows.append({m, mentionLabel(m, book)});
    }
    list.setCandidates(rows);
    list.resize(220, list.height());
    list.show();
    EXPECT_EQ(list.rowCount(), kChatAtListRows);
    EXPECT_LE(list.height(), ChatAtList::kMaxHeight);
    if (const QString folder = qEnvironmentVariable("ORVANE_SNAPSHOT_DIR"); !folder.isEmpty())
        list.grab().save(QDir(folder).filePath(QStringLiteral("chat_at_list.png")));

    QSignalSpy picks(&list, &ChatAtList::picked);
    // Rows are found by an object name built from the account. Row a3 lies within the cap, while
    // a9 is the tenth and gets no button at all.
    auto *row = list.findChild<QPushButton *>(QStringLiteral("chatAtMember-a3"));
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_EQ(picks.count(), 1);
    EXPECT_EQ(picks.at(0).at(0).value<TeamMemberInfo>().accid, QStringLiteral("a3"));
    EXPECT_FALSE(list.findChild<QPushButton *>(QStringLiteral("chatAtMember-a9")));
}

} // namespace
} // namespace orvane
