/*
 * Tests desktop sign-in from the controller up to the window, against a fake server, a hand-driven
 * clock and an in-memory source store. The fixture wires these into the arguments a page or window
 * takes and records the sessions and access holds handed back. Most flows go from credentials,
 * through an optional device check, to the data-source pick, and only confirming the pick hands
 * the session over. Window tests reuse the same fixture but act through widgets found by object
 * name, and read the logs of the window and tray ports.
 */
#include "ui/kit/ovix_button.h"
#include "signin/auth_failure_text.h"
#include "desktop/signin/flows/auth_field_row.h"
#include "desktop/signin/flows/auth_line_edit.h"
#include "signin/auth_password_rule.h"
#include "ui/theme/ovix_theme.h"
#include "core/transport/errors.h"
#include "core/api/io_core_client.h"
#include "core/base/json.h"
#include "signin/signin_controller.h"
#include "desktop/signin/dsk_signin_window.h"
#include "fake_server.h"
#include "manual_time.h"
#include "im/read/data_source_controller.h"
#include "im/stores/data_source_store.h"
#include "network_threads.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"
#include "sensitive/security_event_reporter.h"
#include "sensitive/security_event_store.h"
#include "signin/auth_device_id.h"
#include "shot.h"
#include "shot_font.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMap>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::FakeReply;
using test::runTask;
using test::spinUntil;

// The routes are written as method and path, the form in which the fake server registers replies
// and counts requests.
const QString kLoginRoute = QStringLiteral("POST /api/v1/auth/login");
const QString kLimitsRoute = QStringLiteral("GET /api/v1/me/limits");
const QString kSessionRoute = QStringLiteral("GET /api/v1/auth/login/session");
const QString kDeviceId = QStringLiteral("device-1");
// This pair passes the local checks, so a test that uses it always gets as far as the server
// unless the device id is missing.
const QString kGoodEmail = QStringLiteral("user@example.com");
const QString kGoodPassword = QStringLiteral("Passw0rd!");

// Each account's choice in memory; reads and writes fail on demand.
class FlakySourceStore final : public DataSourceStore
{
public:
    QCoro::Task<std::optional<OvixDataSource>> load(std::optional<QString> accid) override
    {
        // The body is a coroutine, so the error is kept in the task and reaches the caller when it
        // awaits the result, as a real failed read would.
        if (failLoad)
            throw StateError(QStringLiteral("read failed"));
        // An account without an entry gives an empty optional, the same as one stored without a
        // choice. A missing account id shares the entry under the empty string.
        co_return choices.value(accid.value_or(QString()));
    }
    QCoro::Task<void> save(std::optional<QString> accid, OvixDataSource source) override
    {
        // Thrown before the insert, so a failed save leaves the earlier choice as it was.
        if (failSave)
            throw StateError(QStringLiteral("write failed"));
        choices.insert(accid.value_or(QString()), source);
        co_return;
    }

    QMap<QString, std::optional<OvixDataSource>> choices;
    bool failLoad = false;
    bool failSave = false;
};

// Holds everything a sign-in page talks to. Tests change the replies, flags or device id here and
// then build a page from calls(), whose callbacks point back into the fixture, so the page must
// not outlive it.
class DskSignInTest : public ::testing::Test
{
protected:
    DskSignInTest()
    {
        // Default replies for the plain success path. A test that needs another answer registers
        // the same route again.
        server.on(kLoginRoute, FakeReply::ok(R"({"accid":"u1","token":"t1"})"));
        server.on(kLimitsRoute, FakeReply::ok(R"({"level":{"pc_days":30}})"));
    }
    // A call a page left on its way ends with the test.
    ~DskSignInTest() override { test::endCallsInFlight(*core); }

    // Builds a fresh set of arguments on each call, while the server, clock, store and records
    // behind them stay shared. Counts and lists therefore run on across several pages in one test.
    SignInArgs calls()
    {
        SignInArgs c;
        c.core = core;
        c.loggedIn = [this](SessionInfo session) -> QCoro::Task<void> {
            // Checked before the append, so a hand-over that fails leaves no session in the list.
            if (failLoggedIn)
                throw StateError(QStringLiteral("session not saved"));
            handed.append(session);
            co_return;
        };
        c.onAccessHold = [this](AccessHold hold) { holds.append(hold); };
        c.sources = &sources;
        // The same store backs the sources controller, so a choice saved through either one is
        // seen by both.
        c.sourceStore = store;
        // A copy: QCoro moves from what it returns.
        c.deviceId = [this]() -> QCoro::Task<QString> { co_return QString(deviceId); };
        c.timers = &time;
        // The desktop window's face: QR first, and the pick after every accepted sign-in.
        c.startMode = SignInMode::qr;
        c.pickSource = true;
        return c;
    }

    // The body of the latest sign-in request (the pick asks for the limits after it).
    Json lastLoginBody() const
    {
        // Searches from the newest request backwards, because the limits request may already
        // follow the login. An empty value comes back when there was no login at all.
        for (auto it = server.requests().crbegin(); it != server.requests().crend(); ++it) {
            if (it->method == "POST" && it->path == QStringLiteral("/api/v1/auth/login"))
                return Json::parse(it->body.toStdString());
        }
        return Json();
    }

    // Types valid credentials and signs in; the pick is shown afterwards.
    void signIn(SignInController &page)
    {
        // Pages start in QR mode, so the mode is switched before the fields are filled.
        page.setMode(SignInMode::password);
        page.setEmail(kGoodEmail);
        page.setPassword(kGoodPassword);
        runTask(page.login());
    }

    // Order matters here: members are built from top to bottom, core needs the server's address
    // and sources needs the store.
    test::FakeServer server;
    test::ManualTime time;
    std::shared_ptr<IoCoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl());
    QString deviceId = kDeviceId;
    std::shared_ptr<FlakySourceStore> store = std::make_shared<FlakySourceStore>();
    DataSourceController sources{true, store};
    QList<SessionInfo> handed;
    QList<AccessHold> holds;
    bool failLoggedIn = false;
};

// What the local checks let through, and exactly what reaches the server.
TEST_F(DskSignInTest, PasswordSignInChecksLocallyAndSendsAsTyped)
{
    struct Case
    {
        const char *name;
        QString email;
        QString password;
        std::optional<QString> error; // none: sent
        QString sentEmail;
    };
    // The length limits are probed from both sides where they bite: 7 is refused, 128 is sent, 129
    // is refused. The fourth case breaks both rules and expects the e-mail text. In the last one
    // the e-mail loses its outer spaces but keeps its capitals, while the password keeps its
    // spaces.
    const QList<Case> cases = {
        {"7 characters", kGoodEmail, QStringLiteral("Abcdef1"), kAuthPasswordShortText, {}},
        {"empty password", kGoodEmail, QString(), kAuthPasswordEmptyText, {}},
        {"129 characters", kGoodEmail, QString(129, u'a'), kAuthPasswordLongText, {}},
        {"invalid e-mail wins", QStringLiteral("user.example.com"), QStringLiteral("short"), kAuthEmailBadText, {}},
        {"128 characters", kGoodEmail, QString(128, u'a'), std::nullopt, kGoodEmail},
        {"capitals kept", QStringLiteral("  Alice@Example.COM "), QStringLiteral(" Pass Word "), std::nullopt,
         QStringLiteral("Alice@Example.COM")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The server is shared by all cases, so the count is compared with its value before this
        // case and not with zero.
        const int before = server.count(kLoginRoute);
        SignInController page(calls());
        page.setMode(SignInMode::password);
        page.setEmail(c.email);
        page.setPassword(c.password);
        runTask(page.login());
        EXPECT_EQ(page.error(), c.error);
        EXPECT_FALSE(page.busy());
        if (c.error) {
            EXPECT_EQ(server.count(kLoginRoute), before) << "nothing is sent";
            continue;
        }
        ASSERT_EQ(server.count(kLoginRoute), before + 1);
        const Json body = Json::parse(server.last().body.toStdString());
        EXPECT_EQ(body.at("email").get<std::string>(), c.sentEmail.toStdString());
        EXPECT_EQ(QString::fromStdString(body.at("password").get<std::string>()), c.password) << "never trimmed";
        EXPECT_EQ(body.at("platform").get<std::string>(), "windows");
        EXPECT_EQ(QString::fromStdString(body.at("device_name").get<std::string>()), kDesktopDeviceName);
        EXPECT_EQ(QString::fromStdString(body.at("device_id").get<std::string>()), kDeviceId);
        // A first sign-in carries no code field at all; it appears only after the server has asked
        // for a device check.
        EXPECT_FALSE(body.contains("code"));
    }
}

TEST_F(DskSignInTest, SuccessShowsThePickAndConfirmHandsTheSessionOver)
{
    SignInController page(calls());
    signIn(page);
    ASSERT_TRUE(page.pending());
    EXPECT_EQ(page.pending()->accid, QStringLiteral("u1"));
    EXPECT_FALSE(page.busy());
    EXPECT_TRUE(page.password().isEmpty()) << "the accepted password is not kept";
    EXPECT_EQ(page.chosen(), OvixDataSource::Local);
    // Sign-in is complete before the limits arrive, so the days have to be waited for. Once they
    // are set, the limits request is also the server's latest, which the header check below relies
    // on.
    ASSERT_TRUE(spinUntil([&] { return page.cloudDays().has_value(); }));
    EXPECT_EQ(page.cloudDays(), 30);
    EXPECT_EQ(server.last().header("Authorization"), QByteArray("Bearer t1"));
    EXPECT_TRUE(handed.isEmpty()) << "nothing is handed over before the pick";

    page.selectSource(OvixDataSource::Auto);
    runTask(page.confirmPick());
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed.first().token, QStringLiteral("t1"));
    EXPECT_EQ(store->choices.value(QStringLiteral("u1")), OvixDataSource::Auto) << "the choice is stored first";
    EXPECT_EQ(sources.accid(), QStringLiteral("u1"));
    // The page stays in the confirming state after success. That state is what makes the second
    // confirm below a no-op, so the session is not handed over twice.
    EXPECT_TRUE(page.confirming()) << "the home replaces the window";

    runTask(page.confirmPick());
    EXPECT_EQ(handed.size(), 1) << "a second confirm does nothing";
}

TEST_F(DskSignInTest, BanAnswerGivesAHoldAndNoErrorLine)
{
    server.on(kLoginRoute, FakeReply::json(403, R"({"code":"USER_BANNED","msg":"账号已被封禁","data":{"accid":"u9"}})"));
    SignInController page(calls());
    signIn(page);
    // A ban is reported through the callback instead of the error line, and the page goes back to
    // idle without a pick.
    ASSERT_EQ(holds.size(), 1);
    EXPECT_EQ(holds.first().kind, AccessHoldKind::Banned);
    EXPECT_FALSE(page.error());
    EXPECT_FALSE(page.pending());
    EXPECT_FALSE(page.busy());
}

TEST_F(DskSignInTest, FailuresAreExplainedAndTheFieldsKept)
{
    struct Case
    {
        const char *name;
        FakeReply reply;
        QString text;
    };
    // One case never gets an answer, the other gets a refusal with a message. Both must leave the
    // typed fields alone so the user can try again.
    const QList<Case> cases = {
        {"no server", FakeReply::close(), kAuthNoServerText},
        {"wrong password", FakeReply::json(401, R"({"code":"E_AUTH","msg":"邮箱或密码不正确"})"),
         QStringLiteral("邮箱或密码不正确。请核对后再登录，或走「找回密码」。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.on(kLoginRoute, c.reply);
        SignInController page(calls());
        signIn(page);
        ASSERT_TRUE(page.error());
        // Only the start of the message is compared, so the page may add further text after it.
        EXPECT_TRUE(page.error()->startsWith(c.text)) << page.error()->toStdString();
        EXPECT_TRUE(holds.isEmpty());
        EXPECT_EQ(page.email(), kGoodEmail);
        EXPECT_EQ(page.password(), kGoodPassword);
        EXPECT_FALSE(page.busy());
        EXPECT_TRUE(page.primaryEnabled()) << "another try is possible";
    }
}

// A refused sign-in reaches the home's security-event reporter; a server out of reach does not.
TEST_F(DskSignInTest, RefusedSignInIsReportedToTheHome)
{
    // Collects what the reporter sends. Each batch is a JSON array of events, hence the two-level
    // indexing in the checks.
    std::vector<Json> batches;
    auto storage = std::make_shared<MemorySecureStorage>(QMap<QString, QString>{{anonDeviceIdKey(), QStringLiteral("dev-1")}});
    auto reporter = std::make_shared<SecurityEventReporter>(
        std::make_shared<SecureSecurityEventStore>(storage), [&batches](Json events) -> QCoro::Task<void> {
            batches.push_back(std::move(events));
            co_return;
        });
    installSecurityEventReporter(reporter);

    // The dropped connection comes first: if it were recorded as an event too, it would show up
    // beside the refusal and break the counts of one below.
    server.on(kLoginRoute, FakeReply::close());
    {
        SignInController page(calls());
        signIn(page);
    }
    server.on(kLoginRoute, FakeReply::json(401, R"({"code":"E_AUTH","msg":"邮箱或密码不正确"})"));
    SignInController page(calls());
    signIn(page);
    ASSERT_TRUE(spinUntil([&] { return !batches.empty(); }));
    // Taken out before the checks that follow, because the sink writes into the local list by
    // reference.
    installSecurityEventReporter(nullptr);
    ASSERT_EQ(batches.size(), 1u) << "only the refusal is an event";
    ASSERT_EQ(batches[0].size(), 1u);
    // The 401 answer with E_AUTH must come out as a login_fail event with the reason bad_password.
    EXPECT_EQ(batches[0][0]["event"], "login_fail");
    EXPECT_EQ(batches[0][0]["reason"], "bad_password");
    EXPECT_EQ(batches[0][0]["platform"], "windows");
    EXPECT_TRUE(page.error()) << "the user still sees the failure";
}

TEST_F(DskSignInTest, TabSwitchKeepsOnlyTheEmail)
{
    server.on(kLoginRoute, FakeReply::json(401, R"({"code":"E_AUTH","msg":"邮箱或密码不正确"})"));
    SignInController page(calls());
    EXPECT_EQ(page.mode(), SignInMode::qr);
    signIn(page);
    // Makes sure there is an error and a kept password to lose before the tab is switched.
    ASSERT_TRUE(page.error());
    page.setMode(SignInMode::qr);
    EXPECT_EQ(page.email(), kGoodEmail);
    EXPECT_TRUE(page.password().isEmpty());
    EXPECT_FALSE(page.error());
    EXPECT_FALSE(page.ready());

    // The reset notice brings the page to password mode by itself, and leaving that mode drops the
    // notice again.
    page.takeResetNotice(QStringLiteral("密码已重置。"));
    EXPECT_EQ(page.mode(), SignInMode::password);
    page.setMode(SignInMode::qr);
    EXPECT_FALSE(page.notice());
}

TEST_F(DskSignInTest, SubmitNeedsBothFieldsAndTheHintFollowsThem)
{
    SignInController page(calls());
    page.setMode(SignInMode::password);
    EXPECT_FALSE(page.primaryEnabled());
    EXPECT_TRUE(page.showEmptyCredentialHint());
    page.setEmail(QStringLiteral("   "));
    // One character is enough here: the button looks only at whether the fields are filled, while
    // length and e-mail form are checked on login.
    page.setPassword(QStringLiteral("x"));
    EXPECT_FALSE(page.primaryEnabled()) << "a blank e-mail counts as empty";
    page.setEmail(QStringLiteral("a"));
    EXPECT_TRUE(page.primaryEnabled());
    EXPECT_FALSE(page.showEmptyCredentialHint());
}

TEST_F(DskSignInTest, PickPreselectsFromTheStoredChoice)
{
    const QList<std::pair<std::optional<OvixDataSource>, OvixDataSource>> cases = {
        {std::nullopt, OvixDataSource::Local},
        {OvixDataSource::Nim, OvixDataSource::Local},
        {OvixDataSource::Core, OvixDataSource::Local},
        {OvixDataSource::Auto, OvixDataSource::Auto},
    };
    for (const auto &[stored, expected] : cases) {
        // Stored before the sign-in, because the preselection is read while the pick is being
        // prepared. Each round overwrites the same account's entry.
        store->choices.insert(QStringLiteral("u1"), stored);
        SignInController page(calls());
        signIn(page);
        ASSERT_TRUE(page.pending());
        EXPECT_EQ(page.chosen(), expected);
    }
}

// A QR approval that lands while a password sign-in prepares its pick yields one pick only.
TEST_F(DskSignInTest, OnePickOnly)
{
    SignInController page(calls());
    page.setMode(SignInMode::password);
    page.setEmail(kGoodEmail);
    page.setPassword(kGoodPassword);
    // The task runs at once up to its first wait, so the page is already busy and the login for u1
    // is still open when the pick for u2 is armed.
    auto login = page.login();
    EXPECT_TRUE(page.busy());
    runTask(page.armPick(SessionInfo{QStringLiteral("u2"), QStringLiteral("t2"), kGoodEmail}));
    // Lets the older login finish with its own accepted session. It must give up quietly: the pick
    // stays with u2, busy is cleared and no error appears.
    runTask(std::move(login));
    ASSERT_TRUE(page.pending());
    EXPECT_EQ(page.pending()->accid, QStringLiteral("u2")) << "the later sign-in does not replace the pick";
    EXPECT_FALSE(page.busy());
    EXPECT_FALSE(page.error());
}

// Whatever fails on the way to the home, the pick becomes usable again with a message.
TEST_F(DskSignInTest, ConfirmFailureAllowsAnotherTry)
{
    struct Case
    {
        const char *name;
        std::function<void()> breakIt;
        SessionInfo session;
    };
    const SessionInfo good{QStringLiteral("u1"), QStringLiteral("t1"), kGoodEmail};
    // Each case breaks a different step of the confirm: reading the stored choice, writing it,
    // handing the session over, and a session that has no token to begin with.
    const QList<Case> cases = {
        {"bind", [this] { store->failLoad = true; }, good},
        {"runtime", [this] { store->failSave = true; }, good},
        {"loggedIn", [this] { failLoggedIn = true; }, good},
        {"session without token", [] {}, SessionInfo{QStringLiteral("u1"), QString(), kGoodEmail}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by the cases, so the previous round's flags and session are
        // cleared first.
        store->failLoad = store->failSave = failLoggedIn = false;
        handed.clear();
        SignInController page(calls());
        // The pick is armed while everything still works. Breaking things earlier could disturb
        // the preselection instead of the confirm that is under test.
        runTask(page.armPick(c.session));
        ASSERT_TRUE(page.pending());
        c.breakIt();
        runTask(page.confirmPick());
        EXPECT_FALSE(page.confirming());
        // All four failures end in the same general text; the user is not told which step failed.
        EXPECT_EQ(page.error(), kAuthNotDoneText);
        EXPECT_TRUE(handed.isEmpty());

        store->failLoad = store->failSave = failLoggedIn = false;
        runTask(page.confirmPick());
        // Clearing the flags repairs the first three cases, so one session is handed over. The
        // session without a token cannot be repaired that way and still yields none.
        EXPECT_EQ(handed.size(), c.session.token.isEmpty() ? 0 : 1) << "the next try goes through";
    }
}

TEST_F(DskSignInTest, LimitsWithoutDaysKeepTheLevelText)
{
    server.on(kLimitsRoute, FakeReply::ok(R"({"level":{"pc_days":0}})"));
    SignInController page(calls());
    signIn(page);
    // The count only shows that the request has arrived, so the event loop runs once more before
    // the days are checked.
    ASSERT_TRUE(spinUntil([&] { return server.count(kLimitsRoute) == 1; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(page.cloudDays());
}

// Builds the refusal that asks for a device check, with the given number as action_id. For
// example, verifyRequired(12) ends in "data":{"action_id":12}.
FakeReply verifyRequired(qint64 actionId)
{
    return FakeReply::json(403, QStringLiteral(R"({"code":"CODE_DEVICE_VERIFY_REQUIRED","msg":"检测到异常登录，请输入发送到邮箱的验证码","data":{"action_id":%1}})")
                                    .arg(actionId)
                                    .toUtf8());
}

// The server wants the mailed code for this device: the panel opens instead of an error line,
// and the code (with the same device id) leads on to the pick.
TEST_F(DskSignInTest, DeviceVerificationTakesTheCodeAndLeadsToThePick)
{
    // The first login gets the demand for a code and the second is accepted, so the same page has
    // to send twice.
    server.on(kLoginRoute, QList<FakeReply>{verifyRequired(0), FakeReply::ok(R"({"accid":"u1","token":"t1"})")});
    SignInController page(calls());
    signIn(page);
    EXPECT_TRUE(page.verifying());
    EXPECT_FALSE(page.error()) << "no error line: the panel asks for the code";
    EXPECT_FALSE(page.pending());
    EXPECT_EQ(page.password(), kGoodPassword) << "kept for the code's sign-in";
    // The countdown for sending the code again starts at 99 and is part of the label.
    EXPECT_EQ(page.resendLabel(), QStringLiteral("重新发送（99）"));
    EXPECT_FALSE(page.primaryEnabled()) << "登录 waits for six digits";
    // The outer spaces are dropped before the digits are counted: " 123456 " enables the button
    // and is sent as 123456.
    page.setCode(QStringLiteral(" 123456 "));
    EXPECT_TRUE(page.primaryEnabled());

    runTask(page.login());
    const Json body = lastLoginBody();
    EXPECT_EQ(body.at("code").get<std::string>(), "123456");
    EXPECT_EQ(QString::fromStdString(body.at("device_id").get<std::string>()), kDeviceId);
    ASSERT_TRUE(page.pending());
    EXPECT_EQ(page.pending()->accid, QStringLiteral("u1"));
    EXPECT_FALSE(page.verifying());
    EXPECT_TRUE(page.password().isEmpty()) << "the accepted password is not kept";
    EXPECT_TRUE(handed.isEmpty()) << "the pick comes first";
}

// An administrator's release signs in again without a code and ends at the pick as well.
TEST_F(DskSignInTest, AReleasedDeviceLeadsToThePick)
{
    server.on(kLoginRoute, QList<FakeReply>{verifyRequired(12), FakeReply::ok(R"({"accid":"u1","token":"t1"})")});
    // The first poll still finds the device held, the second finds it released.
    server.on(kSessionRoute, QList<FakeReply>{FakeReply::ok(R"({"state":"pending","released":false})"),
                                              FakeReply::ok(R"({"state":"pending","released":true})")});
    SignInController page(calls());
    signIn(page);
    ASSERT_TRUE(page.verifying());
    // Waits until the first poll has been answered and nothing is in flight. Moving the clock
    // earlier could pass the moment before the next poll has been set up.
    ASSERT_TRUE(spinUntil([&] { return server.count(kSessionRoute) == 1 && !page.pollInFlight(); }));
    // Polling follows the manual clock, so one interval brings the second answer without any real
    // waiting.
    time.advance(SignInController::kPollInterval);
    ASSERT_TRUE(spinUntil([&] { return page.pending().has_value(); }));
    // One login was refused and one was sent by the page itself after the release. The second
    // carries no code, since nobody typed one.
    EXPECT_EQ(server.count(kLoginRoute), 2);
    EXPECT_FALSE(lastLoginBody().contains("code"));
}

// Without a device id the server could not tell this device from any other: nothing is sent,
// on either face.
TEST_F(DskSignInTest, AnEmptyDeviceIdIsRefusedBeforeTheServer)
{
    for (const bool pick : {true, false}) {
        // An id made only of spaces counts as empty. With two faces and two ids there are four
        // attempts, and the login count must still be zero after the last.
        for (const QString &id : {QString(), QStringLiteral("   ")}) {
            SCOPED_TRACE(pick ? "desktop" : "phone");
            // The device id callback reads this field when it is called, so setting it here is
            // enough for the page built below.
            deviceId = id;
            SignInArgs args = calls();
            args.pickSource = pick;
            SignInController page(std::move(args));
            signIn(page);
            ASSERT_TRUE(page.error());
            EXPECT_TRUE(page.error()->startsWith(kAuthFlowNoDeviceText)) << page.error()->toStdString();
            EXPECT_EQ(server.count(kLoginRoute), 0);
            EXPECT_FALSE(page.busy());
            EXPECT_FALSE(page.pending());
            EXPECT_TRUE(handed.isEmpty());
        }
    }
}

// The window renders the controller: keys, the error line, the tab switch and the caption.
class DskSignInWindowTest : public DskSignInTest
{
protected:
    DskSignInWindow &open()
    {
        // The window gets the fixture's own arguments, so a test can change replies or move the
        // clock while the window is open.
        window = std::make_unique<DskSignInWindow>(ovixSnowTheme(), calls(), createDskPortsFor());
        window->resize(1024, 620);
        window->show();
        QCoreApplication::processEvents();
        return *window;
    }
    template<typename T>
    T *find(const QString &key) const
    {
        // Searches all descendants by object name and gives null when there is none, which some
        // tests use to check that a widget is gone.
        return window->findChild<T *>(key);
    }

    // Belongs to the derived fixture, so it is destroyed before the base ends open calls and
    // releases the server, clock and core that the window uses.
    std::unique_ptr<DskSignInWindow> window;
};

TEST_F(DskSignInWindowTest, ModesErrorLineAndPick)
{
    open();
    ASSERT_TRUE(find<QWidget>(QStringLiteral("dsk-login-qr")));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("dsk-login-qr"))->isVisible());
    EXPECT_FALSE(find<QWidget>(QStringLiteral("dsk-login-password"))->isVisible());

    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("dsk-login-tab-password")), Qt::LeftButton);
    EXPECT_EQ(window->controller().mode(), SignInMode::password);
    // Leaving QR mode removes the view from the window altogether, so the lookup finds nothing.
    // The password form, by contrast, already exists while it is hidden.
    EXPECT_FALSE(find<QWidget>(QStringLiteral("dsk-login-qr"))) << "the QR view stops with its mode";
    EXPECT_TRUE(find<QWidget>(QStringLiteral("authEmptyFieldsHint"))->isVisible());
    auto *primary = find<OvixButton>(QStringLiteral("authPrimaryButton"));
    EXPECT_FALSE(primary->takesInput());

    find<AuthFieldRow>(QStringLiteral("authFieldRowEmail"))->input()->setText(kGoodEmail);
    // Seven characters enable the button but fail the length check on login. The error is
    // therefore set locally, and the label can be read straight after the click.
    find<AuthFieldRow>(QStringLiteral("authFieldRowPassword"))->input()->setText(QStringLiteral("short12"));
    EXPECT_TRUE(primary->takesInput());
    QTest::mouseClick(primary, Qt::LeftButton);
    auto *error = find<QLabel>(QStringLiteral("dsk-login-error"));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), kAuthPasswordShortText);
    // Plain text keeps Qt from reading markup in a message, which may hold text sent by the
    // server.
    EXPECT_EQ(error->textFormat(), Qt::PlainText);

    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("dsk-login-tab-qr")), Qt::LeftButton);
    EXPECT_FALSE(error->isVisible());
    EXPECT_TRUE(find<AuthFieldRow>(QStringLiteral("authFieldRowPassword"))->text().isEmpty());
    EXPECT_EQ(find<AuthFieldRow>(QStringLiteral("authFieldRowEmail"))->text(), kGoodEmail);

    // Raises the error once more through the controller, so that there is one to hide when the
    // pick takes over.
    window->controller().setMode(SignInMode::password);
    window->controller().setPassword(QStringLiteral("short12"));
    runTask(window->controller().login());
    ASSERT_TRUE(window->controller().error());
    runTask(window->controller().armPick(SessionInfo{QStringLiteral("u1"), QStringLiteral("t1"), kGoodEmail}));
    ASSERT_TRUE(find<QWidget>(QStringLiteral("dsk-source-pick")));
    // Several labels may carry this name once the pick is up, so every one found is checked and
    // not just the first.
    for (QLabel *line : window->findChildren<QLabel *>(QStringLiteral("dsk-login-error")))
        EXPECT_FALSE(line->isVisible()) << "the form's error does not follow into the pick";
    EXPECT_TRUE(find<QWidget>(QStringLiteral("dsk-source-pick"))->isVisible());
    EXPECT_FALSE(find<QWidget>(QStringLiteral("dsk-login-tab-qr"))->isVisible());
}

// A device-verification account signs in through the window: typed credentials, the code
// panel with its countdown, the mailed code, then the pick.
TEST_F(DskSignInWindowTest, DeviceVerificationAccountSignsInWithTheCode)
{
    server.on(kLoginRoute, QList<FakeReply>{verifyRequired(0), FakeReply::ok(R"({"accid":"u1","token":"t1"})")});
    open();
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("dsk-login-tab-password")), Qt::LeftButton);
    // The panel is part of the form from the start and only hidden, so this pointer stays usable
    // through the whole sign-in.
    auto *panel = find<QWidget>(QStringLiteral("deviceVerifyPanel"));
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->isVisible());
    find<AuthFieldRow>(QStringLiteral("authFieldRowEmail"))->input()->setText(kGoodEmail);
    find<AuthFieldRow>(QStringLiteral("authFieldRowPassword"))->input()->setText(kGoodPassword);
    auto *primary = find<OvixButton>(QStringLiteral("authPrimaryButton"));
    QTest::mouseClick(primary, Qt::LeftButton);
    // The click starts a real request to the fake server, so the test waits for the page to become
    // idle before it reads the widgets.
    ASSERT_TRUE(spinUntil([&] { return !window->controller().busy(); }));

    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(find<QLabel>(QStringLiteral("deviceVerifyHint"))->text(), QStringLiteral("验证码已发送至 ") + kGoodEmail);
    auto *error = find<QLabel>(QStringLiteral("dsk-login-error"));
    EXPECT_FALSE(error->isVisible()) << error->text().toStdString();
    auto *resend = find<OvixButton>(QStringLiteral("deviceVerifyResend"));
    EXPECT_EQ(resend->text(), QStringLiteral("重新发送（99）"));
    EXPECT_FALSE(resend->takesInput());
    // One second on the manual clock takes the countdown from 99 to 98, and the label must follow
    // without a real delay.
    time.advance(std::chrono::seconds(1));
    EXPECT_EQ(resend->text(), QStringLiteral("重新发送（98）"));
    EXPECT_FALSE(primary->takesInput()) << "登录 waits for the code";

    auto *code = find<AuthFieldRow>(QStringLiteral("deviceVerifyCode"));
    ASSERT_TRUE(code);
    // Typed key by key so that the field's own filter is at work: the letter in 12a3456 is dropped
    // and six digits remain, enough to enable the button.
    QTest::keyClicks(code->input(), QStringLiteral("12a3456"));
    EXPECT_EQ(code->text(), QStringLiteral("123456")) << "digits only";
    ASSERT_TRUE(primary->takesInput());
    QTest::mouseClick(primary, Qt::LeftButton);
    // The second login is a request as well, so the wait lasts until a pick widget can be found in
    // the window.
    ASSERT_TRUE(spinUntil([&] { return find<QWidget>(QStringLiteral("dsk-source-pick")) != nullptr; }));
    EXPECT_EQ(lastLoginBody().at("code").get<std::string>(), "123456");
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(DskSignInWindowTest, CaptionButtonsDriveTheWindowPort)
{
    DskSignInWindow &w = open();
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("dsk-login-caption-min")), Qt::LeftButton);
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("dsk-login-caption-close")), Qt::LeftButton);
    // The ports record the calls made on them, so the buttons are checked by these logs and no
    // real window manager or tray is needed.
    const QStringList log = w.ports().window->callLog();
    EXPECT_TRUE(log.contains(QStringLiteral("minimize"))) << log.join(u',').toStdString();
    EXPECT_TRUE(w.ports().tray->callLog().contains(QStringLiteral("hide")))
        << w.ports().tray->callLog().join(u',').toStdString();
    // The window port must have a stored geometry by now, and its width is the 1024 that open()
    // set.
    ASSERT_TRUE(w.ports().window->recall());
    EXPECT_EQ(w.ports().window->recall()->width, 1024);
}

// Closed to the tray from the sign-in window, the window comes back and the program ends from the
// tray: no shell is up to hear it.
TEST_F(DskSignInWindowTest, AfterTheCloseTheTrayOpensTheWindowAndQuits)
{
    DskSignInWindow &w = open();
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("dsk-login-caption-close")), Qt::LeftButton);
    const DskPorts &ports = w.ports();
    // The log must end in the close, so that the entries checked next can come only from the tray
    // actions.
    ASSERT_EQ(ports.window->callLog().last(), QStringLiteral("close:main"));

    // Stands in for the user's choice in the tray menu. No event loop runs before the checks, so
    // the window has to react directly.
    ports.tray->emitTray(DskTrayAction::openMain);
    EXPECT_EQ(ports.window->callLog().last(), QStringLiteral("open:main"));
    EXPECT_EQ(ports.tray->callLog().last(), QStringLiteral("show"));
    ports.tray->emitTray(DskTrayAction::quit);
    EXPECT_EQ(ports.window->callLog().last(), QStringLiteral("quit"));
}

// Set ORVANE_SNAPSHOT_DIR to look at the window in QR mode and in password mode with an error.
TEST_F(DskSignInWindowTest, Shots)
{
    test::ShotFont font;
    DskSignInWindow &w = open();
    // Gives the QR request up to half a second to go out. The result is ignored on purpose: the
    // shot is taken either way.
    spinUntil([&] { return server.count(QStringLiteral("POST /api/v1/auth/qr/sessions")) > 0; }, std::chrono::milliseconds(500));
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::shotShowsContent(w, QStringLiteral("signin-window-qr.png")));
    w.controller().setMode(SignInMode::password);
    w.controller().setEmail(kGoodEmail);
    w.controller().setPassword(QStringLiteral("short12"));
    runTask(w.controller().login());
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::shotShowsContent(w, QStringLiteral("signin-window-password.png")));
    // From here on a login with the good password opens the code panel, which the third shot
    // needs.
    server.on(kLoginRoute, verifyRequired(0));
    w.controller().setPassword(kGoodPassword);
    runTask(w.controller().login());
    // Four digits leave the code incomplete, so the shot shows a half-filled panel.
    w.controller().setCode(QStringLiteral("1234"));
    // Twelve seconds bring the countdown from 99 to 87, so the picture shows it running.
    time.advance(std::chrono::seconds(12));
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::shotShowsContent(w, QStringLiteral("signin-window-verify.png")));
    // Arms the pick directly, without finishing the code, because only the look of the pick
    // matters here.
    runTask(w.controller().armPick(SessionInfo{QStringLiteral("u1"), QStringLiteral("t1"), kGoodEmail}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::shotShowsContent(w, QStringLiteral("signin-window-pick.png")));
}

} // namespace
} // namespace orvane
