/*
 * Checks how people are sorted into the sections of a contact list and which letters the index bar
 * offers. A person's server sort letter, or failing that the name, is reduced to A to Z or "#";
 * grouping then collects people by that letter and orders each section by sort key and then name.
 * Starred people go to a section of their own in front, and "#" closes the list. The helpers build
 * records and flatten the resulting sections into one string, so that a whole grouping can be
 * compared at once.
 */
#include "contacts/contact_index.h"

#include "core/base/brand.h"
#include "core/records/friend_records.h"

#include <gtest/gtest.h>
#include <map>

namespace orvane {
namespace {

FriendInfo indexFriend(const QString &accid, std::optional<QString> sortLetter, const QString &sortKey,
                       const QString &remark, bool starred = false)
{
    FriendInfo person;
    person.accid = accid;
    person.sortLetter = std::move(sortLetter);
    person.sortKey = sortKey;
    person.remark = remark;
    person.starred = starred;
    return person;
}

QList<ContactSection<FriendInfo>> groupFriends(const QList<FriendInfo> &friends)
{
    // The accessors are passed in a fixed order: starred, sort letter, sort key, name. The last
    // two both return strings, so swapping them would compile and only change the order inside a
    // section.
    return groupContacts(
        friends, [](const FriendInfo &f) { return f.starred; }, [](const FriendInfo &f) { return f.sortLetter; },
        [](const FriendInfo &f) { return f.sortKey; }, [](const FriendInfo &f) { return f.displayName(); });
}

// "letter: accid accid | letter: …", the shape of a grouping at a glance.
QString indexShape(const QList<ContactSection<FriendInfo>> &sections)
{
    QStringList parts;
    for (const auto &section : sections) {
        QStringList ids;
        for (const FriendInfo &person : section.items)
            ids.append(person.accid);
        parts.append(section.letter + QStringLiteral(": ") + ids.join(QLatin1Char(' ')));
    }
    return parts.join(QStringLiteral(" | "));
}

TEST(ContactIndexTest, LetterOfANameAndOfAServerSortLetter)
{
    struct Case
    {
        std::optional<QString> sortLetter;
        QString name;
        QString letter;
    };
    // A server letter that is not blank wins over the name even when it is unusable: "é" with Anna
    // gives "#", not "A". A missing or blank one falls back to the name, whose first letter is
    // trimmed and uppercased, so "  li" gives L. Chinese names get a letter only where one is
    // known for their opening characters: 欧阳 gives O, 晓明 gives "#".
    const QList<Case> cases = {
        {QStringLiteral("b"), QStringLiteral("张三"), QStringLiteral("B")},
        {QStringLiteral(" c "), QString(), QStringLiteral("C")},
        {QStringLiteral("#"), QStringLiteral("Anna"), QStringLiteral("#")},
        {QStringLiteral("é"), QStringLiteral("Anna"), QStringLiteral("#")},
        {QStringLiteral("张"), QStringLiteral("Anna"), QStringLiteral("#")},
        {std::nullopt, QStringLiteral("  li"), QStringLiteral("L")},
        {QStringLiteral("  "), QStringLiteral("3D"), QStringLiteral("#")},
        {QString(), QStringLiteral("张三"), QStringLiteral("Z")},
        {QString(), QStringLiteral("欧阳"), QStringLiteral("O")},
        {QString(), QStringLiteral("乐天"), QStringLiteral("L")},
        {QString(), QStringLiteral("晓明"), QStringLiteral("#")},
        {QString(), QString(), QStringLiteral("#")},
        {QString(), QStringLiteral("😀笑"), QStringLiteral("#")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(normalizeSortLetter(c.sortLetter, c.name), c.letter) << c.name.toStdString();
}

TEST(ContactIndexTest, GroupsAnyRecordStarredFirstAndHashLast)
{
    struct Case
    {
        const char *what;
        QList<FriendInfo> friends;
        QString shape;
    };
    // Input order is deliberately not the expected order in several rows. With empty sort keys,
    // names are compared by code unit: "3D" comes before "Émile" because U+0033 is below U+00C9,
    // and "Lu" before "lu" because U+004C is below U+006C. A star moves a person out of the letter
    // section, so s1 does not appear again under B.
    const QList<Case> cases = {
        {"nobody", {}, QString()},
        {"starred only",
         {indexFriend("s1", QStringLiteral("B"), "b", "Bob", true), indexFriend("s0", std::nullopt, "a", "Ann", true)},
         QStringLiteral("★: s0 s1")},
        {"a starred person is listed once",
         {indexFriend("s1", QStringLiteral("B"), "b", "Bob", true), indexFriend("b1", QStringLiteral("B"), "c", "Cid")},
         QStringLiteral("★: s1 | B: b1")},
        {"letters in order, # last",
         {indexFriend("h1", QStringLiteral("#"), "", "3D"), indexFriend("z1", std::nullopt, "", "张三"),
          indexFriend("a1", QStringLiteral("a"), "", "Amy"), indexFriend("e1", QStringLiteral("é"), "", "Émile")},
         QStringLiteral("A: a1 | Z: z1 | #: h1 e1")},
        {"sort key before name",
         {indexFriend("k2", QStringLiteral("K"), "kb", "Aaron"), indexFriend("k1", QStringLiteral("K"), "ka", "Zed")},
         QStringLiteral("K: k1 k2")},
        {"same key: by name",
         {indexFriend("k2", QStringLiteral("K"), "k", "Kim"), indexFriend("k1", QStringLiteral("K"), "k", "Kai")},
         QStringLiteral("K: k1 k2")},
        {"empty keys: by name code units",
         {indexFriend("l2", std::nullopt, "", "lu"), indexFriend("l1", std::nullopt, "", "Lu")},
         QStringLiteral("L: l1 l2")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(indexShape(groupFriends(c.friends)), c.shape) << c.what;

    // Neither person has a server letter or sort key, so Bea's B comes from her name. Bob would be
    // a B too, but his star takes him to the first section.
    const auto sections = groupFriends({indexFriend("s1", std::nullopt, "", "Bob", true),
                                        indexFriend("b1", std::nullopt, "", "Bea")});
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections.at(0).heading, Brand::current().displayName + QStringLiteral("朋友"));
    EXPECT_EQ(sections.at(0).title(), contactStarHeading());
    // A letter section carries no heading, and title() then falls back to the letter itself.
    EXPECT_FALSE(sections.at(1).heading.has_value());
    EXPECT_EQ(sections.at(1).title(), QStringLiteral("B"));
}

TEST(ContactIndexTest, IndexBarLetters)
{
    const QStringList plain = contactIndexBarLetters(false);
    // 26 letters and the closing "#"; with starred people the star goes in front and makes 28,
    // leaving the rest unchanged.
    EXPECT_EQ(plain.size(), 27);
    EXPECT_EQ(plain.first(), QStringLiteral("A"));
    EXPECT_EQ(plain.last(), QStringLiteral("#"));
    const QStringList starred = contactIndexBarLetters(true);
    EXPECT_EQ(starred.size(), 28);
    EXPECT_EQ(starred.first(), QStringLiteral("★"));
    EXPECT_EQ(starred.mid(1), plain);
}

} // namespace
} // namespace orvane
