/*
 * Drives the web login confirmation against a local fake server, through the controller alone and
 * through its page. An approval checks the id first, then posts to the route built from it with
 * the session's token, and ends by closing the page or showing an error. Delayed replies hold a
 * request open while a test clicks again or deletes the page. The fixture gives each test a new
 * server, and the client takes its address, so the server has to be declared first.
 */
#include "core/api/io_core_client.h"
#include "fake_server.h"
#include "phone/weblogin/web_login_confirm_controller.h"
#include "phone/weblogin/web_login_confirm_page.h"
#include "run_task.h"
#include "shot.h"
#include "shot_font.h"
#include "ui/kit/ovix_button.h"
#include "ui/nav/page_stack.h"
#include "ui/theme/ovix_theme.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

class WebLoginConfirmTest : public ::testing::Test
{
protected:
    FakeServer server;
    std::shared_ptr<CoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl());
    SessionInfo session{QStringLiteral("u1"), QStringLiteral("token-1"), std::nullopt};
};

TEST_F(WebLoginConfirmTest, MalformedIdsAreRefusedWithoutARequest)
{
    // Lengths 15 and 81 are refused. The id with the slash has 18 characters, between those two,
    // so it is the slash that fails it: in the route it would start another path segment.
    for (const QString &id : {QString(15, QLatin1Char('a')), QString(81, QLatin1Char('a')),
                              QStringLiteral("abcdefgh/ijklmnopq"), QString()}) {
        SCOPED_TRACE(id.toStdString());
        WebLoginConfirmController controller(core, session, id);
        runTask(controller.approve());
        EXPECT_EQ(controller.error(), QStringLiteral("二维码已失效"));
        EXPECT_FALSE(controller.busy());
    }
    // Checked after the loop, so it covers all four ids: the refusal is made before anything is
    // sent.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(WebLoginConfirmTest, ADoubleClickSendsOneRequestAndClosesWithTrue)
{
    const QString id = QStringLiteral("abcdefghijklmnop-_12");
    const QString route = QStringLiteral("POST /api/v1/auth/qr-session/") + id + QStringLiteral("/approve");
    FakeReply slow = FakeReply::ok();
    // The 150 ms hold keeps the first request open while the second click and the direct call
    // arrive.
    slow.delay = std::chrono::milliseconds(150);
    server.on(route, slow);
    PageStack stack;
    auto *base = new QWidget;
    stack.setRoot(base);
    stack.resize(420, 860);
    // Started lets the presentation run on while the test works the page; it is done once the page
    // has closed.
    Started<void> shown(presentWebLoginConfirm(base, core, id, session));
    auto *page = stack.findChild<WebLoginConfirmPage *>();
    ASSERT_NE(page, nullptr);
    auto *confirm = page->findChild<OvixButton *>(QStringLiteral("webLoginConfirm"));
    confirm->click();
    confirm->click();
    // Calls the controller past the button, so the guard against a second request has to hold
    // there too and not just in the button's state.
    page->controller().approve();
    ASSERT_TRUE(spinUntil([&] { return shown.done(); }));
    EXPECT_EQ(server.count(route), 1);
    EXPECT_EQ(server.last().header("Authorization"), QByteArray("Bearer token-1"));
    EXPECT_EQ(stack.findChild<WebLoginConfirmPage *>(), nullptr);
}

TEST_F(WebLoginConfirmTest, LeavingThePageMidRequestDropsTheResult)
{
    const QString id = QStringLiteral("abcdefghijklmnopqrst");
    // A failure reply, so a late result would have an error to report to the page that is gone.
    FakeReply slow = FakeReply::json(500, R"({"code":500,"msg":"busy"})");
    slow.delay = std::chrono::milliseconds(150);
    server.on(QStringLiteral("POST /api/v1/auth/qr-session/") + id + QStringLiteral("/approve"), slow);
    auto *page = new WebLoginConfirmPage(ovixSnowTheme(), core, session, id);
    page->controller().approve();
    // busy() is already true when approve() first hands back control, so the page is deleted with
    // the request under way.
    ASSERT_TRUE(page->controller().busy());
    delete page;
    // Twice the reply's delay, so the answer falls due after the deletion and any use of the dead
    // page would happen within the test.
    spinUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(WebLoginConfirmTest, TheRefusalShowsUnderTheCopyAtThePhoneWindowSize)
{
    ShotFont font;
    const QString id = QStringLiteral("abcdefghijklmnopqrst");
    server.on(QStringLiteral("POST /api/v1/auth/qr-session/") + id + QStringLiteral("/approve"),
              FakeReply::json(410, R"({"code":410,"msg":"二维码已失效"})"));
    WebLoginConfirmPage page(ovixSnowTheme(), core, session, id);
    page.resize(420, 860);
    page.show();
    // isHidden() reads the label's own flag, while isVisible() would also depend on its parents.
    EXPECT_TRUE(page.findChild<QLabel *>(QStringLiteral("webLoginConfirmError"))->isHidden());
    EXPECT_TRUE(shotShowsContent(page, QStringLiteral("web-login-confirm.png")));
    runTask(page.controller().approve());
    auto *error = page.findChild<QLabel *>(QStringLiteral("webLoginConfirmError"));
    EXPECT_FALSE(error->isHidden());
    EXPECT_EQ(error->text(), QStringLiteral("二维码已失效"));
    // The button takes input again after the refusal, so busy must have been cleared on the
    // failure path too.
    EXPECT_TRUE(page.findChild<OvixButton *>(QStringLiteral("webLoginConfirm"))->takesInput()) << "a retry is offered";
    EXPECT_TRUE(shotShowsContent(page, QStringLiteral("web-login-confirm-refused.png")));
}

} // namespace
} // namespace orvane::test
