#include "chat/chat_clear_store.h"
#include "chat/chat_memory_wipe.h"
#include "core/api/auth_api.h"
#include "core/api/io_core_client.h"
#include "core/base/memory_wipe_content.h"
#include "core/base/notice_watch.h"
#include "core/transport/core_exception.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_server.h"
#include "im/stores/team_stale_store.h"
#include "im/teams/team_stale_controller.h"
#include "imsdk/nim_conversation.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk/nim_message_service.h"
#include "imsdk/nim_notification_service.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_service/service_notices.h"
#include "imsdk_service/service_sessions.h"
#include "imsdk_standin/standin_nim_sdk.h"
#include "imsdk_wire/service_connection.h"
#include "manual_time.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QSignalSpy>
#include <algorithm>
#include <map>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

const QString kWipePassword = QStringLiteral("Passw0rd!");

// One member's device: the IM SDK signed in to the development server's IM service, the
// memory-wipe watch bound to it, and the stores a wipe changes, each of its own.
struct WipeDevice
{
    WipeDevice(DevServer &dev, ManualTime &time, const NimLoginCredential &credential)
        : sdk(std::shared_ptr<ImServiceSide>(std::shared_ptr<ImServiceSide>(), &dev.im()), time),
          stale(createStaleTeamConversationStore(storage)), time_(time), credential_(credential)
    {
        NimInitOptions options;
        options.appKey = QString::fromLatin1(DevServer::kDevAppKey);
        options.sdkRootDir = QStringLiteral("/tmp/nim-wipe-test");
        EXPECT_TRUE(runTask(sdk.initialize(options)).ok());
        runTask(stale.bindAccount(credential.accid));
        QObject::connect(&bus, &MemoryWipeBus::wiped, &bus, [this](const QString &teamId) { wiped.append(teamId); });
        QObject::connect(&sdk.notificationService(), &NimNotificationService::customNotificationsReceived, &bus,
                         [this](const QList<NimCustomNotification> &batch) { received += batch; });
        watch.setSubscriber(memoryWipeWatchSubscriber(sdk, [this] { return services(); }));
        watch.install();
    }

    MemoryWipeServices services()
    {
        MemoryWipeServices services = memoryWipeServicesOf(sdk);
        services.clearStore = &clearStore;
        services.clock = &time_;
        services.staleTeams = [this] { return &stale; };
        services.bus = &bus;
        // A device that goes down before it records the mark.
        if (crashesBeforeRecording)
            services.recordMark = [](QString, qint64) {};
        return services;
    }

    void signIn()
    {
        QSignalSpy synced(&sdk.localConversationService(), &NimConversationService::syncFinished);
        EXPECT_TRUE(runTask(sdk.loginService().login(credential_.accid, credential_.token, {})).ok());
        EXPECT_TRUE(spinUntil([&] { return synced.count() >= 1; }));
    }

    void signOut() { EXPECT_TRUE(runTask(sdk.loginService().logout()).ok()); }

    QString conversationId(const QString &teamId) const
    {
        return joinNimConversationId(credential_.accid, NimConversationType::Team, teamId);
    }
    bool hasConversation(const QString &teamId)
    {
        return runTask(sdk.localConversationService().getConversation(conversationId(teamId))).ok();
    }
    // Every message this device keeps of the team (team notices too), or only the texts.
    int localMessages(const QString &teamId, bool textsOnly = false)
    {
        NimMessageListOption option;
        option.conversationId = conversationId(teamId);
        option.onlyLocal = true;
        const NimResult<QList<NimMessage>> list = runTask(sdk.messageService().getMessageList(option));
        if (!list.ok() || !list.data)
            return -1;
        return int(std::count_if(list.data->begin(), list.data->end(), [textsOnly](const NimMessage &message) {
            return !textsOnly || message.messageType == NimMessageType::Text;
        }));
    }
    int localTexts(const QString &teamId) { return localMessages(teamId, true); }
    bool markedCleared(const QString &teamId) const
    {
        return clearStore.clearedAt(credential_.accid, conversationId(teamId)).has_value();
    }

    StandInNimSdk sdk;
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    ChatClearStore clearStore{storage};
    StaleTeamConversationController stale;
    MemoryWipeBus bus;
    NoticeWatch watch{QStringLiteral("群记忆销毁监听未挂上: ")};
    QStringList wiped;
    QList<NimCustomNotification> received; // every custom notification, wipes and others
    bool crashesBeforeRecording = false;

private:
    ManualTime &time_;
    NimLoginCredential credential_;
};

// 群主 owns a team in which 管理员 is a manager and 成员 and 路人 are plain members, on the
// development server; each member's device is made on demand.
class MemoryWipeDevTest : public ::testing::Test
{
protected:
    MemoryWipeDevTest()
    {
        EXPECT_TRUE(dev.start());
        client = std::make_unique<IoCoreClient>(dev.apiBase(), time);
        owner = signUp(QStringLiteral("owner@example.test"), QStringLiteral("群主"));
        manager = signUp(QStringLiteral("manager@example.test"), QStringLiteral("管理员"));
        member = signUp(QStringLiteral("member@example.test"), QStringLiteral("成员"));
        plain = signUp(QStringLiteral("plain@example.test"), QStringLiteral("路人"));
        for (const SessionInfo *other : {&manager, &member, &plain})
            befriend(owner, *other);
        team = runTask(client->createTeam(owner.token, QStringLiteral("周末爬山"),
                                          {manager.accid, member.accid, plain.accid}));
        runTask(client->addTeamManager(owner.token, team.teamId, manager.accid));
    }

    ~MemoryWipeDevTest() override
    {
        devices.clear();
        client.reset();
    }

    SessionInfo signUp(const QString &email, const QString &nickname)
    {
        dev.accounts().create(email, nickname, kWipePassword);
        return runTask(client->login(kDesktopDeviceName, email, kWipePassword, QStringLiteral("windows"), QString(),
                                     QStringLiteral("device-1")));
    }

    // The server lets only friends share a team.
    void befriend(const SessionInfo &a, const SessionInfo &b)
    {
        const FriendRequestItem request = runTask(client->friendRequestCreate(a.token, std::nullopt, b.accid));
        runTask(client->friendRequestAccept(b.token, request.id));
    }

    WipeDevice &device(const SessionInfo &session)
    {
        const NimLoginCredential credential = runTask(client->fetchNimToken(session.token, false));
        devices.push_back(std::make_unique<WipeDevice>(dev, time, credential));
        devices.back()->signIn();
        return *devices.back();
    }

    // What the owner says in the team, through the IM service as the owner.
    void ownerSays(const QString &text)
    {
        NimMessage message;
        message.messageType = NimMessageType::Text;
        message.text = text;
        ASSERT_TRUE(dev.im()
                        .messages()
                        .send(owner.accid, QString(), joinNimConversationId(owner.accid, NimConversationType::Team,
                                                                           team.teamId),
                              message)
                        .ok());
    }

    int serverMessagesFor(const QString &accid)
    {
        return int(dev.im().messages().visibleFor(accid, ServiceMessages::keyOf(accid, NimConversationType::Team,
                                                                                 team.teamId))
                       .size());
    }

    // A wipe content handed straight to the account's signed-in clients as `sender` had sent
    // it, past the service's own check (a service that does not check, or a forged push).
    void injectAs(const QString &sender, const QString &receiver, const QString &content)
    {
        const NimCustomNotification notification{sender, team.teamId, NimConversationType::Team, content,
                                                 dev.im().nowMs()};
        for (ServiceConnection *connection : dev.im().sessions().connections(receiver))
            connection->deliverCustomNotifications({notification});
    }

    QString wipeContent(const QString &teamId) const
    {
        return QStringLiteral(R"({"kind":"memory_wipe","team_id":"%1"})").arg(teamId);
    }

    ManualTime time;
    DevServer dev{DevServer::Options{}, time, time};
    std::unique_ptr<IoCoreClient> client;
    SessionInfo owner;
    SessionInfo manager;
    SessionInfo member;
    SessionInfo plain;
    TeamProfile team;
    std::vector<std::unique_ptr<WipeDevice>> devices;
};

TEST_F(MemoryWipeDevTest, AnOwnersOrAManagersWipeClearsAMembersDeviceAndTheServer)
{
    for (const SessionInfo *wiper : {&owner, &manager}) {
        WipeDevice &phone = device(member);
        ownerSays(QStringLiteral("周六七点集合"));
        ownerSays(QStringLiteral("带上水"));
        ASSERT_TRUE(spinUntil([&] { return phone.localTexts(team.teamId) == 2; }));
        ASSERT_TRUE(phone.hasConversation(team.teamId));

        runTask(client->wipeTeamMemory(wiper->token, team.teamId, kWipePassword));
        ASSERT_TRUE(spinUntil([&] { return !phone.wiped.isEmpty(); })) << wiper->accid.toStdString();
        EXPECT_EQ(phone.wiped, QStringList{team.teamId});
        EXPECT_TRUE(phone.markedCleared(team.teamId));
        EXPECT_FALSE(phone.hasConversation(team.teamId));
        EXPECT_EQ(phone.localMessages(team.teamId), 0);
        EXPECT_TRUE(phone.stale.contains(team.teamId)) << "the team is hidden from the list";
        EXPECT_EQ(serverMessagesFor(member.accid), 0) << "the service keeps none of the team's messages";
        EXPECT_EQ(serverMessagesFor(owner.accid), 0);
        phone.signOut();
    }
}

TEST_F(MemoryWipeDevTest, AMemberOfflineAtTheWipeClearsAtTheNextSignIn)
{
    WipeDevice &phone = device(member);
    ownerSays(QStringLiteral("周六七点集合"));
    ASSERT_TRUE(spinUntil([&] { return phone.localTexts(team.teamId) == 1; }));
    phone.signOut();

    runTask(client->wipeTeamMemory(manager.token, team.teamId, kWipePassword));
    EXPECT_TRUE(phone.wiped.isEmpty());
    EXPECT_FALSE(phone.markedCleared(team.teamId));

    phone.signIn();
    ASSERT_TRUE(spinUntil([&] { return !phone.wiped.isEmpty(); }));
    EXPECT_TRUE(phone.markedCleared(team.teamId));
    EXPECT_FALSE(phone.hasConversation(team.teamId)) << "the sign-in's sync does not bring it back";
    EXPECT_EQ(phone.localMessages(team.teamId), 0);
    EXPECT_TRUE(phone.stale.contains(team.teamId));

    // Delivered once: the next sign-in keeps what was said since.
    phone.signOut();
    phone.wiped.clear();
    phone.signIn();
    ownerSays(QStringLiteral("改到八点"));
    ASSERT_TRUE(spinUntil([&] { return phone.localTexts(team.teamId) == 1; }));
    EXPECT_TRUE(phone.wiped.isEmpty());
}

// One removed after the wipe still holds what it took, and forgets it; one removed before it
// kept nothing of the team's later history, and hears nothing of it.
TEST_F(MemoryWipeDevTest, AMemberRemovedAfterTheWipeForgetsAndOneRemovedBeforeHearsNothing)
{
    WipeDevice &phone = device(member);
    WipeDevice &gone = device(plain);
    ownerSays(QStringLiteral("周六七点集合"));
    ASSERT_TRUE(spinUntil([&] { return phone.localTexts(team.teamId) == 1 && gone.localTexts(team.teamId) == 1; }));
    phone.signOut();
    gone.signOut();
    runTask(client->removeTeamMember(owner.token, team.teamId, plain.accid));
    time.advance(std::chrono::seconds(1));
    runTask(client->wipeTeamMemory(owner.token, team.teamId, kWipePassword));
    time.advance(std::chrono::seconds(1));
    runTask(client->removeTeamMember(owner.token, team.teamId, member.accid));

    phone.signIn();
    ASSERT_TRUE(spinUntil([&] { return !phone.wiped.isEmpty(); }));
    EXPECT_EQ(phone.localTexts(team.teamId), 0);

    QSignalSpy pushed(&gone.sdk.notificationService(), &NimNotificationService::customNotificationsReceived);
    gone.signIn();
    // A round trip after the sign-in's pushes: a team message to the member's other team.
    const TeamProfile other = runTask(client->createTeam(owner.token, QStringLiteral("另一个群"), {plain.accid}));
    NimMessage message;
    message.messageType = NimMessageType::Text;
    message.text = QStringLiteral("hi");
    ASSERT_TRUE(dev.im()
                    .messages()
                    .send(owner.accid, QString(),
                          joinNimConversationId(owner.accid, NimConversationType::Team, other.teamId), message)
                    .ok());
    ASSERT_TRUE(spinUntil([&] { return gone.localTexts(other.teamId) == 1; }));
    EXPECT_EQ(pushed.count(), 0);
    EXPECT_TRUE(gone.wiped.isEmpty());
    EXPECT_EQ(gone.localTexts(team.teamId), 1);
}

TEST_F(MemoryWipeDevTest, OnlyTheServicesOwnAccountWipesADevice)
{
    WipeDevice &phone = device(member);
    ownerSays(QStringLiteral("周六七点集合"));
    ASSERT_TRUE(spinUntil([&] { return phone.localTexts(team.teamId) == 1; }));
    const int kept = serverMessagesFor(member.accid);

    // The service refuses a plain member at the route and at the IM service's own door.
    EXPECT_THROW(runTask(client->wipeTeamMemory(plain.token, team.teamId, kWipePassword)), CoreException);
    EXPECT_FALSE(dev.im().notices().sendCustomToTeam(plain.accid, team.teamId, wipeContent(team.teamId)).ok());

    // Pushed past the service as anyone but the service's own account (the owner too: a wipe is
    // the service's word, checked when it was ordered), nothing happens; nor with no sender, nor
    // is a blank team id a wipe.
    QSignalSpy pushed(&phone.sdk.notificationService(), &NimNotificationService::customNotificationsReceived);
    injectAs(plain.accid, member.accid, wipeContent(team.teamId));
    injectAs(owner.accid, member.accid, wipeContent(team.teamId));
    injectAs(QString(), member.accid, wipeContent(team.teamId));
    injectAs(QStringLiteral("orvane-official"), member.accid, wipeContent(QStringLiteral("  ")));
    ASSERT_TRUE(spinUntil([&] { return pushed.count() == 4; }));

    EXPECT_TRUE(phone.wiped.isEmpty());
    EXPECT_FALSE(phone.markedCleared(team.teamId));
    EXPECT_TRUE(phone.hasConversation(team.teamId));
    EXPECT_EQ(phone.localTexts(team.teamId), 1);
    EXPECT_FALSE(phone.stale.contains(team.teamId));
    EXPECT_EQ(serverMessagesFor(member.accid), kept);

    // The service's own account, pushed the same way, does wipe.
    injectAs(QStringLiteral("orvane-official"), member.accid, wipeContent(team.teamId));
    ASSERT_TRUE(spinUntil([&] { return !phone.wiped.isEmpty(); }));
    EXPECT_FALSE(phone.hasConversation(team.teamId));
}

// B has one device online and one offline, both holding the team's messages; a manager wipes
// and then steps down. Each device forgets the team once, the one that was offline at its
// next sign-in; one that went down before it recorded the mark gets the wipe again.
TEST_F(MemoryWipeDevTest, EveryDeviceOfAMemberForgetsTheTeamOnceWhateverTheOrderersRoleBecomes)
{
    WipeDevice &online = device(member);
    WipeDevice &offline = device(member);
    WipeDevice &fragile = device(plain);
    for (const char *text : {"一", "二", "三"})
        ownerSays(QString::fromUtf8(text));
    ASSERT_TRUE(spinUntil([&] {
        return online.localTexts(team.teamId) == 3 && offline.localTexts(team.teamId) == 3
               && fragile.localTexts(team.teamId) == 3;
    }));
    offline.signOut();
    fragile.signOut();

    runTask(client->wipeTeamMemory(manager.token, team.teamId, kWipePassword));
    ASSERT_TRUE(spinUntil([&] { return online.wiped.size() == 1; }));
    runTask(client->removeTeamManager(manager.token, team.teamId, manager.accid));
    EXPECT_EQ(online.localTexts(team.teamId), 0);

    offline.signIn();
    ASSERT_TRUE(spinUntil([&] { return offline.wiped.size() == 1; }));
    EXPECT_EQ(offline.localTexts(team.teamId), 0) << "none of the three remain";
    EXPECT_FALSE(offline.hasConversation(team.teamId));
    EXPECT_TRUE(offline.stale.contains(team.teamId)) << "hidden";
    ASSERT_EQ(offline.received.size(), 1);
    EXPECT_EQ(offline.received[0].senderId, QStringLiteral("orvane-official"));
    const std::optional<qint64> mark = memoryWipeMark(offline.received[0].content);
    ASSERT_TRUE(mark);
    EXPECT_EQ(offline.sdk.appliedWipeMark(team.teamId), mark);

    // The online device syncs again and hears of it no more; what is said after it stays.
    online.signOut();
    online.signIn();
    ownerSays(QStringLiteral("改到八点"));
    ASSERT_TRUE(spinUntil([&] { return online.localTexts(team.teamId) == 1; }));
    EXPECT_EQ(online.wiped.size(), 1) << "no second wipe";
    EXPECT_EQ(online.received.size(), 1) << "the wipe, then nothing more of it";

    // A device that goes down after the steps but before it records the mark gets the wipe
    // again at its next sync, and then keeps what was said since.
    fragile.crashesBeforeRecording = true;
    fragile.signIn();
    ASSERT_TRUE(spinUntil([&] { return fragile.wiped.size() == 1; }));
    EXPECT_EQ(fragile.localTexts(team.teamId), 1) << "the wipe took what came before it, not what came after";
    EXPECT_FALSE(fragile.sdk.appliedWipeMark(team.teamId));
    fragile.signOut();
    fragile.crashesBeforeRecording = false;
    const qsizetype heard = fragile.received.size();
    fragile.signIn();
    ASSERT_TRUE(spinUntil([&] { return fragile.sdk.appliedWipeMark(team.teamId) == mark; }));
    EXPECT_EQ(fragile.received.size(), heard + 1) << "the wipe came again";
    EXPECT_EQ(fragile.localTexts(team.teamId), 1);
}

TEST_F(MemoryWipeDevTest, AWatchInstalledTwiceAppliesAWipeOnce)
{
    WipeDevice &phone = device(member);
    phone.watch.install();
    phone.watch.install();
    ownerSays(QStringLiteral("周六七点集合"));
    ASSERT_TRUE(spinUntil([&] { return phone.localTexts(team.teamId) == 1; }));
    runTask(client->wipeTeamMemory(owner.token, team.teamId, kWipePassword));
    ASSERT_TRUE(spinUntil([&] { return !phone.wiped.isEmpty(); }));
    // The same wipe again changes nothing: its mark is applied.
    ASSERT_FALSE(phone.received.isEmpty());
    QSignalSpy pushed(&phone.sdk.notificationService(), &NimNotificationService::customNotificationsReceived);
    injectAs(QStringLiteral("orvane-official"), member.accid, phone.received.last().content);
    injectAs(owner.accid, member.accid, QStringLiteral("{}"));
    ASSERT_TRUE(spinUntil([&] { return pushed.count() == 2; }));
    EXPECT_EQ(phone.wiped, QStringList{team.teamId});
}

// Services that need no IM service: each step answers as the case says and is counted.
struct WipeStepsBed
{
    WipeStepsBed()
    {
        runTask(stale.bindAccount(QStringLiteral("me")));
        services.clearIm = [this](YunxinClearHistoryRequest request) -> QCoro::Task<void> {
            clears.append(request);
            return nothing();
        };
        services.teamConversationId = [this](QString teamId) { return idOf(std::move(teamId)); };
        services.removeConversation = [this](QString id) -> QCoro::Task<void> {
            removed.append(id);
            return nothing();
        };
        services.isSystemAccount = [](const QString &account) { return account == QLatin1String("system"); };
        services.staleTeams = [this] { return &stale; };
        services.clearStore = &store;
        services.clock = &time;
        services.bus = &bus;
    }

    static QCoro::Task<void> nothing() { co_return; }
    QCoro::Task<std::optional<QString>> idOf(QString teamId)
    {
        co_return teamId == QLatin1String("t1") ? std::optional<QString>(QStringLiteral(" me|2|t1 ")) : std::nullopt;
    }

    bool apply(const QString &content, const QString &sender = QStringLiteral("system"))
    {
        return runTask(applyMemoryWipeContent(content, sender, services));
    }

    ManualTime time;
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    ChatClearStore store{storage};
    StaleTeamConversationController stale{createStaleTeamConversationStore(storage)};
    MemoryWipeBus bus;
    MemoryWipeServices services;
    QList<YunxinClearHistoryRequest> clears;
    QStringList removed;
};

TEST(MemoryWipeSteps, AWipeWithoutAConversationIdStillHidesTheTeam)
{
    WipeStepsBed bed;
    QSignalSpy wiped(&bed.bus, &MemoryWipeBus::wiped);
    EXPECT_TRUE(bed.apply(QStringLiteral(R"({"kind":"memory_wipe","team_id":" t9 "})")));
    EXPECT_TRUE(bed.clears.isEmpty());
    EXPECT_TRUE(bed.removed.isEmpty());
    EXPECT_TRUE(bed.stale.contains(QStringLiteral("t9")));
    EXPECT_EQ(wiped.count(), 1);
}

TEST(MemoryWipeSteps, TheLocalClearTouchesThisDeviceOnlyAndMarksUnderTheAccount)
{
    WipeStepsBed bed;
    EXPECT_TRUE(bed.apply(QStringLiteral(R"( {"kind":"memory_wipe","team_id":"t1"} )"), QStringLiteral(" system ")));
    ASSERT_EQ(bed.clears.size(), 1);
    EXPECT_EQ(bed.clears[0].conversationId, QStringLiteral("me|2|t1"));
    EXPECT_FALSE(bed.clears[0].deleteRoam);
    EXPECT_FALSE(bed.clears[0].onlineSync);
    EXPECT_EQ(bed.removed, QStringList{QStringLiteral("me|2|t1")});
    EXPECT_EQ(bed.store.clearedAt(QStringLiteral("me"), QStringLiteral("me|2|t1")), bed.time.nowMicros());
    EXPECT_TRUE(bed.stale.contains(QStringLiteral("t1")));
}

TEST(MemoryWipeSteps, ARefusedClearEndsTheWipeWithTheClearsText)
{
    WipeStepsBed bed;
    bed.services.clearIm = [](YunxinClearHistoryRequest) -> QCoro::Task<void> {
        throw StateError(kChatClearFailedText);
    };
    try {
        bed.apply(QStringLiteral(R"({"kind":"memory_wipe","team_id":"t1"})"));
        ADD_FAILURE() << "the wipe went through";
    } catch (const StateError &failure) {
        EXPECT_EQ(failure.message(), kChatClearFailedText);
    }
    EXPECT_TRUE(bed.removed.isEmpty());
    EXPECT_FALSE(bed.stale.contains(QStringLiteral("t1")));
}

// The service checks who ordered a wipe when it is ordered; the device takes a wipe only as the
// service's word, whoever's account sends the content otherwise.
TEST(MemoryWipeSteps, OnlyWipesFromTheServicesOwnAccountApply)
{
    const struct
    {
        const char *content;
        const char *sender;
        bool applies;
    } cases[] = {
        {R"({"kind":"memory_wipe","team_id":"t1"})", "system", true},
        {R"({"kind":"memory_wipe","team_id":"t1","mark":5,"by":"boss"})", " system ", true},
        {R"({"kind":"memory_wipe","team_id":"t1"})", "boss", false},
        {R"({"kind":"memory_wipe","team_id":"t1"})", "helper", false},
        {R"({"kind":"memory_wipe","team_id":"t1"})", "member7", false},
        {R"({"kind":"memory_wipe","team_id":"t1"})", "", false},
        {R"({"kind":"memory_wipe","team_id":"  "})", "system", false},
        {R"({"kind":"memory_wipe","team_id":7})", "system", false},
        {R"({"kind":"memory-wipe","team_id":"t1"})", "system", false},
        {R"(["memory_wipe"])", "system", false},
        {"memory_wipe", "system", false},
    };
    for (const auto &c : cases) {
        WipeStepsBed bed;
        EXPECT_EQ(bed.apply(QString::fromUtf8(c.content), QString::fromUtf8(c.sender)), c.applies)
            << c.content << " from " << c.sender;
        EXPECT_EQ(bed.stale.contains(QStringLiteral("t1")), c.applies) << c.content << " from " << c.sender;
        EXPECT_EQ(bed.clears.size(), c.applies ? 1 : 0) << c.content << " from " << c.sender;
    }
}

// A mark is recorded once every step is done; a mark applied already, or one no later than it,
// changes nothing; a later one applies.
TEST(MemoryWipeSteps, AnAppliedMarkChangesNothingAndALaterOneApplies)
{
    WipeStepsBed bed;
    std::map<QString, qint64> marks;
    bed.services.appliedMark = [&marks](QString teamId) -> std::optional<qint64> {
        const auto found = marks.find(teamId);
        return found == marks.end() ? std::nullopt : std::optional<qint64>(found->second);
    };
    bed.services.recordMark = [&marks](QString teamId, qint64 mark) { marks[teamId] = mark; };
    const QString at5 = QStringLiteral(R"({"kind":"memory_wipe","team_id":"t1","mark":5})");
    EXPECT_TRUE(bed.apply(at5));
    EXPECT_EQ(marks[QStringLiteral("t1")], 5);
    EXPECT_FALSE(bed.apply(at5));
    EXPECT_FALSE(bed.apply(QStringLiteral(R"({"kind":"memory_wipe","team_id":"t1","mark":4})")));
    EXPECT_EQ(bed.clears.size(), 1);
    EXPECT_TRUE(bed.apply(QStringLiteral(R"({"kind":"memory_wipe","team_id":"t1","mark":9})")));
    EXPECT_EQ(marks[QStringLiteral("t1")], 9);
    EXPECT_EQ(bed.clears.size(), 2);

    // A failed step records nothing: the wipe comes again.
    bed.services.clearIm = [](YunxinClearHistoryRequest) -> QCoro::Task<void> { throw StateError(kChatClearFailedText); };
    EXPECT_THROW(bed.apply(QStringLiteral(R"({"kind":"memory_wipe","team_id":"t1","mark":12})")), StateError);
    EXPECT_EQ(marks[QStringLiteral("t1")], 9);
}

} // namespace
} // namespace orvane::test
