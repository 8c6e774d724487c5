/*
 * Hides and unhides conversations through the live home and checks the list, the mute calls and
 * the controller's own record together. The fixture hands a controller over in-memory storage to
 * the home, which attaches it to the account on start and detaches it on stop. Hiding goes through
 * the mute first, so a refused mute must leave the list and the controller as they were.
 * Conversations are named p2p:ov2 when hiding but p:ov2 as list keys.
 */
#include "core/transport/errors.h"
#include "im/hidden/hidden_controller.h"
#include "im/hidden/hidden_records.h"
#include "im/hidden/hidden_store.h"
#include "live_home_fixture.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Its last message is an hour newer than that of the other row, so it comes first in the list and
// is what rows().front() returns below.
const QByteArray kHiddenOv2 = R"({"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"小二"},)"
                             R"("last":{"body":"a","at":"2026-03-07T12:00:00Z"}})";
const QByteArray kHiddenOv3 = R"({"id":8,"conv_type":"p2p","peer":{"accid":"ov3"},)"
                             R"("last":{"body":"b","at":"2026-03-07T11:00:00Z"}})";

// The live home with a hidden-conversation controller of its own over memory, its records
// client on the loopback server (which keeps no records: device mode).
class LiveHiddenTest : public LiveActionsFixture
{
protected:
    // The dependencies get a plain pointer while the fixture keeps ownership. It has to be set
    // before the home is started with them.
    LiveHiddenTest()
    {
        controller = std::make_unique<HiddenConversationController>(
            createHiddenConversationStore(storage),
            std::make_shared<HiddenRecordsClient>(server.baseUrl(), HiddenRecordsClient::kTimeLimit, time), time);
        deps.hidden = controller.get();
    }

    // The keys in the order the list model shows them, so comparing the result checks order as
    // well as presence.
    QStringList shown() const
    {
        QStringList keys;
        for (const DskEntry &entry : home->model()->entries())
            keys.append(entry->key);
        return keys;
    }

    std::unique_ptr<HiddenConversationController> controller;
};

TEST_F(LiveHiddenTest, HidingDropsTheRowAndMutesItAndUnhidingBringsItBack)
{
    // Written before the home starts, so ov3 is hidden by what an earlier run would have stored
    // rather than by a call in this test.
    runTask(storage->write(hiddenConvStorageKey(QStringLiteral("ov1")), QStringLiteral("p2p:ov3")));
    DskLiveHome &live = startHome(kHiddenOv2 + "," + kHiddenOv3);
    EXPECT_EQ(activeHiddenConversationController(), controller.get());
    EXPECT_EQ(controller->accountId(), QStringLiteral("ov1"));
    // The stored keys are read asynchronously, so the list may show ov3 for a moment before it
    // settles.
    ASSERT_TRUE(spinUntil([&] { return shown() == QStringList{QStringLiteral("p:ov2")}; }))
        << shown().join(',').toStdString();

    EXPECT_TRUE(runTask(live.setConversationHidden(QStringLiteral("p2p:ov2"), true)));
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_TRUE(controller->contains(QStringLiteral("p2p:ov2")));
    // The last digit is the mute state asked for, 1 here and 0 when unhiding below. A list of one
    // also shows that the stored ov3 caused no mute call.
    EXPECT_EQ(port->calls, QStringList{QStringLiteral("mute:1:ov2:1")});
    // Hiding filters the shown list only: the row itself stays in rows(), now marked as muted.
    EXPECT_TRUE(live.rows().front()->muted);

    EXPECT_TRUE(runTask(live.setConversationHidden(QStringLiteral("p2p:ov3"), false)));
    // Only ov3 comes back, as ov2 is still hidden.
    EXPECT_EQ(shown(), QStringList{QStringLiteral("p:ov3")});
    EXPECT_EQ(port->calls.last(), QStringLiteral("mute:1:ov3:0"));
    EXPECT_TRUE(snacks.isEmpty());
}

TEST_F(LiveHiddenTest, ARefusedMuteKeepsTheRowAndAnswersFalse)
{
    DskLiveHome &live = startHome(kHiddenOv2 + "," + kHiddenOv3);
    // Makes the mute fail from here on, after the home has already started with both rows.
    port->answer = [](const QString &) { throw StateError(QStringLiteral("code=500")); };
    EXPECT_FALSE(runTask(live.setConversationHidden(QStringLiteral("p2p:ov2"), true)));
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("p:ov2"), QStringLiteral("p:ov3")}));
    EXPECT_FALSE(controller->contains(QStringLiteral("p2p:ov2")));
    EXPECT_FALSE(live.rows().front()->muted);
    EXPECT_EQ(snacks, QStringList{DskLiveHome::kHideFailedText});

    // Lets one hide through, so that the refusal set next hits an unhide with something to undo.
    port->answer = [](const QString &) {};
    ASSERT_TRUE(runTask(live.setConversationHidden(QStringLiteral("p2p:ov2"), true)));
    port->answer = [](const QString &) { throw StateError(QStringLiteral("code=500")); };
    EXPECT_FALSE(runTask(live.setConversationHidden(QStringLiteral("p2p:ov2"), false)));
    // The failed unhide leaves ov2 out of the list, with its own text to the user.
    EXPECT_EQ(shown(), QStringList{QStringLiteral("p:ov3")});
    EXPECT_EQ(snacks.last(), DskLiveHome::kUnhideFailedText);
}

TEST_F(LiveHiddenTest, StoppingTheHomeDetachesTheControllerAndUnpublishesIt)
{
    startHome(kHiddenOv2);
    // Something has to be hidden first, or the empty key set checked after the stop would prove
    // nothing.
    ASSERT_TRUE(runTask(home->setConversationHidden(QStringLiteral("p2p:ov2"), true)));
    home->stop();
    // Others find the controller through this global, so it must not outlast the home's run.
    EXPECT_EQ(activeHiddenConversationController(), nullptr);
    EXPECT_FALSE(controller->accountId().has_value());
    EXPECT_TRUE(controller->keys().isEmpty());
    EXPECT_FALSE(controller->muteBound());
}

} // namespace
} // namespace orvane::test
