/*
 * Checks how one account's other devices are signed out and how being kicked is reported. The kick
 * pass asks the login service for this device's record and the list of signed-in clients, then
 * kicks the others of its series one at a time. Table tests cover the two decisions behind it:
 * which series a client belongs to, and whether a listed client is a target. The last tests follow
 * the opposite direction, from a kicked-offline detail to a KickNotice published through KickHub.
 */
#include "nim_session_fixture.h"

#include "core/transport/kick_hub.h"
#include "im/session/login_clients.h"
#include "im/session/nim_kick_listener.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_login_service.h"
#include "imsdk_client/nim_script.h"
#include "imsdk_service/service_sessions.h"
#include "run_task.h"


namespace orvane::test {
namespace {

class LoginClientsTest : public NimSessionTest
{
protected:
    // Reads the status held by the client itself, so it turns true only once the kick has arrived
    // there. Tests wrap it in spinUntil because that can happen after the kick call has returned.
    static bool signedOut(StandInNimSdk &client) { return client.loginService().loginStatus() == NimLoginStatus::Logout; }

    // This device signed in as ov1 with client type 5, but without the session's own kick pass.
    void signInThisDevice()
    {
        NimInitOptions options;
        options.appKey = appKey();
        options.customClientType = 5;
        ASSERT_TRUE(runTask(sdk.initialize(options)).ok());
        ASSERT_TRUE(runTask(sdk.loginService().login(QStringLiteral("ov1"), tokenOf(QStringLiteral("ov1")), {})).ok());
        settle();
    }
    // Runs one pass directly and returns how many clients it signed out. Passing std::nullopt
    // makes the pass work out the series from this device's own record.
    int kickPass(std::optional<int> customClientType = 5)
    {
        return runTask(kickSameSeriesClients(QPointer<NimLoginService>(&sdk.loginService()), customClientType));
    }
};

TEST_F(LoginClientsTest, ASignInPushesOffOnlyTheOtherClientOfItsSeries)
{
    StandInNimSdk &desktop = otherClient(QStringLiteral("ov1"), 5);
    StandInNimSdk &phone = otherClient(QStringLiteral("ov1"), 8, ClientDevice{NimLoginClientType::Android, QStringLiteral("Android 14")});

    // The session's sign-in runs the kick pass itself, so this test makes no kickPass() call.
    signIn(QStringLiteral("ov1"));
    ASSERT_TRUE(spinUntil([&] { return signedOut(desktop); }));
    // The checks below expect something not to happen, so work still queued gets its turn first;
    // otherwise they could pass too early.
    settle();
    EXPECT_FALSE(signedOut(phone));
    EXPECT_FALSE(signedOut(sdk));
    // One call shows the phone was not even tried. Its status alone would not tell a skipped
    // client from a kick that failed.
    EXPECT_EQ(sdk.script().calls(NimOp::KickOfflineClient), 1);
}

TEST_F(LoginClientsTest, TheKickPassCountsWhatItSignedOut)
{
    StandInNimSdk &desktop = otherClient(QStringLiteral("ov1"), 5);
    // Type 8 is another series, so this client must not add to the count of 1 below.
    otherClient(QStringLiteral("ov1"), 8);
    // Signing in through the session would already remove the desktop and leave this pass nothing
    // to count.
    signInThisDevice();
    EXPECT_EQ(kickPass(), 1);
    EXPECT_TRUE(spinUntil([&] { return signedOut(desktop); }));
}

TEST_F(LoginClientsTest, AFailedKickDoesNotStopTheRest)
{
    StandInNimSdk &older = otherClient(QStringLiteral("ov1"), 5);
    // Has no custom client type, so only its Windows system name places it in series 5.
    StandInNimSdk &old = otherClient(QStringLiteral("ov1"), std::nullopt, ClientDevice{NimLoginClientType::Pc, QStringLiteral("Windows 11")});
    signInThisDevice();
    // Scripted answers are used up in order: the first kick returns an error, the second throws,
    // and the third finds the script empty and goes through. Both kinds of failure must be logged
    // and passed over.
    sdk.script().add(NimOp::KickOfflineClient, NimScriptedAnswer::failure(nimcode::kServerError, QStringLiteral("try later")));
    sdk.script().add(NimOp::KickOfflineClient, NimScriptedAnswer::throwing(nimcode::kServerError, QStringLiteral("broken")));

    // Signs in last and is therefore reached after the two scripted failures. The expected result
    // depends on clients being kicked in the order they signed in.
    StandInNimSdk &newest = otherClient(QStringLiteral("ov1"), 5);
    EXPECT_EQ(kickPass(), 1);
    EXPECT_TRUE(spinUntil([&] { return signedOut(newest); }));
    settle();
    EXPECT_FALSE(signedOut(older));
    EXPECT_FALSE(signedOut(old));
    // Three attempts but a result of 1: failed kicks are attempted and logged, not counted.
    EXPECT_EQ(sdk.script().calls(NimOp::KickOfflineClient), 3);
    EXPECT_TRUE(log.has(QStringLiteral("kick code=500 desc=try later")));
    EXPECT_TRUE(log.has(QStringLiteral("kick code=500 desc=broken")));
}

TEST_F(LoginClientsTest, NothingIsKickedWithoutTheCurrentClientOrTheList)
{
    StandInNimSdk &desktop = otherClient(QStringLiteral("ov1"), 5);
    signInThisDevice();

    // Without its own record the pass cannot tell this device from the others, so it gives up with
    // 0 before kicking.
    sdk.script().add(NimOp::GetCurrentLoginClient, NimScriptedAnswer::failure(nimcode::kServerError, QStringLiteral("no")));
    EXPECT_EQ(kickPass(), 0);
    EXPECT_TRUE(log.has(QStringLiteral("kick 当前端 code=500 desc=no")));

    // The previous scripted answer is spent, so this pass gets its own record and fails one step
    // later, at the list.
    sdk.script().add(NimOp::GetLoginClients, NimScriptedAnswer::failure(nimcode::kServerError, QStringLiteral("down")));
    EXPECT_EQ(kickPass(), 0);
    EXPECT_TRUE(log.has(QStringLiteral("kick 列端 code=500 desc=down")));
    // Checked after both passes: neither failure may lead to a kick based on partial knowledge.
    EXPECT_FALSE(signedOut(desktop));
}

TEST_F(LoginClientsTest, WithoutAClientTypeTheSeriesComesFromThisClientsRecord)
{
    StandInNimSdk &desktop = otherClient(QStringLiteral("ov1"), std::nullopt, ClientDevice{NimLoginClientType::Mac, QStringLiteral("Mac OS X")});
    StandInNimSdk &phone = otherClient(QStringLiteral("ov1"), std::nullopt, ClientDevice{NimLoginClientType::Ios, QStringLiteral("iOS 17")});
    // customClientType stays unset, so neither the options nor the pass names a series, and the
    // records' hints must decide.
    NimInitOptions options;
    options.appKey = appKey();
    ASSERT_TRUE(runTask(sdk.initialize(options)).ok());
    ASSERT_TRUE(runTask(sdk.loginService().login(QStringLiteral("ov1"), tokenOf(QStringLiteral("ov1")), {})).ok());
    // The Mac client counts as desktop and is the one kicked; the iOS client falls into the mobile
    // series and stays.
    EXPECT_EQ(kickPass(std::nullopt), 1);
    EXPECT_TRUE(spinUntil([&] { return signedOut(desktop); }));
    settle();
    EXPECT_FALSE(signedOut(phone));
}

// One set of hints and the series they should give; an empty series means the hints are not enough
// to decide.
struct LoginSeriesHintCase
{
    std::optional<QString> os;
    NimLoginClientType type;
    std::optional<int> series;
};

TEST(LoginClientSeries, HintsNameTheSeries)
{
    // The system name can override the type: "iPad iOS 17" with type Ios is desktop, while plain
    // "iOS 17" is mobile. Type Pc without a system name gives no series, and neither does "Linux",
    // so such clients are not kicked on a guess.
    const LoginSeriesHintCase cases[] = {
        {QStringLiteral("Windows 10"), NimLoginClientType::Unknown, kNimSeriesDesktop},
        {QStringLiteral("Mac OS X"), NimLoginClientType::Unknown, kNimSeriesDesktop},
        {QStringLiteral("mac"), NimLoginClientType::Unknown, kNimSeriesDesktop},
        {std::nullopt, NimLoginClientType::Mac, kNimSeriesDesktop},
        {QStringLiteral("iPad iOS 17"), NimLoginClientType::Ios, kNimSeriesDesktop},
        {QStringLiteral("iPadOS"), NimLoginClientType::Unknown, kNimSeriesDesktop},
        {QStringLiteral("iOS 17"), NimLoginClientType::Unknown, kNimSeriesMobile},
        {QStringLiteral("Android_14"), NimLoginClientType::Unknown, kNimSeriesMobile},
        {std::nullopt, NimLoginClientType::Android, kNimSeriesMobile},
        {std::nullopt, NimLoginClientType::Web, kNimSeriesWeb},
        {QStringLiteral("Chrome"), NimLoginClientType::Web, kNimSeriesWeb},
        {std::nullopt, NimLoginClientType::Pc, std::nullopt},
        {QStringLiteral("Linux"), NimLoginClientType::Unknown, std::nullopt},
    };
    for (const LoginSeriesHintCase &c : cases) {
        NimLoginClient client;
        client.clientId = QStringLiteral("x");
        client.os = c.os;
        client.type = c.type;
        EXPECT_EQ(seriesFromClientHints(client), c.series) << c.os.value_or(QStringLiteral("-")).toStdString() << " "
                                                           << nimLoginClientTypeName(c.type).toStdString();
    }
    EXPECT_EQ(seriesFromClientHints(std::nullopt), std::nullopt);
}

// A listed client, this device's id and series, and whether the client should be kicked.
struct LoginSameSeriesCase
{
    QString clientId;
    std::optional<int> customClientType;
    std::optional<QString> os;
    QString currentId;
    int series;
    bool kick;
};

TEST(LoginClientSeries, OnlyOtherClientsOfTheSameSeriesAreKicked)
{
    // A kick needs two non-empty, different ids and a non-zero series. A custom type decides when
    // present: 5 matches series 5, 8 does not. A missing or zero type falls back to the system
    // name, so type 0 with "Windows 10" still matches 5. With neither hint the client is left
    // alone.
    const LoginSameSeriesCase cases[] = {
        {QStringLiteral("b"), 5, std::nullopt, QStringLiteral("a"), 5, true},
        {QStringLiteral("c"), 8, std::nullopt, QStringLiteral("a"), 5, false},
        {QStringLiteral("a"), 5, std::nullopt, QStringLiteral("a"), 5, false},
        {QStringLiteral(""), 5, std::nullopt, QStringLiteral("a"), 5, false},
        {QStringLiteral("b"), 5, std::nullopt, QStringLiteral(""), 5, false},
        {QStringLiteral("b"), 5, std::nullopt, QStringLiteral("a"), 0, false},
        {QStringLiteral("b"), std::nullopt, QStringLiteral("Windows 10"), QStringLiteral("a"), 5, true},
        {QStringLiteral("b"), 0, QStringLiteral("Windows 10"), QStringLiteral("a"), 5, true},
        {QStringLiteral("b"), std::nullopt, QStringLiteral("Android 14"), QStringLiteral("a"), 5, false},
        {QStringLiteral("b"), std::nullopt, std::nullopt, QStringLiteral("a"), 5, false},
    };
    for (const LoginSameSeriesCase &c : cases) {
        NimLoginClient client;
        client.clientId = c.clientId;
        client.customClientType = c.customClientType;
        client.os = c.os;
        EXPECT_EQ(shouldKickAsSameSeries(client, c.currentId, c.series), c.kick)
            << c.clientId.toStdString() << " / " << c.currentId.toStdString() << " / " << c.series;
    }
}

// Both inputs are optional, because a kick can arrive with no reason or description.
struct NimKickReasonCase
{
    std::optional<NimKickedOfflineReason> reason;
    std::optional<QString> description;
    KickNotice notice;
};

TEST(NimKickNotices, ReasonsAndPayloadsMapToNotices)
{
    const KickNotice elsewhere{AccessHoldKind::Kicked, kKickedElsewhereText};
    const KickNotice kicked{AccessHoldKind::Kicked, kKickedText};
    const KickNotice banned{AccessHoldKind::Banned, kBannedText};
    // A ban in the description outranks the reason code, as JSON of type user_banned or as plain
    // text starting with that word. The JSON reason is trimmed and shown; a blank one, or the
    // plain form, gives the standard ban text. Otherwise Client and ClientExclusive mean signed in
    // elsewhere, and Server or no reason gives the general kick text.
    const NimKickReasonCase cases[] = {
        {NimKickedOfflineReason::ClientExclusive, std::nullopt, elsewhere},
        {NimKickedOfflineReason::Client, QStringLiteral("other device"), elsewhere},
        {NimKickedOfflineReason::Server, QString(), kicked},
        {std::nullopt, std::nullopt, kicked},
        {NimKickedOfflineReason::Server, QStringLiteral(R"({"type":"user_banned","reason":"  违规发言 "})"),
         KickNotice{AccessHoldKind::Banned, QStringLiteral("违规发言")}},
        {NimKickedOfflineReason::ClientExclusive, QStringLiteral(R"({"type":"user_banned","reason":"  "})"), banned},
        {NimKickedOfflineReason::Client, QStringLiteral("user_banned: spam"), banned},
        {NimKickedOfflineReason::Client, QStringLiteral(R"({"type":"other"})"), elsewhere},
    };
    for (const NimKickReasonCase &c : cases) {
        NimKickedOfflineDetail detail;
        detail.reason = c.reason;
        detail.reasonDesc = c.description;
        EXPECT_EQ(kickNoticeOf(detail), c.notice) << c.description.value_or(QStringLiteral("-")).toStdString();
    }
}

class NimKickListenerTest : public NimSessionTest
{
};

TEST_F(NimKickListenerTest, EveryKickReachesTheHubOnceEvenWhenStartedTwice)
{
    QList<KickNotice> notices;
    // Declared after notices, so it is destroyed first and cuts the connection before the list the
    // lambda writes to is gone. The hub is a shared instance that outlives this test.
    QObject context;
    QObject::connect(&KickHub::instance(), &KickHub::noticed, &context,
                     [&](const KickNotice &notice) { notices.append(notice); });
    signIn(QStringLiteral("ov1")); // starts the listener
    // A second start must not add a second subscription, or the one kick below would be appended
    // twice.
    startNimKickListener(sdk);

    service->sessions().kickAccount(QStringLiteral("ov1"), NimKickedOfflineReason::Server,
                                    QStringLiteral(R"({"type":"user_banned","reason":"违规"})"));
    ASSERT_TRUE(spinUntil([&] { return !notices.isEmpty(); }));
    // Waiting ends at the first notice, so a duplicate needs this extra time to show up before the
    // size is checked.
    settle();
    ASSERT_EQ(notices.size(), 1);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(notices.first(), (KickNotice{AccessHoldKind::Banned, QStringLiteral("违规")}));
    runTask(session->logout()); // what the home state does on a kick
    EXPECT_EQ(storedToken(QStringLiteral("ov1")), tokenOf(QStringLiteral("ov1"))) << "a kick keeps the cached token";
}

} // namespace
} // namespace orvane::test
