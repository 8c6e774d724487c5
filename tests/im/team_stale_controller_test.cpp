#include "im/teams/team_stale_controller.h"
#include "im/stores/team_stale_store.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

class StaleTeams : public ::testing::Test
{
protected:
    QString stored(const QString &account = QStringLiteral("ov1")) const
    {
        return storage->values().value(staleTeamStorageKey(account));
    }

    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    StaleTeamConversationController controller{createStaleTeamConversationStore(storage)};
};

TEST_F(StaleTeams, AddsTeamIdsAndTheTeamsOfTeamConversations)
{
    runTask(controller.bindAccount("ov1"));
    QSignalSpy changed(&controller, &StaleTeamConversationController::changed);
    const QString longId(129, QLatin1Char('a'));
    runTask(controller.addAll({"ov1|2|t9", "ov1|3|s1", "ov1|1|ov2", "a b", "", " t5 ", longId, longId.left(128)}));
    EXPECT_EQ(controller.ids(), (QSet<QString>{"t9", "s1", "t5", longId.left(128)}));
    EXPECT_FALSE(controller.contains(" t5"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(stored(), longId.left(128) + QStringLiteral(",s1,t5,t9"));

    runTask(controller.addAll({"t9"}));
    runTask(controller.removeAll({"nope"}));
    EXPECT_EQ(changed.count(), 1) << "no change, no notice";
    runTask(controller.removeAll({"ov1|2|t9", " s1 "}));
    EXPECT_EQ(stored(), longId.left(128) + QStringLiteral(",t5"));
}

TEST_F(StaleTeams, ReadsTrimmedPiecesAndDropsBadOnes)
{
    runTask(storage->write(staleTeamStorageKey("ov1"), QStringLiteral(" t1 ,,t 2,t3")));
    runTask(controller.bindAccount("ov1"));
    EXPECT_TRUE(controller.loaded());
    EXPECT_EQ(controller.ids(), (QSet<QString>{"t1", "t3"}));
}

TEST_F(StaleTeams, AFailedReadNeverCostsTheStoredSet)
{
    runTask(storage->write(staleTeamStorageKey("ov1"), QStringLiteral("t1")));
    storage->setFailReads(true);
    runTask(controller.bindAccount("ov1"));
    EXPECT_FALSE(controller.loaded());
    QSignalSpy changed(&controller, &StaleTeamConversationController::changed);
    runTask(controller.addAll({"t2"}));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(stored(), QStringLiteral("t1"));
    storage->setFailReads(false);
    runTask(controller.bindAccount("ov1"));
    EXPECT_EQ(controller.ids(), QSet<QString>{"t1"});
}

TEST_F(StaleTeams, NoAccountIsSavedAsTheGuest)
{
    runTask(controller.bindAccount(" "));
    EXPECT_TRUE(controller.loaded());
    EXPECT_TRUE(storage->values().isEmpty());
    runTask(controller.addAll({"t1"}));
    EXPECT_EQ(stored(QString()), QStringLiteral("t1"));
}

TEST_F(StaleTeams, TheRegistrationHoldsTheLivingController)
{
    {
        StaleTeamConversationController other(createStaleTeamConversationStore(storage));
        registerStaleTeamController(&other);
        unregisterStaleTeamController(&controller); // not the registered one: no effect
        EXPECT_EQ(activeStaleTeamController(), &other);
    }
    EXPECT_EQ(activeStaleTeamController(), nullptr) << "a controller that goes away leaves the slot empty";
}

} // namespace
} // namespace orvane::test
