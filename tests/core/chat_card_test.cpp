/*
 * Checks chat cards in both directions: untrusted JSON is read into an optional ChatCard, and a
 * card is turned into a preview text and back into JSON. Reading trims, cuts and drops fields, but
 * gives no card at all when the type or its matching id is unusable. Wire forms are compared as
 * dumped text, so key order counts as well as content.
 */
#include "core/records/chat_card.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

std::optional<ChatCard> chatCardOf(const Json &value)
{
    return ChatCard::fromJson(value);
}

TEST(ChatCard, CutsAndDrops)
{
    const QString longId(70, QLatin1Char('a'));
    // The type decides which id survives: a contact keeps accid, cut from 70 to 64 units, and
    // loses team_id. The numeric avatar becomes absent and does not spoil the card.
    const auto contact = chatCardOf(Json{{"type", "contact"}, {"accid", utf8(longId)}, {"team_id", "t1"},
                                     {"name", "  Ann  "}, {"avatar", 7}});
    ASSERT_TRUE(contact.has_value());
    EXPECT_EQ(contact->accid, longId.left(64));
    EXPECT_FALSE(contact->teamId.has_value());
    EXPECT_EQ(contact->name, QStringLiteral("Ann"));
    EXPECT_FALSE(contact->avatar.has_value());
    EXPECT_EQ(contact->preview(), QStringLiteral("[联系人] Ann"));

    const auto team = chatCardOf(Json{{"type", "team"}, {"team_id", " t9 "}, {"accid", "a1"},
                                  {"name", utf8(QString(130, QLatin1Char('n')))},
                                  {"avatar", utf8(QString(600, QLatin1Char('u')))}});
    ASSERT_TRUE(team.has_value());
    EXPECT_TRUE(team->isTeam());
    EXPECT_EQ(team->teamId, QStringLiteral("t9"));
    EXPECT_FALSE(team->accid.has_value());
    EXPECT_EQ(team->name->size(), 128);
    EXPECT_EQ(team->avatar->size(), 512);
}

TEST(ChatCard, MalformedCardsAreNone)
{
    // The type must match exactly, so "Team" and " team" fail although ids are trimmed. A contact
    // that carries only a team_id lacks the id it needs.
    const Json bad[] = {
        Json{{"type", "team"}, {"team_id", ""}},     Json{{"type", "team"}, {"team_id", 42}},
        Json{{"type", "contact"}, {"team_id", "t"}}, Json{{"type", "Team"}, {"team_id", "t"}},
        Json{{"type", " team"}, {"team_id", "t"}},   Json{{"accid", "a"}},
        Json::array({"team"}),                       Json("team"),
    };
    for (const Json &value : bad)
        EXPECT_FALSE(chatCardOf(value).has_value()) << value.dump();
}

TEST(ChatCard, CutsNeverSplitACharacter)
{
    // 63 letters then an emoji (two code units): a 64-unit cut would split the pair.
    const QString name = QString(63, QLatin1Char('x')) + QStringLiteral("😀");
    // The id is 65 units long, and the cut backs off to 63 so that no lone surrogate is left.
    const auto card = chatCardOf(Json{{"type", "contact"}, {"accid", utf8(name)}});
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(*card->accid, QString(63, QLatin1Char('x')));
}

TEST(ChatCard, PreviewsAndWireForm)
{
    // Built directly, without fromJson, so the padded id and blank name are still in the fields;
    // preview and toJson have to trim and omit them on their own.
    ChatCard card{QStringLiteral("team"), QStringLiteral(" t1 "), std::nullopt, QStringLiteral(" "), std::nullopt};
    EXPECT_EQ(card.preview(), QStringLiteral("[群卡片]"));
    EXPECT_EQ(card.toJson().dump(), R"({"type":"team","team_id":"t1"})");
    card.name = QStringLiteral(" Crew ");
    EXPECT_EQ(card.preview(), QStringLiteral("[群卡片] Crew"));
    EXPECT_EQ(ChatCard{QStringLiteral("other")}.preview(), QStringLiteral("[卡片消息]"));

    ChatCard contact{QStringLiteral("contact"), std::nullopt, QStringLiteral("a1"), QStringLiteral("Ann"),
                     QStringLiteral("https://x/a.png")};
    EXPECT_EQ(contact.toJson().dump(),
              R"({"type":"contact","accid":"a1","name":"Ann","avatar":"https://x/a.png"})");
    EXPECT_EQ(ChatCard::fromJson(contact.toJson()), contact);
}

} // namespace
} // namespace orvane
