/*
 * Builds the lock, kick and ban pages from an AccessHold and drives them as a user would, finding
 * labels and buttons by object name and clicking them. The lock page runs on a hand-moved clock,
 * so its countdown and the opening of its retry button are checked without waiting. The ban page
 * sends its appeal through a real client to a fake server, and the tests spin the event loop until
 * the controller stops submitting. Leaving a lock or kick page shows as a counter raised by the
 * callback given to it. The last test renders the pages in both themes.
 */
#include "holds/ban_hold_page.h"
#include "holds/kick_hold_page.h"
#include "holds/lock_hold_page.h"
#include "ui/kit/ovix_button.h"
#include "ui/theme/ovix_theme.h"
#include "core/base/core_time.h"
#include "core/api/io_core_client.h"

#include "fake_server.h"
#include "manual_time.h"
#include "run_task.h"
#include "shot.h"

#include <QDir>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <gtest/gtest.h>
#include <memory>

namespace orvane {
namespace {

using test::FakeReply;
using test::runTask;
using test::spinUntil;

// Both the canned answers and the request counts are keyed by this one string, so a test cannot
// count a different route from the one it answers.
const QString kAppealRoute = QStringLiteral("POST /api/v1/auth/ban-appeals");

TEST(LockCountdown, TextTable)
{
    // Time left is in microseconds and is cut to whole seconds: 59.999999 s still reads 00:59. The
    // hours part appears from 3600 s on and does not wrap at a day, so 27 hours read 27:00:00. A
    // lock already over, at -5 s, reads 00:00 and not a negative time.
    const struct
    {
        Instant left;
        const char *text;
    } cases[] = {
        {0, "00:00"},
        {-5 * kMicrosPerSecond, "00:00"},
        {(3600 + 2 * 60 + 3) * kMicrosPerSecond, "01:02:03"},
        {59 * kMicrosPerSecond, "00:59"},
        {59 * kMicrosPerSecond + 999'999, "00:59"},
        {3600 * kMicrosPerSecond, "01:00:00"},
        {27 * 3600 * kMicrosPerSecond, "27:00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lockCountdownText(c.left), QString::fromLatin1(c.text)) << c.left;
}

// The end is counted from the manual clock's present time, so the hold must be made before that
// clock is advanced. With nullopt the hold has no end at all, which is not the same as an end of
// zero.
AccessHold lockEndingIn(const test::ManualTime &time, std::optional<Instant> in)
{
    std::optional<Instant> end;
    if (in)
        end = time.nowMicros() + *in;
    return {AccessHoldKind::Locked, QStringLiteral("异常登录"), end, std::nullopt};
}

TEST(LockHoldPage, RetryOpensWithinASecondOfTheEnd)
{
    test::ManualTime time;
    int left = 0;
    // Starts with 2.5 s left, and the checks follow the one-second tick: 1.5 s reads 00:01, 0.5 s
    // still keeps the button shut, and the third tick, half a second past the end, opens it. The
    // page is on the heap so that it can be destroyed before the clock that its timer belongs to.
    auto page = std::make_unique<LockHoldPage>(ovixSnowTheme(), lockEndingIn(time, 2 * kMicrosPerSecond + 500'000),
                                               [&left] { ++left; }, time, time);
    auto *countdown = page->findChild<QLabel *>(QStringLiteral("lockHoldCountdown"));
    auto *retry = page->findChild<OvixButton *>(QStringLiteral("lockHoldRetryButton"));
    ASSERT_TRUE(countdown && retry);
    EXPECT_EQ(countdown->text(), QStringLiteral("00:02"));
    EXPECT_FALSE(retry->isEnabled());
    // A click on a disabled button does nothing in Qt, so it proves only the button's state. The
    // direct call to the controller shows that it refuses an early retry by itself.
    retry->click();
    page->controller().retry();
    EXPECT_EQ(left, 0);

    time.advance(std::chrono::seconds(1));
    EXPECT_EQ(countdown->text(), QStringLiteral("00:01"));
    time.advance(std::chrono::seconds(1));
    EXPECT_FALSE(retry->isEnabled()); // half a second to go
    time.advance(std::chrono::seconds(1));
    EXPECT_EQ(countdown->text(), QStringLiteral("00:00"));
    EXPECT_TRUE(retry->isEnabled());
    retry->click();
    EXPECT_EQ(left, 1);

    page.reset();
    EXPECT_EQ(time.activeTimers(), 0); // the tick goes with the page
}

TEST(LockHoldPage, WithoutAnEndRetryIsOpenAtOnce)
{
    test::ManualTime time;
    int left = 0;
    LockHoldPage page(ovixSnowTheme(), lockEndingIn(time, std::nullopt), [&left] { ++left; }, time, time);
    // A lock without an end shows the same 00:00 as one that is over, and needs no tick to open
    // its button.
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("lockHoldCountdown"))->text(), QStringLiteral("00:00"));
    auto *retry = page.findChild<OvixButton *>(QStringLiteral("lockHoldRetryButton"));
    EXPECT_TRUE(retry->isEnabled());
    retry->click();
    EXPECT_EQ(left, 1);
    // Going back is allowed from a lock, while the ban page below forbids it.
    EXPECT_TRUE(page.backAllowed());
}

TEST(KickHoldPage, LoginButtonLeavesTheHoldAndTheReasonStaysPlain)
{
    int left = 0;
    const AccessHold hold{AccessHoldKind::Kicked, QStringLiteral("<b>别处登录</b>"), std::nullopt, std::nullopt};
    KickHoldPage page(ovixSnowTheme(), hold, [&left] { ++left; });
    auto *reason = page.findChild<QLabel *>(QStringLiteral("accessHoldReason"));
    ASSERT_TRUE(reason);
    // A QLabel left to detect its format would take the tags for rich text and show bold words.
    // Plain format shows the reason letter for letter.
    EXPECT_EQ(reason->textFormat(), Qt::PlainText);
    EXPECT_EQ(reason->text(), hold.message);
    page.findChild<OvixButton *>(QStringLiteral("kickHoldLoginButton"))->click();
    EXPECT_EQ(left, 1);
    EXPECT_EQ(page.objectName(), QStringLiteral("kickHoldPage"));
}

// The ban page over a real client: the appeal goes to the loopback server.
class BanHoldPageTest : public ::testing::Test
{
protected:
    // The order of these members matters: the client needs the server's address, and the page's
    // callback uses the client and the hold. Destruction runs backwards, so the page goes before
    // the things it calls.
    test::FakeServer server;
    IoCoreClient client{server.baseUrl()};
    const AccessHold hold{AccessHoldKind::Banned, QStringLiteral("发布违规内容"), std::nullopt, QStringLiteral("u9")};
    // The callback dereferences the account, so the hold must carry one, here u9.
    std::unique_ptr<BanHoldPage> page = std::make_unique<BanHoldPage>(
        ovixSnowTheme(), hold, [this](QString note) { return client.submitBanAppeal(*hold.accid, note); });

    // These look the widget up through the current page on each call, so they still work after a
    // test puts another page in place. They must not be called once the page is reset.
    QPlainTextEdit *note() const { return page->findChild<QPlainTextEdit *>(QStringLiteral("banHoldAppealNote")); }
    OvixButton *button() const { return page->findChild<OvixButton *>(QStringLiteral("banHoldAppealButton")); }
    QLabel *label(const char *key) const { return page->findChild<QLabel *>(QString::fromLatin1(key)); }
    // Returns right after the click, with an accepted note still being sent; a test that wants the
    // outcome must spin the loop first.
    void appeal(const QString &text)
    {
        note()->setPlainText(text);
        button()->click();
    }
};

TEST_F(BanHoldPageTest, BlankNoteSendsNothing)
{
    appeal(QStringLiteral("  \n "));
    EXPECT_EQ(label("banHoldAppealError")->text(), kBanAppealEmptyText);
    // The page is never shown in these tests, so isVisible would be false for everything. isHidden
    // asks only whether the label itself was hidden.
    EXPECT_FALSE(label("banHoldAppealError")->isHidden());
    EXPECT_FALSE(page->controller().submitting());
    EXPECT_TRUE(button()->isEnabled());
    EXPECT_EQ(server.requests().size(), 0);
    EXPECT_FALSE(page->backAllowed());
}

TEST_F(BanHoldPageTest, AcceptedAppealReplacesTheFormForGood)
{
    server.on(kAppealRoute, FakeReply::ok(R"({"appeal_id":"AP-7"})"));
    appeal(QStringLiteral("  我没有违规  "));
    EXPECT_TRUE(page->controller().submitting());
    EXPECT_FALSE(button()->isEnabled());
    button()->click(); // in flight: no second request
    ASSERT_TRUE(spinUntil([this] { return !page->controller().submitting(); }));

    ASSERT_EQ(server.count(kAppealRoute), 1);
    // The note was typed with two spaces on each side and is sent trimmed.
    EXPECT_EQ(server.last().body, QByteArray(R"({"accid":"u9","note":"我没有违规"})"));
    EXPECT_EQ(label("banHoldAppealDone")->text(), QStringLiteral("申诉已提交（编号 AP-7）。请等待管理员处理。"));
    EXPECT_FALSE(label("banHoldAppealDone")->isHidden());
    EXPECT_FALSE(note()->isVisibleTo(page.get()));
    EXPECT_FALSE(button()->isVisibleTo(page.get()));
    // The button is hidden by now, so the controller is called directly: after an accepted appeal
    // it finishes without a second request.
    runTask(page->controller().submit(QStringLiteral("再来一次")));
    EXPECT_EQ(server.count(kAppealRoute), 1);
}

TEST_F(BanHoldPageTest, FailedAppealKeepsTheNoteAndOpensTheButtonAgain)
{
    server.on(kAppealRoute, FakeReply::json(500, R"({"code":"INTERNAL","message":"boom"})"));
    appeal(QStringLiteral("误封"));
    ASSERT_TRUE(spinUntil([this] { return !page->controller().submitting(); }));
    EXPECT_EQ(label("banHoldAppealError")->text(), kBanAppealFailedText);
    EXPECT_TRUE(button()->isEnabled());
    // The kept text is what the next click sends, so the user can try again without retyping.
    EXPECT_EQ(note()->toPlainText(), QStringLiteral("误封"));
    EXPECT_TRUE(label("banHoldAppealDone")->isHidden());

    server.on(kAppealRoute, FakeReply::ok(R"({"appeal_id":"AP-8"})"));
    button()->click();
    ASSERT_TRUE(spinUntil([this] { return !page->controller().submitting(); }));
    EXPECT_EQ(page->controller().error(), std::nullopt);
    EXPECT_EQ(page->controller().appealId(), QStringLiteral("AP-8"));
}

// Passes an answer on and marks that it came. The task and the flag are parameters taken by value,
// so they live in the coroutine's own frame. Were this body written as a coroutine inside the
// page's lambda, its captures would die with the page while it was still suspended.
QCoro::Task<QString> noteWhenAnswered(QCoro::Task<QString> call, std::shared_ptr<bool> answered)
{
    // A call that throws skips the mark, and the waiting test then fails.
    QString id = co_await std::move(call);
    *answered = true;
    co_return id;
}

TEST_F(BanHoldPageTest, AnswerAfterThePageIsGoneIsDropped)
{
    auto answered = std::make_shared<bool>(false);
    page = std::make_unique<BanHoldPage>(ovixSnowTheme(), hold, [this, answered](QString note) {
        return noteWhenAnswered(client.submitBanAppeal(*hold.accid, note), answered);
    });
    server.on(kAppealRoute, FakeReply::ok(R"({"appeal_id":"AP-9"})"));
    appeal(QStringLiteral("误封"));
    // The event loop does not run between the click and this reset, so the answer can only be
    // handled after the page is gone.
    page.reset();
    // Keeps the test alive until the late answer has come; ending sooner would miss the very
    // moment it is about.
    EXPECT_TRUE(spinUntil([&answered] { return *answered; }));
}

// Set ORVANE_SNAPSHOT_DIR to look at the three pages.
TEST(HoldPageShots, Render)
{
    test::ManualTime time;
    for (const OvixTheme &theme : {ovixSnowTheme(), ovixDarkTheme()}) {
        const QString tag = theme.isDark() ? QStringLiteral("dark") : QStringLiteral("snow");
        const AccessHold ban{AccessHoldKind::Banned, QStringLiteral("多次发布广告信息"), std::nullopt, QStringLiteral("u9")};
        BanHoldPage banPage(theme, ban, [](QString) -> QCoro::Task<QString> { co_return QStringLiteral("AP-1"); });
        // A blank note is refused before anything is sent, so this needs no wait; the accepted
        // appeal below goes through runTask to be finished before its picture is taken.
        banPage.controller().submit(QString()); // shows the blank-note error
        BanHoldPage donePage(theme, ban, [](QString) -> QCoro::Task<QString> { co_return QStringLiteral("AP-1"); });
        runTask(donePage.controller().submit(QStringLiteral("误封")));
        const AccessHold lock{AccessHoldKind::Locked, QStringLiteral("检测到异常登录，账号已临时冻结"),
                              time.nowMicros() + (3600 + 2 * 60 + 3) * kMicrosPerSecond, std::nullopt};
        LockHoldPage lockPage(theme, lock, [] {}, time, time);
        KickHoldPage kickPage(theme, {AccessHoldKind::Kicked, kKickedElsewhereText, std::nullopt, std::nullopt}, [] {});
        // Four pages in two themes give eight pictures, named like hold-ban-done-dark.png.
        const std::pair<QWidget *, QString> pages[] = {{&banPage, QStringLiteral("ban")}, {&donePage, QStringLiteral("ban-done")}, {&lockPage, QStringLiteral("lock")}, {&kickPage, QStringLiteral("kick")}};
        for (const auto &[widget, name] : pages) {
            widget->resize(1024, 680);
            widget->show();
            QCoreApplication::processEvents(); // lets the scroll area settle its bars
            EXPECT_TRUE(test::shotShowsContent(*widget, QStringLiteral("hold-%1-%2.png").arg(name, tag)));
        }
    }
}

} // namespace
} // namespace orvane
