/*
 * Tests sign-in by QR code, from creating the code on a loopback server through polling it to an
 * approved session, an expiry or an error. QrLoginController does the work: boot() creates a
 * ticket and polls at once, after which a timer polls every 1.5 seconds until approval or until
 * the 120-second lifetime ends. Time is manual but the HTTP exchange is real, so tests advance the
 * clock and then spin until the running poll has finished. The later tests put QrLoginView on top
 * and check which labels, card and button each state shows.
 */
#include "ui/kit/ovix_button.h"
#include "desktop/signin/flows/qr_login_view.h"
#include "ui/kit/qr_code_card.h"
#include "ui/theme/ovix_theme.h"
#include "core/base/brand.h"
#include "core/api/io_core_client.h"
#include "core/base/ovix_qr.h"
#include "fake_server.h"
#include "manual_time.h"
#include "run_task.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::FakeReply;
using test::FakeServer;
using test::ManualTime;
using test::runTask;
using namespace std::chrono_literals;

// Must look like a well-formed id, because the client refuses to send a poll for a malformed one
// such as \"short\" further down.
const QString kQrId = QStringLiteral("qr_0123456789abcdef");
// Method and path together are the key, both for registering a reply with the server and for
// counting requests.
const QString kCreate = QStringLiteral("POST /api/v1/auth/qr-session");
const QString kPoll = QStringLiteral("GET /api/v1/auth/qr-session/") + kQrId;

// A ticket the controller accepts by default. Passing a blank poll token produces the refused
// kind, and without an address the payload is built from the id.
QByteArray ticketJson(const QString &pollToken = QStringLiteral("poll-secret"), const QString &qrUrl = QString())
{
    // The three-argument arg() replaces all markers in one pass, so a percent sign inside a value
    // is not taken for a marker.
    return QStringLiteral(R"({"qr_id":"%1","qr_url":"%2","poll_token":"%3","expires_in":120})")
        .arg(kQrId, qrUrl, pollToken)
        .toUtf8();
}

FakeReply pending()
{
    return FakeReply::ok(R"({"status":"pending"})");
}

class QrLoginTest : public ::testing::Test
{
protected:
    std::unique_ptr<QrLoginController> open(QrLoginRequest request = {QStringLiteral("Orvane桌面版"), QStringLiteral("windows")})
    {
        // The same manual clock serves both time parameters, so the code's age and the poll timer
        // move together.
        auto qr = std::make_unique<QrLoginController>(
            client, [this](const SessionInfo &session) { sessions.append(session); }, std::move(request), time, time);
        return qr;
    }
    int polls() const { return server.count(kPoll); }
    // Runs the view's boot: the create and the first poll over the loopback.
    void boot(QrLoginController &qr) { runTask(qr.boot()); }
    // One poll period, and the poll it starts.
    void period(QrLoginController &qr)
    {
        time.advance(QrLoginController::kPollPeriod);
        // Waiting matters, because the reply comes over a real socket and is handled only while
        // events are processed. A fatal failure here leaves this helper but not the calling test.
        ASSERT_TRUE(test::spinUntil([&] { return !qr.polling(); }));
    }

    // Has to be declared before client, whose initializer asks it for the base URL.
    FakeServer server;
    std::shared_ptr<IoCoreClient> client = std::make_shared<IoCoreClient>(server.baseUrl());
    ManualTime time;
    QList<SessionInfo> sessions;
};

TEST_F(QrLoginTest, FirstPollAtOnceThenEveryPeriod)
{
    server.on(kCreate, FakeReply::ok(ticketJson()));
    server.on(kPoll, pending());
    auto qr = open();
    boot(*qr);
    EXPECT_EQ(polls(), 1) << "the first poll runs as soon as the code is shown";
    EXPECT_TRUE(qr->ticket());
    EXPECT_FALSE(qr->loading());
    // Request 0 is the create and request 1 the first poll, which carries the token from the
    // ticket in a header.
    EXPECT_EQ(server.requests().at(1).header("X-QR-Poll-Token"), QByteArray("poll-secret"));
    // One millisecond short of the 1500 ms period, to pin down the exact moment of the next poll.
    time.advance(1499ms);
    EXPECT_EQ(polls(), 1);
    time.advance(1ms);
    ASSERT_TRUE(test::spinUntil([&] { return polls() == 2 && !qr->polling(); }));
    period(*qr);
    EXPECT_EQ(polls(), 3);
    const test::RecordedRequest &create = server.requests().first();
    EXPECT_EQ(create.body, QStringLiteral(R"({"platform":"windows","device_name":"Orvane桌面版"})").toUtf8());
    EXPECT_FALSE(create.header("Authorization").size()) << "no bearer on a QR call";
}

TEST_F(QrLoginTest, ClaimedOrBlankApprovalsKeepPolling)
{
    server.on(kCreate, FakeReply::ok(ticketJson()));
    // One reply per poll. The first approval was already claimed and the second has a blank token;
    // only the fourth is complete enough to sign in.
    server.on(kPoll, QList<FakeReply>{
                         FakeReply::ok(R"({"status":"approved","token":"t","accid":"ov1","token_claimed":true})"),
                         FakeReply::ok(R"({"status":"approved","token":"  ","accid":"ov1"})"),
                         FakeReply::ok(R"({"status":"approved","token":"t","accid":""})"),
                         FakeReply::ok(R"({"status":"approved","token":"tok","accid":"ov1","email":"  "})"),
                     });
    auto qr = open();
    // boot() uses up the first reply and the two periods the next two, so no session may exist
    // yet.
    boot(*qr);
    period(*qr);
    period(*qr);
    EXPECT_TRUE(sessions.isEmpty());
    EXPECT_TRUE(qr->pollArmed());
    EXPECT_FALSE(qr->error()) << "a poll that is not approved leaves the error line alone";
    period(*qr);
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions.first(), (SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok"), std::nullopt}))
        << "a blank e-mail gives none";
    EXPECT_TRUE(qr->approved());
    EXPECT_FALSE(qr->pollArmed());
    // Several periods long, to prove that the timer has really stopped.
    time.advance(10s);
    EXPECT_EQ(polls(), 4) << "no polls after approval";
}

TEST_F(QrLoginTest, ApprovalCarriesTheEmail)
{
    server.on(kCreate, FakeReply::ok(ticketJson()));
    server.on(kPoll, FakeReply::ok(R"({"status":"approved","token":"tok","accid":"ov1","email":" li@example.com "})"));
    auto qr = open();
    boot(*qr);
    ASSERT_EQ(sessions.size(), 1);
    // The spaces around the address in the reply are trimmed off.
    EXPECT_EQ(sessions.first().email, QStringLiteral("li@example.com"));
}

TEST_F(QrLoginTest, ExpiresAfter120SecondsAndRefreshStartsOver)
{
    server.on(kCreate, FakeReply::ok(ticketJson()));
    server.on(kPoll, pending());
    auto qr = open();
    boot(*qr);
    // 79 periods of 1.5 seconds reach 118.5 seconds, and with the poll made by boot() that gives
    // 80 polls.
    for (int i = 0; i < 79; ++i)
        period(*qr);
    EXPECT_EQ(polls(), 80);
    EXPECT_FALSE(qr->expired());
    time.advance(QrLoginController::kPollPeriod); // at 120 s
    EXPECT_TRUE(qr->expired()) << "the tick at 120 s expires without polling";
    EXPECT_EQ(polls(), 80);
    EXPECT_FALSE(qr->pollArmed());
    time.advance(30s);
    EXPECT_EQ(polls(), 80);

    // Refreshing is simply another boot(): it creates a second ticket, polls at once (81) and
    // starts a fresh lifetime.
    boot(*qr);
    EXPECT_FALSE(qr->expired());
    EXPECT_EQ(server.count(kCreate), 2);
    EXPECT_EQ(polls(), 81);
    // Jumps to the same 118.5 seconds in one go, then waits for the request still out before the
    // final tick.
    time.advance(118500ms);
    ASSERT_TRUE(test::spinUntil([&] { return !qr->polling(); }));
    EXPECT_FALSE(qr->expired()) << "the new code has its own 120 s";
    time.advance(1500ms);
    EXPECT_TRUE(qr->expired());
}

TEST_F(QrLoginTest, ExpiredStatusExpiresAtOnce)
{
    server.on(kCreate, FakeReply::ok(ticketJson()));
    // The server can end the code before its time: the second poll says expired after a mere 1.5
    // seconds.
    server.on(kPoll, QList<FakeReply>{pending(), FakeReply::ok(R"({"status":"expired"})")});
    auto qr = open();
    boot(*qr);
    period(*qr);
    EXPECT_TRUE(qr->expired());
    EXPECT_FALSE(qr->pollArmed());
}

TEST_F(QrLoginTest, BlankPollTokenIsAnOldServer)
{
    // The create itself succeeds, but without a usable poll token the ticket is thrown away and
    // reported as an error, so no poll is sent.
    server.on(kCreate, FakeReply::ok(ticketJson(QStringLiteral("   "))));
    auto qr = open();
    boot(*qr);
    EXPECT_EQ(qr->error(), QStringLiteral("当前 WebUI 版本过旧，请刷新页面后重试"));
    EXPECT_FALSE(qr->ticket());
    EXPECT_FALSE(qr->loading());
    EXPECT_FALSE(qr->expired());
    EXPECT_EQ(polls(), 0);
    EXPECT_FALSE(qr->pollArmed());
}

TEST_F(QrLoginTest, NoBodyWhenPlatformAndDeviceAreBlank)
{
    server.on(kCreate, FakeReply::ok(ticketJson()));
    server.on(kPoll, pending());
    auto qr = open(QrLoginRequest{QStringLiteral("  "), QString()});
    boot(*qr);
    // Stops here if nothing was sent, since first() below needs at least one request.
    ASSERT_GE(server.requests().size(), 1);
    EXPECT_TRUE(server.requests().first().body.isEmpty());
}

TEST_F(QrLoginTest, CreateFailures)
{
    // Three boots take these in turn: a message worth showing, a blank one, and a connection
    // closed without a reply. The last two fall back to the general text.
    server.on(kCreate, QList<FakeReply>{FakeReply::json(429, R"({"code":429,"msg":"请求太频繁"})"),
                                        FakeReply::json(500, R"({"code":500,"msg":" "})"), FakeReply::close()});
    auto qr = open();
    boot(*qr);
    EXPECT_EQ(qr->error(), QStringLiteral("请求太频繁"));
    EXPECT_FALSE(qr->loading());
    EXPECT_FALSE(qr->ticket());
    boot(*qr);
    EXPECT_EQ(qr->error(), QStringLiteral("二维码获取失败")) << "a blank message is no message";
    boot(*qr);
    // No reply at all: the transport's own text is no message for a person.
    EXPECT_EQ(qr->error(), QStringLiteral("二维码获取失败"));
}

TEST_F(QrLoginTest, PollFailureShowsTheServersWordsAndPollingGoesOn)
{
    server.on(kCreate, FakeReply::ok(ticketJson()));
    // The first poll is refused with a message, the second gets no reply at all. Neither is final,
    // so the timer has to stay armed.
    server.on(kPoll, QList<FakeReply>{FakeReply::json(404, R"({"code":404,"msg":"二维码已失效"})"), FakeReply::close()});
    auto qr = open();
    boot(*qr);
    EXPECT_EQ(qr->error(), QStringLiteral("二维码已失效"));
    EXPECT_TRUE(qr->pollArmed());
    period(*qr);
    EXPECT_FALSE(qr->error()) << "a transport failure clears the line instead of showing its text";
    EXPECT_TRUE(qr->pollArmed());
    // Replaces the replies for this path, so the next period finds an approval.
    server.on(kPoll, FakeReply::ok(R"({"status":"approved","token":"tok","accid":"ov1"})"));
    period(*qr);
    EXPECT_EQ(sessions.size(), 1) << "polling went on";
    EXPECT_TRUE(qr->ticket()) << "the QR stays";
}

TEST_F(QrLoginTest, MalformedQrIdFailsEveryPollWithoutARequest)
{
    server.on(kCreate, FakeReply::ok(R"({"qr_id":"short","qr_url":"","poll_token":"p"})"));
    auto qr = open();
    boot(*qr);
    // The client rejects the id on its own, and the text shown is the one for a code that is no
    // longer valid. The timer still runs, so the next period fails in the same way.
    EXPECT_EQ(qr->error(), QStringLiteral("二维码已失效"));
    period(*qr);
    EXPECT_EQ(server.requests().size(), 1) << "only the create went out";
    EXPECT_FALSE(qr->expired());
}

TEST_F(QrLoginTest, ResultsAfterTheViewIsGoneChangeNothing)
{
    server.on(kCreate, FakeReply::ok(ticketJson()));
    server.on(kPoll, FakeReply::ok(R"({"status":"approved","token":"tok","accid":"ov1"})"));
    auto qr = open();
    test::Started<void> booting(qr->boot());
    // Destroys the controller while boot() is waiting for the create. The coroutine still has to
    // run to its end without polling or reporting a session.
    qr.reset();
    ASSERT_TRUE(booting.waitDone());
    // The create had already been started, so the request may still reach the server; what counts
    // is that its reply changes nothing.
    EXPECT_TRUE(test::spinUntil([&] { return server.requests().size() >= 1; }));
    EXPECT_EQ(polls(), 0);
    EXPECT_TRUE(sessions.isEmpty());
    EXPECT_EQ(time.activeTimers(), 0);
}

TEST(QrPayload, AddressOrWebSignInForm)
{
    // An address in the ticket is used as it stands; without one the payload is built from the
    // session id.
    EXPECT_EQ(qrLoginPayload(QrSessionTicket{kQrId, QStringLiteral("https://x.example/q/1"), QStringLiteral("p")}),
              QStringLiteral("https://x.example/q/1"));
    const QString web = qrLoginPayload(QrSessionTicket{kQrId, QString(), QStringLiteral("p")});
    EXPECT_EQ(web, ovixWebLoginQrData(kQrId));
    EXPECT_TRUE(web.endsWith(QStringLiteral("/webui/qr/") + kQrId));
}

class QrViewTest : public QrLoginTest
{
protected:
    template<typename T>
    T *find(QWidget &root, const QString &key)
    {
        return root.findChild<T *>(key);
    }
};

TEST_F(QrViewTest, StatesOnScreen)
{
    server.on(kCreate, FakeReply::ok(ticketJson()));
    server.on(kPoll, pending());
    // The view boots its controller by itself, so there is no call to boot() here.
    QrLoginView view(ovixSnowTheme(), client, [](const SessionInfo &) {}, qrLoginDesktopOptions(), time, time);
    view.resize(320, 480);
    view.show();
    EXPECT_EQ(view.objectName(), QStringLiteral("dsk-login-qr"));
    auto *creating = find<QLabel>(view, QStringLiteral("qrLoginCreating"));
    auto *card = find<QrCodeCard>(view, QStringLiteral("qrLoginImage"));
    ASSERT_TRUE(creating && card);
    // Checked before any event processing, so the create cannot have been answered yet.
    EXPECT_TRUE(creating->isVisible());
    EXPECT_EQ(creating->text(), QStringLiteral("正在生成二维码"));
    EXPECT_FALSE(card->isVisible());
    // The count alone is not enough: it rises when the server sees the poll, which is before the
    // view has handled the reply.
    ASSERT_TRUE(test::spinUntil([&] { return polls() == 1 && !view.controller().polling(); }));
    EXPECT_FALSE(creating->isVisible());
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->accessibleName(), QStringLiteral("二维码"));
    EXPECT_EQ(card->payload(), ovixWebLoginQrData(kQrId));
    EXPECT_EQ(card->code().size(), QSize(220, 220));
    EXPECT_EQ(find<QLabel>(view, QStringLiteral("qrLoginHint"))->text(), QStringLiteral("用手机扫码确认登录"));
    EXPECT_EQ(find<QLabel>(view, QStringLiteral("qrLoginSubtitle"))->text(), QStringLiteral("二维码 2 分钟内有效"));
    EXPECT_FALSE(find<QLabel>(view, QStringLiteral("qrLoginError"))->isVisible());
    EXPECT_FALSE(find<QLabel>(view, QStringLiteral("qrLoginExpired"))->isVisible());

    // 118.5 + 1.5 seconds reach the lifetime of 120. Waiting in between lets the running poll
    // finish, so that the last tick finds none in progress.
    time.advance(118500ms);
    ASSERT_TRUE(test::spinUntil([&] { return !view.controller().polling(); }));
    time.advance(1500ms);
    EXPECT_TRUE(view.controller().expired());
    EXPECT_FALSE(card->isVisible());
    EXPECT_TRUE(find<QLabel>(view, QStringLiteral("qrLoginExpired"))->isVisible());
    auto *refresh = find<OvixButton>(view, QStringLiteral("qrLoginRefresh"));
    ASSERT_TRUE(refresh && refresh->isEnabled());
    refresh->click();
    // The click switches the display at once, before the server has answered.
    EXPECT_TRUE(creating->isVisible());
    EXPECT_FALSE(refresh->isVisible());
    ASSERT_TRUE(test::spinUntil([&] { return card->isVisible() && !view.controller().polling(); }));
    EXPECT_EQ(server.count(kCreate), 2);
}

TEST_F(QrViewTest, DefaultHintNamesTheBrandAndErrorsArePlainText)
{
    server.on(kCreate, FakeReply::json(400, R"({"code":400,"msg":"<b>坏</b>"})"));
    QrLoginView view(ovixSnowTheme(), client, [](const SessionInfo &) {}, QrLoginViewOptions{}, time, time);
    view.show();
    auto *hint = find<QLabel>(view, QStringLiteral("qrLoginHint"));
    EXPECT_EQ(hint->text(), QStringLiteral("请用 ") + Brand::current().welcomeName
                                + QStringLiteral(" 手机客户端扫码登录 · 仅拉取 24 小时内云端会话数据"));
    // With default options the subtitle label does not exist at all, as opposed to being hidden.
    EXPECT_FALSE(find<QLabel>(view, QStringLiteral("qrLoginSubtitle")));
    auto *error = find<QLabel>(view, QStringLiteral("qrLoginError"));
    ASSERT_TRUE(test::spinUntil([&] { return error->isVisible(); }));
    // The tags must show up literally, since the text comes from the server and plain format keeps
    // it from being rendered.
    EXPECT_EQ(error->text(), QStringLiteral("<b>坏</b>"));
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    EXPECT_FALSE(find<QrCodeCard>(view, QStringLiteral("qrLoginImage"))->isVisible());
    EXPECT_FALSE(find<QLabel>(view, QStringLiteral("qrLoginCreating"))->isVisible());
}

TEST(QrDesktopOptions, WhatTheSignInWindowPasses)
{
    const QrLoginViewOptions options = qrLoginDesktopOptions();
    EXPECT_EQ(options.key, QStringLiteral("dsk-login-qr"));
    EXPECT_EQ(options.platform, QStringLiteral("windows"));
    // The device name follows the current brand, so the expected value is built from it instead of
    // being written out.
    EXPECT_EQ(options.deviceName, Brand::current().displayName + QStringLiteral("桌面版"));
    EXPECT_FALSE(options.scrollable);
    EXPECT_FALSE(options.showBrand);
}

} // namespace
} // namespace orvane
