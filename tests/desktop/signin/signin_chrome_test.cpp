/*
 * Checks the frame around the register and reset flows: step header, card size, the two-panel
 * chrome, and how a flow opens over the sign-in window and returns to it. The first tests build
 * single widgets. The rest share a fixture that puts a real DskSignInWindow into a PageStack with
 * a fake server behind it, opens flows by clicking the window's buttons and then drives their
 * controllers directly. The depth of the stack tells whether a flow is open: 2 with one, 1
 * without.
 */
#include "ui/kit/ovix_button.h"
#include "ui/nav/page_stack.h"
#include "desktop/signin/flows/auth_flow_frame.h"
#include "desktop/signin/flows/auth_step_header.h"
#include "desktop/signin/flows/register_flow_page.h"
#include "desktop/signin/flows/reset_flow_page.h"
#include "desktop/signin/flows/verify_code_panel.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"
#include "core/api/io_core_client.h"
#include "desktop/signin/dsk_flow_open.h"
#include "desktop/signin/dsk_signin_chrome.h"
#include "desktop/signin/dsk_signin_window.h"
#include "desktop/shell/dsk_first_frame.h"
#include "fake_server.h"
#include "im/read/data_source_controller.h"
#include "im/stores/data_source_store.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"
#include "shot.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::FakeReply;
using test::runTask;
using test::spinUntil;

// A fixed device id in the form of a finished coroutine, so the flows never wait for one.
QCoro::Task<QString> chromeDeviceId()
{
    co_return QStringLiteral("dev-1");
}

TEST(AuthStepHeaderTest, HighlightsTheCurrentStepAndMarksItsNumber)
{
    const OvixTheme theme = ovixSnowTheme();
    AuthStepHeader header(theme, 0);
    // Starting at 0 and then moving to 1 tests the update: the old step has to lose its highlight
    // as well as the new one gaining it.
    header.setStep(1);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const bool current = i == 1;
        QLabel *cell = header.cell(i);
        EXPECT_EQ(cell->font().weight(), current ? QFont::DemiBold : QFont::Normal);
        EXPECT_EQ(cell->palette().color(QPalette::WindowText),
                  current ? OvixColors::accent() : theme.colours().textHint);
    }
    // Steps count from 0 in code but from 1 in the mark, so step 1 reads "2".
    EXPECT_EQ(header.findChild<QLabel *>(QStringLiteral("authStepIndex"))->text(), QStringLiteral("2"));
    EXPECT_EQ(header.marker()->font().pixelSize(), 1);
}

// The mark is read by tools, never seen: the header looks the same without it.
TEST(AuthStepHeaderTest, TheStepMarkDrawsNothing)
{
    AuthStepHeader header(ovixSnowTheme(), 1);
    header.resize(360, header.sizeHint().height());
    // Both pictures come from the same widget at the same size, so any difference is due to the
    // mark. Equality also means that hiding it shifts nothing in the layout.
    const QImage marked = header.grab().toImage();
    header.marker()->hide();
    EXPECT_EQ(marked, header.grab().toImage());
}

TEST(AuthFlowFrameTest, CardSizeIsClamped)
{
    // Between the limits the card is the window less 48 in width and 72 in height: 400 by 500
    // gives 352 by 428. A 300 by 300 window would give 252 by 228, so both sides are raised to
    // 280. A large window stops at 440 by 640.
    EXPECT_EQ(authFlowCardSize({300, 300}), QSizeF(280, 280)) << "narrower than 328 stays 280";
    EXPECT_EQ(authFlowCardSize({400, 500}), QSizeF(352, 428));
    EXPECT_EQ(authFlowCardSize({1600, 1200}), QSizeF(440, 640));
    // Repeats the narrow case on a real frame, to show that the layout uses the computed width and
    // does not squeeze the card.
    AuthFlowFrame frame(ovixSnowTheme(), QStringLiteral("注册"), 0, true);
    frame.resize(300, 700);
    frame.show();
    EXPECT_EQ(frame.findChild<QWidget *>(QStringLiteral("win-auth-card"))->width(), 280);
}

TEST(DskAuthChromeTest, PanelsInA1024Window)
{
    const DskAuthChromeGeometry g = dskAuthChromeGeometry(1024);
    // The brand panel takes 39 % of the width: 1024 * 0.39 = 399.36. The widget below has whole
    // pixels and ends up at 399.
    EXPECT_DOUBLE_EQ(g.brandWidth, 399.36);
    EXPECT_DOUBLE_EQ(g.columnWidth, 440);
    DskAuthChrome chrome(ovixSnowTheme(), QStringLiteral("注册"), 0, std::nullopt);
    chrome.resize(1024, 620);
    chrome.show();
    EXPECT_EQ(chrome.brandPanel()->width(), 399);
    EXPECT_EQ(chrome.findChild<QWidget *>(QStringLiteral("authFlowColumn"))->width(), 440);
    EXPECT_TRUE(chrome.findChild<QWidget *>(QStringLiteral("authStepBack")));
    EXPECT_FALSE(chrome.findChild<QWidget *>(QStringLiteral("dsk-auth-close"))) << "no close without ports";
}

// Sets up a signed-out desktop with the sign-in window as the root page. Each test gets its own
// server, ports and stack, so routes and call logs do not carry over.
class DskFlowChromeTest : public ::testing::Test
{
protected:
    DskFlowChromeTest()
    {
        // These are the answers the reset flow needs to run from start to end. A test that
        // registers adds the route for that itself.
        server.on(QStringLiteral("POST /api/v1/auth/reset/begin"), FakeReply::ok(R"({"action_id":9,"code_expires_in":600})"));
        server.on(QStringLiteral("POST /api/v1/auth/reset/complete"), FakeReply::ok());
        server.on(QStringLiteral("POST /api/v1/auth/qr/sessions"), FakeReply::json(503, "{}"));
        stack.resize(1024, 620);
        SignInArgs calls;
        calls.core = core;
        calls.loggedIn = [](SessionInfo) -> QCoro::Task<void> { co_return; };
        calls.sources = &sources;
        calls.sourceStore = store;
        window = new DskSignInWindow(ovixSnowTheme(), calls, ports);
        // The flows get the same client and signed-in callback as the window. Wiring comes before
        // the window is shown, so its buttons can open a flow from the first click.
        dskWireAuthFlows(*window, DskFlowCalls{core, calls.loggedIn, {}, {}, [] { return chromeDeviceId(); }});
        stack.setRoot(window);
        stack.show();
        QCoreApplication::processEvents();
    }

    // Looks through the whole stack by object name, so it finds widgets of the window and of an
    // open flow alike. It returns null when nothing has that name and type; tests assert on pages
    // before using them.
    template<typename T>
    T *find(const QString &key)
    {
        return stack.findChild<T *>(key);
    }

    // The order of the members matters, since each is built from those above it: the client needs
    // the server's address and the sources need the store. The stack comes after all of them and
    // is therefore destroyed first, while what its pages use still exists.
    test::FakeServer server;
    std::shared_ptr<IoCoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl());
    std::shared_ptr<DataSourceStore> store = createDataSourceStore(std::make_shared<MemorySecureStorage>());
    DataSourceController sources{true, store};
    DskPorts ports = createDskPortsFor();
    PageStack stack;
    DskSignInWindow *window = nullptr;
};

// The frame the main window shows before its first page is built is that page's own backdrop:
// the brand panel, the form and the caption strip lie exactly where the sign-in window paints
// them, so the page comes in without a visible jump.
TEST_F(DskFlowChromeTest, TheFirstFrameLiesUnderTheSignInWindowsPanels)
{
    const QImage page = test::keepShot(stack.grab().toImage(), QStringLiteral("signin-page.png"));
    // The same size and pixel ratio as the page's picture, so that one point means the same spot
    // in both.
    QImage first(page.size(), QImage::Format_ARGB32_Premultiplied);
    first.setDevicePixelRatio(page.devicePixelRatio());
    {
        // The painter lives in its own block because it must be finished before the image is saved
        // and its pixels are read.
        QPainter painter(&first);
        paintDskFirstFrame(painter, stack.rect(), DskFirstPage::SignIn, ovixSnowTheme().pageBg);
    }
    test::keepShot(first, QStringLiteral("signin-first-frame.png"));
    // Read from the live window and not computed, so the points at brand - 1 and brand fall on
    // either side of the real edge.
    const int brand = window->findChild<QWidget *>(QStringLiteral("dsk-login-brand"))->width();
    // Points in the plain parts of each panel: either side of the brand panel's edge, the form's
    // far corner, the caption strip and the line under it.
    const QList<QPoint> points{{2, 610}, {brand - 1, 610}, {brand, 610}, {1020, 610}, {brand + 200, 20}, {brand + 200, 41}};
    for (const QPoint &point : points) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(point.x()).arg(point.y()).toStdString());
        // Comparing colour names leaves out alpha and prints readable values such as "#f5f6f7"
        // when a point differs.
        EXPECT_EQ(QColor(first.pixel(point)).name().toStdString(), QColor(page.pixel(point)).name().toStdString());
    }
}

// "找回密码" opens the reset in the chrome; its back steps back until the first step, where
// the window system's back closes it; the close button hides the window and keeps the step.
TEST_F(DskFlowChromeTest, BackAndCloseInTheChrome)
{
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("dsk-login-forgot")), Qt::LeftButton);
    auto *page = find<ResetFlowPage>(QStringLiteral("forgotFlowPage"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->findChild<QWidget *>(QStringLiteral("dsk-auth-chrome")));
    ResetFlowController &flow = page->controller();
    flow.setEmail(QStringLiteral("old@example.com"));
    // Runs against the fake server, whose answer carries an action id; the flow then stands at
    // step 1, which gives the back button a step to return to.
    runTask(flow.begin());
    ASSERT_EQ(flow.step(), 1);

    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("dsk-auth-close")), Qt::LeftButton);
    // Closing goes through the ports and not through the page stack: the tray is told to hide, and
    // the window's size is there to recall. The same page object must still be found afterwards.
    EXPECT_TRUE(ports.tray->callLog().contains(QStringLiteral("hide")));
    ASSERT_TRUE(ports.window->recall());
    EXPECT_EQ(ports.window->recall()->width, 1024);
    EXPECT_EQ(find<ResetFlowPage>(QStringLiteral("forgotFlowPage")), page) << "the flow stays";
    EXPECT_EQ(flow.step(), 1);

    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("authStepBack")), Qt::LeftButton);
    EXPECT_EQ(flow.step(), 0);
    // The button moved the flow back one step but left the page open, so the window and the flow
    // are still both on the stack.
    EXPECT_EQ(stack.depth(), 2);
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_EQ(stack.depth(), 1) << "at the first step the window system's back closes the flow";
    QCoreApplication::processEvents(); // the opening's wait for the flow ends on the next turn
}

TEST_F(DskFlowChromeTest, ResetReturnsToPasswordModeWithTheNotice)
{
    // Typed before the flow opens, to see what the way back does to the form: this address must
    // survive, not the one used for the reset, while the password field must come back empty.
    window->controller().setEmail(QStringLiteral("typed@example.com"));
    window->controller().setPassword(QStringLiteral("something"));
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("dsk-login-forgot")), Qt::LeftButton);
    auto *page = find<ResetFlowPage>(QStringLiteral("forgotFlowPage"));
    ASSERT_TRUE(page);
    ResetFlowController &flow = page->controller();
    flow.setEmail(QStringLiteral("old@example.com"));
    runTask(flow.begin());
    // Moves from the code step to the last step directly, so no code is typed or checked in this
    // test.
    flow.advance();
    flow.setNewPassword(QStringLiteral("N3w-Passw0rd"));
    flow.setConfirmation(QStringLiteral("N3w-Passw0rd"));
    runTask(flow.finish());
    // The notice is set after the flow has closed, in a later turn of the event loop, so it cannot
    // be checked straight after finish(). Once it is there, the depth and mode are settled too.
    ASSERT_TRUE(spinUntil([&] { return window->controller().notice().has_value(); }));
    EXPECT_EQ(stack.depth(), 1);
    EXPECT_EQ(window->controller().mode(), SignInMode::password);
    EXPECT_EQ(window->controller().notice(), kResetDoneText);
    EXPECT_EQ(window->controller().email(), QStringLiteral("typed@example.com"));
    EXPECT_TRUE(window->controller().password().isEmpty());
}

// The flows in the sign-in window's chrome as shown, step by step (kept under
// ORVANE_SNAPSHOT_DIR for a look by eye).
TEST_F(DskFlowChromeTest, Shots)
{
    server.on(QStringLiteral("POST /api/v1/auth/register/begin"), FakeReply::ok(R"({"action_id":12,"code_expires_in":600})"));
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("dsk-login-register")), Qt::LeftButton);
    auto *page = find<RegisterFlowPage>(QStringLiteral("registerFlowPage"));
    ASSERT_TRUE(page);
    RegisterFlowController &flow = page->controller();
    // Pending events run first so that the picture shows the state the controller has just
    // reached.
    const auto shoot = [&](const char *name) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::shotShowsContent(stack, QString::fromLatin1(name))) << name;
    };
    flow.setNickname(QStringLiteral("小明"));
    flow.setEmail(QStringLiteral("new@example.com"));
    // Long enough at eight characters but without a punctuation mark, so begin() must stop with an
    // error and stay on the form step.
    flow.setPassword(QStringLiteral("abcd1234"));
    flow.setConfirmation(QStringLiteral("abcd1234"));
    flow.setAgreed(true);
    runTask(flow.begin());
    shoot("register-0-profile.png");
    EXPECT_EQ(flow.step(), AuthFlowState::kFormStep);
    EXPECT_TRUE(flow.error().has_value()) << "a weak password is named";
    flow.setPassword(QStringLiteral("Passw0rd!"));
    flow.setConfirmation(QStringLiteral("Passw0rd!"));
    // The second try has all three classes and both fields agree, so the request goes out and the
    // flow moves on to the code step.
    runTask(flow.begin());
    shoot("register-1-code.png");
    EXPECT_EQ(flow.step(), AuthFlowState::kCodeStep);
    flow.advance();
    shoot("register-2-finish.png");
    EXPECT_EQ(flow.step(), AuthFlowState::kLastStep);
    // Going back from the last step leads to the code step, not to the form.
    flow.back();
    shoot("register-1-returning.png");
    EXPECT_EQ(flow.step(), AuthFlowState::kCodeStep);
    // Removes the register flow by hand. Processing events lets the opening's wait end before the
    // next flow is opened from the same window.
    stack.pop();
    QCoreApplication::processEvents();

    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("dsk-login-forgot")), Qt::LeftButton);
    auto *reset = find<ResetFlowPage>(QStringLiteral("forgotFlowPage"));
    ASSERT_TRUE(reset);
    reset->controller().setEmail(QStringLiteral("old@example.com"));
    shoot("reset-0-email.png");
    runTask(reset->controller().begin());
    shoot("reset-1-code.png");
    EXPECT_EQ(reset->controller().step(), AuthFlowState::kCodeStep);
    reset->controller().advance();
    // Has all the character classes but only four characters, so it is the length that is refused.
    // finish() must leave the flow on its last step with an error set.
    reset->controller().setNewPassword(QStringLiteral("Ab1!"));
    reset->controller().setConfirmation(QStringLiteral("Ab1!"));
    runTask(reset->controller().finish());
    shoot("reset-2-password.png");
    EXPECT_EQ(reset->controller().step(), AuthFlowState::kLastStep);
    EXPECT_TRUE(reset->controller().error().has_value()) << "a short password is named";
    stack.pop();
    QCoreApplication::processEvents();
    shoot("signin-after-flows.png");
    EXPECT_EQ(stack.depth(), 1);

    // These two frames stand alone, outside the stack. The last argument is the only switch
    // between the phone layout, `false`, and the card, `true`.
    AuthFlowFrame phone(ovixSnowTheme(), QStringLiteral("注册"), 1, false);
    phone.resize(390, 700);
    EXPECT_TRUE(test::shotShowsContent(phone, QStringLiteral("auth-frame-phone.png")));
    AuthFlowFrame card(ovixSnowTheme(), QStringLiteral("找回密码"), 2, true);
    card.resize(1024, 720);
    EXPECT_TRUE(test::shotShowsContent(card, QStringLiteral("auth-frame-card.png")));
}

} // namespace
} // namespace orvane
