/*
 * Tests the favourites routes through the client: creating, listing in pages, updating, deleting,
 * and the limits on input. One account is signed in before each test and owns what addText
 * creates; a second account appears only where ownership is tested. Refusals are compared by
 * status, and bodies that break the rules are posted with raw().
 */
#include "core/transport/core_exception.h"
#include "dev_fixture.h"
#include "run_task.h"

namespace orvane::test {
namespace {

// Gives the status of the CoreException the task throws, or 0 when it finishes normally, so a
// refusal reads as a simple comparison.
template<typename T>
qint64 favFailureStatus(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const CoreException &failure) {
        return failure.status();
    }
    return 0;
}

class FavouriteRoutesTest : public DevServerTest
{
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        alice = signedInAccount(QStringLiteral("alice@example.test"));
    }

    // Creates a text favourite for alice. The client id identifies the creation: repeating it
    // gives back the same favourite, so tests that want several must vary it.
    FavoriteItem addText(const QString &clientId, const QString &content)
    {
        return runTask(client->favoriteCreate(alice.token, clientId, content, QStringLiteral("text"),
                                              QStringLiteral("web"), std::nullopt, std::nullopt, std::nullopt));
    }

    SessionInfo alice;
};

TEST_F(FavouriteRoutesTest, CreatedFavouritesListNewestFirstInPages)
{
    // These 22 texts and the link below make 23 favourites, so pages of 20 split them into 20 and
    // 3.
    for (int i = 0; i < 22; ++i)
        addText(QStringLiteral("t-%1").arg(i), QStringLiteral("内容 %1").arg(i));
    const FavoriteItem link = runTask(client->favoriteCreate(alice.token, QStringLiteral("l-1"), std::nullopt,
                                                             QStringLiteral("link"), QStringLiteral("chat"),
                                                             QStringLiteral("文档"),
                                                             QStringLiteral("https://example.test/doc"), 12));
    EXPECT_EQ(link.sizeBytes, 12);

    const FavoriteListPage first = runTask(client->favoritesList(alice.token, {}, 20, std::nullopt));
    ASSERT_EQ(first.items.size(), 20);
    // The link was created last, so it has to come first.
    EXPECT_EQ(first.items.front().id, link.id);
    // The cursor exists only while more follows: it leads from the first page to the second, and
    // the second has none.
    ASSERT_TRUE(first.nextCursor.has_value());
    const FavoriteListPage second = runTask(client->favoritesList(alice.token, {}, 20, first.nextCursor));
    EXPECT_EQ(second.items.size(), 3);
    EXPECT_FALSE(second.nextCursor.has_value());

    // With a type given, the 22 texts are left out and only the link remains.
    const FavoriteListPage links = runTask(client->favoritesList(alice.token, QStringLiteral("link"), 20, std::nullopt));
    ASSERT_EQ(links.items.size(), 1);
    EXPECT_EQ(links.items.front().url, QStringLiteral("https://example.test/doc"));
}

TEST_F(FavouriteRoutesTest, RetriedCreateKeepsOneFavourite)
{
    // The two calls are alike, so it does not matter which the compiler evaluates first.
    EXPECT_EQ(addText(QStringLiteral("same"), QStringLiteral("a")).id, addText(QStringLiteral("same"), QStringLiteral("a")).id);
    EXPECT_EQ(runTask(client->favoritesList(alice.token, {}, 20, std::nullopt)).items.size(), 1);
}

TEST_F(FavouriteRoutesTest, UpdateAndDeleteAreTheOwnersOnly)
{
    const FavoriteItem item = addText(QStringLiteral("x"), QStringLiteral("笔记"));
    // The tags come before the title in this call; both are plain strings, so swapping them would
    // still compile.
    const FavoriteItem titled = runTask(client->favoriteUpdate(alice.token, item.id, QStringLiteral("工作"),
                                                               QStringLiteral("标题")));
    EXPECT_EQ(titled.title, QStringLiteral("标题"));
    EXPECT_EQ(titled.tags, QStringLiteral("工作"));
    EXPECT_EQ(runTask(client->favoriteDetail(alice.token, item.id)).title, QStringLiteral("标题"));

    const SessionInfo bob = signedInAccount(QStringLiteral("bob@example.test"));
    // Bob's requests are well formed and his token is valid, so the 404s come from the favourite
    // not being his.
    EXPECT_EQ(favFailureStatus(client->favoriteDetail(bob.token, item.id)), 404);
    EXPECT_EQ(favFailureStatus(client->favoriteUpdate(bob.token, item.id, std::nullopt, QStringLiteral("x"))), 404);
    EXPECT_EQ(favFailureStatus(client->favoriteDelete(bob.token, item.id)), 404);

    // Alice's own delete still succeeds, which shows that bob's attempt removed nothing.
    // Afterwards she gets 404 too.
    runTask(client->favoriteDelete(alice.token, item.id));
    EXPECT_EQ(favFailureStatus(client->favoriteDetail(alice.token, item.id)), 404);
}

TEST_F(FavouriteRoutesTest, MalformedInputIsRefused)
{
    // Each body has one thing wrong: an unknown type, empty content, a link that is not http, a
    // size given as a string, a missing client id, and an unknown source.
    const QByteArray bodies[] = {
        R"({"fav_type":"video","client_fav_id":"a","content":"x","source":"web"})",
        R"({"fav_type":"text","client_fav_id":"a","content":"","source":"web"})",
        R"({"fav_type":"link","client_fav_id":"a","url":"ftp://x","source":"web"})",
        R"({"fav_type":"text","client_fav_id":"a","content":"x","source":"web","size_bytes":"1"})",
        R"({"fav_type":"text","content":"x","source":"web"})",
        R"({"fav_type":"text","client_fav_id":"a","content":"x","source":"elsewhere"})",
    };
    for (const QByteArray &body : bodies)
        EXPECT_EQ(raw("POST", QStringLiteral("/api/v1/favorites"), body, "application/json", alice.token).status, 400)
            << body.constData();
    // The type is checked in the list's query as well: an unknown one is refused and does not give
    // an empty list.
    EXPECT_EQ(raw("GET", QStringLiteral("/api/v1/favorites?fav_type=nope"), {}, "application/json", alice.token).status,
              400);
}

// The pages let a title and the tags run to 255 characters; the server takes exactly that much.
TEST_F(FavouriteRoutesTest, TitlesAndTagsRunTo255Characters)
{
    // The character takes three bytes in UTF-8, so 255 of them make 765 bytes. Accepting this
    // string shows that the limit counts characters and not bytes.
    const QString longest(255, QChar(0x6587));
    const QString tooLong(256, QChar(0x6587));
    const FavoriteItem item = runTask(client->favoriteCreate(alice.token, QStringLiteral("long"), std::nullopt,
                                                             QStringLiteral("link"), QStringLiteral("web"), longest,
                                                             QStringLiteral("https://example.test/"), std::nullopt));
    EXPECT_EQ(item.title, longest);
    // One character more is refused, not cut to fit.
    EXPECT_EQ(favFailureStatus(client->favoriteCreate(alice.token, QStringLiteral("longer"), std::nullopt,
                                                      QStringLiteral("link"), QStringLiteral("web"), tooLong,
                                                      QStringLiteral("https://example.test/"), std::nullopt)),
              400);

    // The same limit is tried on the tags, with a short title beside them.
    const FavoriteItem tagged = runTask(client->favoriteUpdate(alice.token, item.id, longest, QStringLiteral("短")));
    EXPECT_EQ(tagged.tags, longest);
    // Only one field is too long in each of these calls and the other is left out, so each limit
    // is tested by itself.
    EXPECT_EQ(favFailureStatus(client->favoriteUpdate(alice.token, item.id, tooLong, std::nullopt)), 400);
    EXPECT_EQ(favFailureStatus(client->favoriteUpdate(alice.token, item.id, std::nullopt, tooLong)), 400);
    // The refused updates changed nothing: the tags are still the 255 characters stored before.
    EXPECT_EQ(runTask(client->favoriteDetail(alice.token, item.id)).tags, longest);
}

} // namespace
} // namespace orvane::test
