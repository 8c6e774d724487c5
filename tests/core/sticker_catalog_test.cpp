#include "core/transport/core_exception.h"
#include "core/api/io_core_client.h"
#include "core/records/sticker_catalog.h"

#include "fake_server.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::FakeReply;
using test::Started;

const QString kStickersRoute = QStringLiteral("GET /api/v1/me/stickers");

QList<StickerItem> stickers(std::initializer_list<qint64> ids)
{
    QList<StickerItem> out;
    for (const qint64 id : ids)
        out.append({id, QStringLiteral("https://cdn.example/%1.png").arg(id)});
    return out;
}

class StickerCatalogTest : public ::testing::Test
{
protected:
    StickerCatalogTest()
    {
        catalog.addListener([this] { notified.append(catalog.token().value_or(QString())); });
    }

    // Each token has its own scripted answer: "A" answers with sticker 1, "B" with sticker 2.
    void answerBy(std::function<FakeReply(const QByteArray &bearer)> answer)
    {
        server.on(kStickersRoute, [answer](const test::RecordedRequest &r) { return answer(r.header("authorization")); });
    }

    test::FakeServer server;
    IoCoreClient client{server.baseUrl()};
    StickerCatalog catalog;
    QList<QString> notified;
};

TEST_F(StickerCatalogTest, ConcurrentReadersShareOneRequestAndLaterReadsUseTheCache)
{
    server.on(kStickersRoute, FakeReply::ok(R"([{"id":1,"url":"https://cdn.example/1.png"}])"));
    Started first(catalog.load(client, QStringLiteral("A")));
    Started second(catalog.load(client, QStringLiteral("A")));
    ASSERT_TRUE(first.waitDone());
    ASSERT_TRUE(second.waitDone());
    EXPECT_EQ(server.count(kStickersRoute), 1);
    EXPECT_EQ(*first.value(), stickers({1}));
    EXPECT_EQ(*second.value(), stickers({1}));
    EXPECT_EQ(catalog.items(), stickers({1}));
    EXPECT_EQ(notified, QList<QString>{QStringLiteral("A")});

    Started cached(catalog.load(client, QStringLiteral("A")));
    EXPECT_TRUE(cached.done());
    EXPECT_EQ(*cached.value(), stickers({1}));
    EXPECT_EQ(server.count(kStickersRoute), 1);
    EXPECT_EQ(catalog.items(), stickers({1})); // answering from the cache leaves it intact
}

TEST_F(StickerCatalogTest, AnOlderTokensAnswerIsNotStored)
{
    catalog.replace(QStringLiteral("old"), stickers({9}));
    notified.clear();
    answerBy([](const QByteArray &bearer) {
        return bearer == "Bearer A" ? FakeReply::ok(R"([{"id":1,"url":"https://cdn.example/1.png"}])") : FakeReply::never();
    });
    Started a(catalog.load(client, QStringLiteral("A")));
    Started b(catalog.load(client, QStringLiteral("B")));
    ASSERT_TRUE(a.waitDone());
    EXPECT_EQ(*a.value(), stickers({1})); // its own callers still get the list
    EXPECT_EQ(catalog.token(), QStringLiteral("old"));
    EXPECT_EQ(catalog.items(), stickers({9}));
    EXPECT_TRUE(notified.isEmpty());
    EXPECT_FALSE(b.done());
    EXPECT_EQ(server.count(kStickersRoute), 2);
    client.resetTransport(); // ends the unanswered call, so its frame does not outlive the test
    EXPECT_TRUE(b.waitDone());
}

TEST_F(StickerCatalogTest, TheNewerTokensAnswerIsStored)
{
    answerBy([](const QByteArray &bearer) {
        return bearer == "Bearer B" ? FakeReply::ok(R"([{"id":2,"url":"https://cdn.example/2.png"}])") : FakeReply::never();
    });
    Started a(catalog.load(client, QStringLiteral("A")));
    Started b(catalog.load(client, QStringLiteral("B")));
    ASSERT_TRUE(b.waitDone());
    EXPECT_EQ(*b.value(), stickers({2}));
    EXPECT_EQ(catalog.token(), QStringLiteral("B"));
    EXPECT_EQ(catalog.items(), stickers({2}));
    EXPECT_EQ(notified, QList<QString>{QStringLiteral("B")});
    EXPECT_FALSE(a.done());
    client.resetTransport();
    EXPECT_TRUE(a.waitDone());
}

TEST_F(StickerCatalogTest, AFailedFetchKeepsTheCatalogAndTheNextLoadTriesAgain)
{
    catalog.replace(QStringLiteral("old"), stickers({9}));
    server.on(kStickersRoute, QList<FakeReply>{FakeReply::json(500, R"({"code":1,"message":"busy"})"),
                                               FakeReply::ok(R"([{"id":1,"url":"https://cdn.example/1.png"}])")});
    Started failing(catalog.load(client, QStringLiteral("A")));
    Started sharing(catalog.load(client, QStringLiteral("A")));
    ASSERT_TRUE(failing.waitDone());
    ASSERT_TRUE(sharing.waitDone());
    EXPECT_THROW(std::rethrow_exception(failing.error()), CoreException);
    EXPECT_THROW(std::rethrow_exception(sharing.error()), CoreException);
    EXPECT_EQ(catalog.token(), QStringLiteral("old"));
    EXPECT_EQ(catalog.items(), stickers({9}));

    EXPECT_EQ(test::runTask(catalog.load(client, QStringLiteral("A"))), stickers({1}));
    EXPECT_EQ(server.count(kStickersRoute), 2);
}

TEST_F(StickerCatalogTest, ListenersRunInOrderOverACopyOfTheList)
{
    QList<int> calls;
    StickerCatalog::ListenerId third = 0;
    catalog.addListener([&] { calls.append(1); });
    catalog.addListener([&] {
        calls.append(2);
        catalog.removeListener(third); // still called this round: the round runs over a copy
        catalog.addListener([&] { calls.append(4); });
    });
    third = catalog.addListener([&] { calls.append(3); });

    catalog.replace(QStringLiteral("t"), {});
    EXPECT_EQ(calls, (QList<int>{1, 2, 3}));
    calls.clear();
    catalog.replace(QStringLiteral("t"), stickers({1}));
    EXPECT_EQ(calls, (QList<int>{1, 2, 4}));
}

TEST(StickerCatalogInstance, ResetGivesAFreshProcessWideCatalog)
{
    StickerCatalog::resetInstance();
    StickerCatalog &first = StickerCatalog::instance();
    EXPECT_EQ(&first, &StickerCatalog::instance());
    first.replace(QStringLiteral("t"), stickers({1}));
    StickerCatalog::resetInstance();
    EXPECT_FALSE(StickerCatalog::instance().items().has_value());
    EXPECT_FALSE(StickerCatalog::instance().token().has_value());
}

} // namespace
} // namespace orvane
