#include "app/session/session_edits.h"
#include "app/session/session_store.h"
#include "core/async/one_shot.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Reads answer at once; writes and removes wait until the test opens them, so that a second
// edit can start while the first one still has its changes to write.
class WriteGatedStorage final : public SecureStorage
{
public:
    explicit WriteGatedStorage(QMap<QString, QString> values) : inner(std::move(values)) {}

    QCoro::Task<std::optional<QString>> read(QString key) override { return inner.read(key); }
    QCoro::Task<QMap<QString, QString>> readAll() override { return inner.readAll(); }
    QCoro::Task<void> write(QString key, QString value) override
    {
        const OneShot gate = writes;
        co_await gate.wait();
        co_await inner.write(key, value);
    }
    QCoro::Task<void> remove(QString key) override
    {
        const OneShot gate = writes;
        co_await gate.wait();
        co_await inner.remove(key);
    }

    MemorySecureStorage inner;
    OneShot writes{OneShot::Resume::Inline};
};

using SessionStoreOp = std::function<QCoro::Task<void>(AccountSessionStore &)>;

QString overlapToken(const QString &accid) { return QStringLiteral("token-") + accid; }

SessionStoreOp editSignIn(QString accid)
{
    return [accid](AccountSessionStore &store) { return store.save({accid, overlapToken(accid), std::nullopt}); };
}
SessionStoreOp editSignOut(QString accid)
{
    return [accid](AccountSessionStore &store) { return store.removeAccount(accid); };
}
SessionStoreOp editKickDrops(QString accid)
{
    return [accid](AccountSessionStore &store) { return store.clearToken(accid); };
}

// A active, B saved before each case.
QMap<QString, QString> overlapTwoAccounts()
{
    auto storage = std::make_shared<MemorySecureStorage>();
    auto store = createSessionStore(storage);
    test::runTask(store->save({QStringLiteral("B"), overlapToken(QStringLiteral("B")), std::nullopt}));
    test::runTask(store->save({QStringLiteral("A"), overlapToken(QStringLiteral("A")), std::nullopt}));
    return storage->values();
}

// Two store edits asked for before the first has written must leave the store as running
// them one after the other would: an edit working from a copy read before the other wrote
// drops the active mark or a saved account.
TEST(SessionStoreOverlap, OverlappingEditsLandAsIfRunInTurn)
{
    const struct
    {
        const char *name;
        SessionStoreOp first, second;
    } cases[] = {
        {"sign-out of A while a kick drops B", editSignOut(QStringLiteral("A")), editKickDrops(QStringLiteral("B"))},
        {"kick of A during the sign-in of C", editSignIn(QStringLiteral("C")), editKickDrops(QStringLiteral("A"))},
        {"sign-in of C during the sign-out of A", editSignOut(QStringLiteral("A")), editSignIn(QStringLiteral("C"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto inTurn = std::make_shared<MemorySecureStorage>(overlapTwoAccounts());
        auto inTurnStore = createSessionStore(inTurn);
        test::runTask(c.first(*inTurnStore));
        test::runTask(c.second(*inTurnStore));

        auto gated = std::make_shared<WriteGatedStorage>(overlapTwoAccounts());
        auto store = createSessionStore(gated);
        test::Started<void> first(c.first(*store));
        test::Started<void> second(c.second(*store));
        EXPECT_FALSE(first.done() || second.done());
        gated->writes.settle();
        EXPECT_TRUE(first.waitDone() && second.waitDone());

        EXPECT_EQ(gated->inner.values(), inTurn->values());
        EXPECT_EQ(test::runTask(store->load()), test::runTask(inTurnStore->load()));
    }
}

// The case that lost the active mark: the kick's edit had read A as active before the
// sign-in of C made C active.
TEST(SessionStoreOverlap, KickDuringSignInKeepsTheNewAccountActive)
{
    auto gated = std::make_shared<WriteGatedStorage>(overlapTwoAccounts());
    auto store = createSessionStore(gated);
    test::Started<void> signingIn(editSignIn(QStringLiteral("C"))(*store));
    test::Started<void> kicked(editKickDrops(QStringLiteral("A"))(*store));
    gated->writes.settle();
    ASSERT_TRUE(signingIn.waitDone() && kicked.waitDone());
    EXPECT_EQ(gated->inner.values().value(sessionActiveKey()), QStringLiteral("C"));
    EXPECT_EQ(test::runTask(store->load())->accid, QStringLiteral("C"));
    EXPECT_FALSE(gated->inner.values().contains(sessionKeyOf(QStringLiteral("A"))));
}

} // namespace
} // namespace orvane
