// What the home owns and defers: the cloud-delete queue's server hide, the update page an
// update notification asks for, tapped message notifications, the web update poll and the
// release of the process-wide queues.
#include "home_fixture.h"

#include "contacts/friend_notice_router.h"
#include "core/async/one_shot.h"
#include "core/transport/errors.h"
#include "im/housekeeping/conv_cloud_delete_queue.h"
#include "im/housekeeping/conv_cloud_delete_store.h"
#include "notices/message_notify.h"
#include "run_task.h"
#include "sensitive/security_event_reporter.h"
#include "update/update_client.h"
#include "update/update_controller.h"
#include "update/update_skip_store.h"

#include <QVariantMap>

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

// The same text serves as the key for scripting a reply and for counting the requests that
// arrived.
const QString kConversations = QStringLiteral("GET /api/v1/conversations");
const QString kLatestUpdate = QStringLiteral("GET /api/update/windows/beta/latest");
const QByteArray kOptionalManifest = R"({"version":"1.0.10","url":"/pkg/orvane.exe","size":1536,"notes":""})";

class HomeServicesTest : public HomeTest
{
protected:
    // Row 3 is a decoy: its peer account equals the team id, so a lookup that ignored the
    // conversation type could hide row 3 where row 4 is meant.
    HomeServicesTest()
    {
        // ov1 talks with ov2 and is in team t9; the peer of row 3 has the team's id as account.
        server.on(kConversations, FakeReply::ok(R"({"items":[{"id":3,"peer":{"accid":"t9"}},)"
                                                R"({"id":4,"peer":{"conv_type":"team","team_id":"t9"}},)"
                                                R"({"id":5,"peer":{"accid":"ov2"}}]})"));
    }

    // The session is saved before the start, so the home finds it in storage instead of being
    // handed a sign-in. Waiting for "nim ok" and settling gives tests a quiet point from which to
    // take request counts. Options must be complete by now, since they are moved into the home.
    HomeController &bootSignedIn(HomeOptions options = {})
    {
        saveSession(sessionOf(QStringLiteral("ov1")));
        HomeController &home = startHome(std::move(options));
        EXPECT_TRUE(waitTrace(QStringLiteral("nim ok"))) << trace.join(u'|').toStdString();
        settle();
        return home;
    }

    // With no saved session there is no IM sign-in to wait for, so the end of booting is the mark.
    // Tests that go on to sign in call loggedIn() themselves.
    HomeController &bootSignedOut(HomeOptions options = {})
    {
        HomeController &home = startHome(std::move(options));
        EXPECT_TRUE(waitTrace(QStringLiteral("booting ok")));
        settle();
        return home;
    }

    QList<PendingCloudDelete> storedDeletes()
    {
        // A new store over the same storage shows what was persisted, not what the queue holds in
        // memory.
        return runTask(createConvCloudDeleteStore(storage)->load());
    }

    // Paths come in the order of arrival and cover the whole test, so a test with several rounds
    // has to cut off the earlier ones.
    QStringList deletedPaths() const
    {
        QStringList paths;
        for (const RecordedRequest &request : server.requests()) {
            if (request.method == "DELETE")
                paths.append(request.path);
        }
        return paths;
    }

    // An update controller over the fake service, serving an optional version.
    UpdateController &makeUpdates(UpdateHostPlatform platform = UpdateHostPlatform::Windows)
    {
        server.on(kLatestUpdate, FakeReply::json(200, kOptionalManifest));
        server.on(QStringLiteral("GET /api/update/web/beta/latest"),
                  FakeReply::json(200, kOptionalManifest));
        updateStore = std::make_shared<IoUpdateSkipStore>(QStringLiteral("beta"), updateStorage);
        // The skipped versions are loaded before the controller that uses the store exists.
        runTask(updateStore->hydrate());
        updates = std::make_unique<UpdateController>(QStringLiteral("beta"),
                                                     createUpdateClient(server.baseUrl(), time), platform,
                                                     updateStore, UpdateControllerPorts{nullptr, &time, {}});
        return *updates;
    }

    // Call makeUpdates() first: the pointers are taken here, and without a controller they would
    // be null. The home does not own the controller, which therefore has to outlive it.
    HomeOptions updateOptions()
    {
        HomeOptions options;
        options.updates = updates.get();
        options.updateController = updates.get();
        options.openUpdatePage = [this]() -> QCoro::Task<void> {
            ++updatePagesOpened;
            co_return;
        };
        return options;
    }

    static QVariant tap(const char *sessionId, const char *type)
    {
        return QVariantMap{{QStringLiteral("sessionId"), QString::fromLatin1(sessionId)},
                           {QStringLiteral("sessionType"), QString::fromLatin1(type)}};
    }

    ~HomeServicesTest() override { stopHome(); } // the home goes before the update controller

    std::shared_ptr<MemorySecureStorage> updateStorage = std::make_shared<MemorySecureStorage>();
    std::shared_ptr<IoUpdateSkipStore> updateStore;
    std::unique_ptr<UpdateController> updates;
    int updatePagesOpened = 0;
};

// The cloud-delete queue.

TEST_F(HomeServicesTest, AQueuedTeamDeleteRemovesTheListedTeamRowAndA404CountsAsDone)
{
    HomeController &home = bootSignedIn();
    // The home's queue is also the process-wide one, which is what other code reaches.
    ASSERT_EQ(activeConvCloudDeleteQueue(), home.cloudDeletes());
    for (const int status : {200, 404}) {
        SCOPED_TRACE(status);
        server.on(QStringLiteral("DELETE /api/v1/conversations/4"),
                  status == 200 ? FakeReply::ok() : FakeReply::json(404, R"({"code":404,"message":"not found"})"));
        // The server keeps requests from both rounds. Taking the earlier paths first makes the
        // check below see only this round: in the 404 round one path is already there, and mid(1)
        // leaves the new one.
        const QStringList before = deletedPaths();
        // The id reads owner, type, target. Type 2 with t9 has to find team row 4, while type 1 is
        // used for a one-to-one chat such as ov1|1|ov2, which is row 5.
        runTask(home.cloudDeletes()->enqueue(QStringLiteral("ov1|2|t9"), true));
        runTask(home.cloudDeletes()->flush(true));

        EXPECT_EQ(deletedPaths().mid(before.size()), QStringList{QStringLiteral("/api/v1/conversations/4")});
        EXPECT_TRUE(storedDeletes().isEmpty());
        EXPECT_EQ(home.cloudDeletes()->failureCount(), 0);
    }
}

// The counterpart of the 404 case: a 500 does not prove the row is gone, so the entry stays in
// storage with coreDone unset and the failure is counted.
TEST_F(HomeServicesTest, AServerHideFailureOtherThanGoneKeepsTheDeleteQueued)
{
    server.on(QStringLiteral("DELETE /api/v1/conversations/5"), FakeReply::json(500, R"({"code":500,"message":"busy"})"));
    HomeController &home = bootSignedIn();
    runTask(home.cloudDeletes()->enqueue(QStringLiteral("ov1|1|ov2"), true));
    runTask(home.cloudDeletes()->flush(true));

    EXPECT_EQ(deletedPaths(), QStringList{QStringLiteral("/api/v1/conversations/5")});
    ASSERT_EQ(storedDeletes().size(), 1);
    EXPECT_FALSE(storedDeletes().first().coreDone);
    EXPECT_EQ(home.cloudDeletes()->failureCount(), 1);
}

TEST_F(HomeServicesTest, AnIdOfTwoPartsIsHiddenWithoutARequest)
{
    // An id without a target names no row to look for. The call ends normally instead of throwing,
    // so a queue entry with such an id would not be retried for ever over it.
    HomeController &home = bootSignedIn();
    const qsizetype before = server.requests().size();
    runTask(home.hideCoreConversation(QStringLiteral("ov1|2")));
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(HomeServicesTest, TheServerHideWaitsForTheAccountThatOwnsTheConversation)
{
    // Finishing at once would drop a delete the server still owes: the entry must stay.
    HomeController &signedOut = bootSignedOut();
    // The throw is what tells the queue that the hide is still owed. It comes before the
    // conversation list is requested, as the zero count shows.
    EXPECT_THROW(runTask(signedOut.hideCoreConversation(QStringLiteral("ov1|1|ov2"))), StateError);
    EXPECT_EQ(server.count(kConversations), 0);
}

// The first part of the id is the owner. Here it is ov2 while ov1 is signed in, so the call throws
// before it lists or deletes anything; otherwise ov1's credentials would be used on a conversation
// of ov2.
TEST_F(HomeServicesTest, TheServerHideLeavesAnotherAccountsConversationAlone)
{
    HomeController &home = bootSignedIn();
    EXPECT_THROW(runTask(home.hideCoreConversation(QStringLiteral("ov2|1|ov3"))), StateError);
    EXPECT_EQ(server.count(kConversations), 0);
    EXPECT_TRUE(deletedPaths().isEmpty());
}

// The update page an update notification asks for.

TEST_F(HomeServicesTest, AnUpdateTapDuringABanHoldOpensNothingAndOpensOnceAfterSignIn)
{
    makeUpdates();
    HomeController &home = bootSignedOut(updateOptions());
    // The hold is placed before the tap, so the pending mark meets a home that may not open pages.
    // The mark has to survive until the sign-in below.
    home.onAccessHold(AccessHold{AccessHoldKind::Banned, QStringLiteral("banned"), std::nullopt, QStringLiteral("ov1")});
    updates->markUpdateDialogPending();
    settle();
    EXPECT_EQ(updatePagesOpened, 0);
    EXPECT_TRUE(updates->updateDialogPending());

    runTask(home.loggedIn(sessionOf(QStringLiteral("ov1"))));
    // The page opens only after an update check that goes through the loopback server, so a fixed
    // number of event passes would not be enough.
    ASSERT_TRUE(spinUntil([&] { return updatePagesOpened > 0; })) << debug.join(u'\n').toStdString();
    // Later changes of the controller do not open it again.
    updates->skipCurrent();
    // Asks for the page directly as well: with the pending mark used up, even an explicit call
    // must leave the count at 1.
    runTask(home.openPendingUpdatePage());
    settle();
    EXPECT_EQ(updatePagesOpened, 1);
    EXPECT_FALSE(updates->updateDialogPending());
}

TEST_F(HomeServicesTest, AnUpdateTapWhoseCheckFindsNothingStaysPending)
{
    makeUpdates();
    // Replaces the manifest reply that makeUpdates() has just scripted, so this has to come after
    // it.
    server.on(kLatestUpdate, FakeReply::json(404, "{}"));
    HomeController &home = bootSignedIn(updateOptions());
    // Checks made during the start are counted here, so that only the one caused by the mark is
    // expected on top.
    const int checks = server.count(kLatestUpdate);
    updates->markUpdateDialogPending();
    // The request count rises before the reply has been handled. Waiting for the page to be no
    // longer busy as well makes sure that the empty result was processed before the checks below.
    ASSERT_TRUE(spinUntil([&] { return server.count(kLatestUpdate) == checks + 1 && !home.updatePageBusy(); }));
    settle();
    EXPECT_EQ(updatePagesOpened, 0);
    EXPECT_TRUE(updates->updateDialogPending());
}

// Tapped message notifications.

TEST_F(HomeServicesTest, TwoMessageTapsOpenTwoChatsOneAfterTheOther)
{
    QStringList opened;
    QList<OneShot> chatsShown;
    HomeOptions options;
    options.openMessageChat = [&](MessageChatArgs args) -> QCoro::Task<MessageChatOutcome> {
        opened.append(args.session.accid + u' ' + args.target.sessionId);
        OneShot shown;
        // The list keeps a copy that shares its state with the one awaited here, so settling
        // chatsShown[0] in the test resumes this call.
        chatsShown.append(shown);
        co_await shown.wait();
        co_return MessageChatOutcome::Opened;
    };
    bootSignedIn(std::move(options));
    MessageNotifyRouter &router = *services.messageNotify;

    router.note(tap("ov2", "p2p"));
    router.note(tap("t9", "team"));
    settle();
    // One at a time: the second waits for the first chat to be open.
    EXPECT_EQ(opened, QStringList{QStringLiteral("ov1 ov2")});
    ASSERT_EQ(chatsShown.size(), 1);
    // Ends the first open call, which lets the second target be taken. Until then opened holds
    // only "ov1 ov2".
    chatsShown[0].settle();
    ASSERT_TRUE(spinUntil([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened, (QStringList{QStringLiteral("ov1 ov2"), QStringLiteral("ov1 t9")}));
    EXPECT_FALSE(router.hasTarget());
    // The callback refers to locals of this test, while the home lives until the fixture is
    // destroyed. The second call is therefore finished before they go out of scope.
    chatsShown[1].settle();
    settle();
}

// A tap without a session is kept in the router, not lost: hasTarget() stays true until the
// sign-in, and only then is the chat opened.
TEST_F(HomeServicesTest, AMessageTapWaitsForTheSignIn)
{
    QStringList opened;
    HomeOptions options;
    options.openMessageChat = [&](MessageChatArgs args) -> QCoro::Task<MessageChatOutcome> {
        opened.append(args.target.sessionId);
        co_return MessageChatOutcome::Opened;
    };
    HomeController &home = bootSignedOut(std::move(options));
    services.messageNotify->note(tap("ov2", "p2p"));
    settle();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(services.messageNotify->hasTarget());
    runTask(home.loggedIn(sessionOf(QStringLiteral("ov1"))));
    ASSERT_TRUE(spinUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{QStringLiteral("ov2")});
}

// With no openMessageChat the target is still taken from the router. Left there, it would stay
// pending with nothing able to open it; the single debug line is the only trace of the drop.
TEST_F(HomeServicesTest, AMessageTapWithoutAChatPageIsTakenAndDropped)
{
    bootSignedIn();
    services.messageNotify->note(tap("ov2", "p2p"));
    settle();
    EXPECT_FALSE(services.messageNotify->hasTarget());
    EXPECT_TRUE(debug.filter(QStringLiteral("message notify dropped")).size() == 1) << debug.join(u'\n').toStdString();
}

// The outcome of the chat page drives the session: Unauthorized leads back to the sign-in page and
// also removes the saved session, so the next start would not restore it.
TEST_F(HomeServicesTest, AChatThatMeetsARefusedSessionSignsOut)
{
    HomeOptions options;
    options.openMessageChat = [](MessageChatArgs) -> QCoro::Task<MessageChatOutcome> {
        co_return MessageChatOutcome::Unauthorized;
    };
    HomeController &home = bootSignedIn(std::move(options));
    services.messageNotify->note(tap("ov2", "p2p"));
    ASSERT_TRUE(spinUntil([&] { return home.pageKind() == HomePageKind::SignIn; }));
    EXPECT_FALSE(loadSession().has_value());
}

// Tapped friend notices.

class FriendNoticeTest : public HomeServicesTest
{
protected:
    // The router is one per process, so a notice left by a test would otherwise open a page in the
    // next one.
    ~FriendNoticeTest() override { FriendNoticeRouter::instance().take(); }

    HomeOptions friendOptions()
    {
        HomeOptions options;
        options.openFriendRequests = [this](FriendPageArgs args) {
            opened.append(QStringLiteral("requests for ") + args.session.accid);
        };
        options.openFriendProfile = [this](FriendPageArgs args, QString accid) {
            opened.append(QStringLiteral("profile of ") + accid + QStringLiteral(" for ") + args.session.accid);
        };
        return options;
    }

    static QVariant notice(const QVariant &kind, const QVariant &accid = {})
    {
        QVariantMap map{{QStringLiteral("kind"), kind}};
        // An invalid accid leaves the key out altogether, while an empty or blank text is still
        // sent as a value. The cases below use both forms.
        if (accid.isValid())
            map.insert(QStringLiteral("accid"), accid);
        return map;
    }

    QStringList opened;
};

TEST_F(FriendNoticeTest, EachKindOpensItsPage)
{
    struct Case
    {
        const char *name;
        QVariant payload;
        QString opens; // empty: nothing
    };
    // The accepted cases show that the account is trimmed: " ov2 " opens the profile of ov2, and
    // two blanks leave nothing to open. The request and rejected kinds both lead to the request
    // list, the latter without any account. A number as kind and a payload that is no map are
    // ignored.
    const QList<Case> cases = {
        {"request", notice(QStringLiteral("request"), QStringLiteral("ov2")), QStringLiteral("requests for ov1")},
        {"rejected", notice(QStringLiteral("rejected")), QStringLiteral("requests for ov1")},
        {"accepted", notice(QStringLiteral("accepted"), QStringLiteral(" ov2 ")),
         QStringLiteral("profile of ov2 for ov1")},
        {"accepted without account", notice(QStringLiteral("accepted"), QStringLiteral("  ")), {}},
        {"unknown kind", notice(QStringLiteral("removed"), QStringLiteral("ov2")), {}},
        {"no kind", notice(QString(), QStringLiteral("ov2")), {}},
        {"kind not a text", notice(7, QStringLiteral("ov2")), {}},
        {"not a map", QVariant(QStringLiteral("request")), {}},
    };
    bootSignedIn(friendOptions());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One home serves all the cases, so the pages opened by the previous one are cleared
        // first.
        opened.clear();
        FriendNoticeRouter::instance().note(c.payload);
        settle();
        EXPECT_EQ(opened, c.opens.isEmpty() ? QStringList{} : QStringList{c.opens});
        // Holds for the ignored payloads too: none may stay behind and be taken for the next
        // notice.
        EXPECT_FALSE(FriendNoticeRouter::instance().hasNotice());
    }
}

TEST_F(FriendNoticeTest, ANoticeWaitsWithoutASessionAndOneWaitingAtStartOpensAfterTheFirstFrame)
{
    {
        bootSignedOut(friendOptions());
        FriendNoticeRouter::instance().note(notice(QStringLiteral("request")));
        settle();
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_TRUE(FriendNoticeRouter::instance().hasNotice());
        // The first home goes while its notice is still waiting. The notice sits in the
        // process-wide router, so it survives, and the second home finds it without another
        // note().
        stopHome();
    }
    saveSession(sessionOf(QStringLiteral("ov1")));
    startHome(friendOptions());
    ASSERT_TRUE(spinUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{QStringLiteral("requests for ov1")});
}

// The web host's poll.

TEST_F(HomeServicesTest, TheWebPollChecksInTheForegroundEveryFiveMinutes)
{
    makeUpdates(UpdateHostPlatform::Web);
    bool front = true;
    HomeOptions options = updateOptions();
    // Only the start-up gate is removed; updateController stays set and is what the poll works
    // with.
    options.updates = nullptr; // the start-up gate is the desktop's
    options.foreground = [&] { return front; };
    HomeController &home = bootSignedIn(std::move(options));
    ASSERT_TRUE(spinUntil([&] { return home.webUpdatePollArmed(); }));
    const QString latest = QStringLiteral("GET /api/update/web/beta/latest");
    // The count is taken once the poll is armed, so the later numbers are relative to the check at
    // the start.
    const int first = server.count(latest);

    time.advance(kWebUpdatePoll);
    ASSERT_TRUE(spinUntil([&] { return server.count(latest) == first + 1; }));
    EXPECT_TRUE(home.webUpdatePollArmed());
    // The callback reads this variable by reference, so the change applies from the next tick.
    // That tick makes no request, leaving the count at first + 1, yet the poll must be armed again
    // or it would not resume when the window returns to the front.
    front = false;
    time.advance(kWebUpdatePoll);
    settle();
    EXPECT_EQ(server.count(latest), first + 1);
    EXPECT_TRUE(home.webUpdatePollArmed());
}

// The controller is passed in just as for the web host, so the platform given to makeUpdates() is
// what makes the difference.
TEST_F(HomeServicesTest, TheWindowsHostHasNoWebPoll)
{
    makeUpdates();
    HomeController &home = bootSignedIn(updateOptions());
    settle();
    EXPECT_FALSE(home.webUpdatePollArmed());
}

// Disposal.

TEST_F(HomeServicesTest, DisposalWithdrawsTheHomesQueuesAndHook)
{
    makeUpdates();
    HomeController &home = bootSignedIn(updateOptions());
    // Both are held as shared pointers, so the queue can still be asked for its state after the
    // home has let go of it.
    const std::shared_ptr<SecurityEventReporter> reporter = home.securityEvents();
    const std::shared_ptr<ConvCloudDeleteQueue> queue = home.cloudDeletes();
    EXPECT_EQ(installedSecurityEventReporter(), reporter);
    EXPECT_EQ(activeConvCloudDeleteQueue(), queue);
    EXPECT_TRUE(updates->hasActivationHook());

    // Disposal is called while the controller object still exists. The fixture destroys it later,
    // so the object must stand being disposed first and destroyed afterwards.
    home.dispose();
    EXPECT_EQ(installedSecurityEventReporter(), nullptr);
    EXPECT_EQ(activeConvCloudDeleteQueue(), nullptr);
    EXPECT_TRUE(queue->disposed());
    EXPECT_FALSE(updates->hasActivationHook());
    // Taps after the end reach nothing.
    services.messageNotify->note(tap("ov2", "p2p"));
    settle();
    EXPECT_TRUE(services.messageNotify->hasTarget());
}

// Two homes can overlap when one replaces another. The old one may withdraw the process-wide queue
// only if it is still its own; clearing it blindly would leave the newer home without one.
TEST_F(HomeServicesTest, DisposalLeavesANewerHomesQueuesInPlace)
{
    HomeController &home = bootSignedIn();
    auto newer = std::make_shared<ConvCloudDeleteQueue>(ConvCloudDeleteQueueDeps{});
    publishConvCloudDeleteQueue(newer);
    home.dispose();
    EXPECT_EQ(activeConvCloudDeleteQueue(), newer);
    // No home owns this queue, so the test withdraws it by hand to keep it from reaching the next
    // test.
    publishConvCloudDeleteQueue(nullptr);
}

} // namespace
} // namespace orvane::test
