/*
 * Tests how operations notices travel from a push to an acknowledged dialog. A host, owned by a
 * page widget, listens to a notice center, binds to an account's stored read state, asks the
 * server for its list and shows queued notices one by one; acknowledged ones are marked in a
 * process-wide ledger and stored. The fixture supplies a hand-driven center, a fake server and a
 * store whose reading can be held back, so a test can stop between two steps and take the page
 * away there. The last tests cover the dialog alone: its completion, sizes and look.
 */
#include "contacts/official_cs_identity.h"
#include "core/api/io_core_client.h"
#include "fake_server.h"
#include "manual_time.h"
#include "notices/notice_center.h"
#include "notices/ops/ops_notice_dialog.h"
#include "notices/ops/ops_notice_host.h"
#include "notices/ops/ops_notice_ledger.h"
#include "ops_notice_texts.h"
#include "run_task.h"
#include "shot.h"
#include "shot_font.h"
#include "ui/kit/ovix_button.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace orvane {
namespace {

using test::FakeReply;
using test::FakeServer;
using test::OpsNoticeTexts;

const QString kNoticesRoute = QStringLiteral("GET /api/v1/notices");

// A notice center the test pushes by hand.
class PushedNotices final : public NoticeCenterSignals
{
public:
    void dispose() override { disposed_ = true; }
    bool disposed() const override { return disposed_; }
    void push(const NoticeEvent &event) { Q_EMIT notice(event); }

private:
    bool disposed_ = false;
};

// The title carries the id, so a heading is enough to tell which notice is on screen. opsNoticeId
// is what makes the event an operations notice; the host ignores an event without it.
NoticeEvent opsPush(qint64 id, const QString &sender = QStringLiteral("CS.Ops"))
{
    NoticeEvent event;
    event.id = QStringLiteral("custom:%1:%2:notice").arg(sender).arg(id);
    event.title = QStringLiteral("公告 %1").arg(id);
    event.text = QStringLiteral("第 %1 条公告的正文。").arg(id);
    event.senderId = sender;
    event.opsNoticeId = id;
    return event;
}

void turnEventLoop()
{
    // One pass may only start work that posts more events, such as a resumed coroutine, so several
    // are made. This is a fixed amount of turning, not a wait: it suits checks that nothing more
    // happens, while spinUntil is for a result that has to arrive.
    for (int turn = 0; turn < 6; ++turn)
        QApplication::processEvents();
}

// The real client, counting the lists it has answered, so that a test knows when a late
// answer has landed.
class CountedNotices final : public RadarNoticeFeedbackApi
{
public:
    explicit CountedNotices(std::shared_ptr<IoCoreClient> core) : core_(std::move(core)) {}

    QCoro::Task<RadarNearby> radarNearby(QString token, double lat, double lng) override
    {
        return core_->radarNearby(std::move(token), lat, lng);
    }
    QCoro::Task<void> radarPresenceDelete(QString token) override { return core_->radarPresenceDelete(std::move(token)); }
    QCoro::Task<OpsNoticePage> listNotices(QString token, int limit, std::optional<qint64> cursor) override
    {
        // Both pointers are copied into the coroutine before it suspends, so nothing after the
        // wait reaches through this object.
        auto core = core_;
        auto answered = answered_;
        try {
            OpsNoticePage page = co_await core->listNotices(std::move(token), limit, cursor);
            // Counted on success and on failure alike, and before the caller gets the page. A test
            // that waits for answered() therefore has to turn the event loop afterwards to let the
            // caller act on the answer.
            ++*answered;
            co_return page;
        } catch (...) {
            ++*answered;
            throw;
        }
    }
    QCoro::Task<OpsNoticeDetail> getNotice(QString token, qint64 noticeId) override
    {
        return core_->getNotice(std::move(token), noticeId);
    }
    QCoro::Task<FeedbackMinePage> listMyFeedback(QString token, std::optional<qint64> cursor) override
    {
        return core_->listMyFeedback(std::move(token), cursor);
    }
    QCoro::Task<void> submitFeedback(QString token, QString content, std::optional<QString> contact,
                                     std::optional<QString> platform, QList<FeedbackImageUpload> images) override
    {
        return core_->submitFeedback(std::move(token), std::move(content), std::move(contact), std::move(platform),
                                     std::move(images));
    }

    int answered() const { return *answered_; }

private:
    std::shared_ptr<IoCoreClient> core_;
    std::shared_ptr<int> answered_ = std::make_shared<int>(0);
};

// The null next_cursor says that no further page follows; an empty id list gives a valid, empty
// page.
QByteArray listReply(const QList<qint64> &ids)
{
    QByteArrayList items;
    for (const qint64 id : ids)
        items.append(QByteArray(R"({"id":)") + QByteArray::number(id) + R"(,"title":"t","summary":"s"})");
    return R"({"items":[)" + items.join(',') + R"(],"next_cursor":null})";
}

class OpsNoticeHostTest : public ::testing::Test
{
protected:
    OpsNoticeHostTest()
    {
        // The ledger is shared by the whole process, so what an earlier test left in it must go
        // before a host binds.
        OpsNoticeLedger::instance().resetForTest();
        server.on(kNoticesRoute, FakeReply::ok(listReply({})));
        page = std::make_unique<QWidget>();
        page->resize(900, 640);
        // Shown because dialog() goes by isVisible(), which is false for a child of a hidden page.
        page->show();
    }
    ~OpsNoticeHostTest() override
    {
        // The order matters: a held store read is let go, the page takes its host with it, and
        // replies still held by the server are answered. Each request the server counted must then
        // have come back through the client before the ledger is cleared.
        texts->release();
        page.reset();
        server.answerHeld(FakeReply::ok(listReply({})));
        // No call is left hanging on the client.
        test::spinUntil([this] { return client->answered() == server.count(kNoticesRoute); });
        OpsNoticeLedger::instance().resetForTest();
    }

    OpsNoticeHostInputs inputs(const QString &account = QStringLiteral("alice"),
                               const QString &token = QStringLiteral("tok-1"))
    {
        OpsNoticeHostInputs in;
        in.notices = &notices;
        in.account = account;
        in.client = client;
        in.token = token;
        // Each host gets a new store over the same texts, which is how a second host in one test
        // reads what the first one wrote.
        in.makeStore = [texts = texts] { return std::make_shared<IoOpsNoticeReadStore>(texts); };
        return in;
    }
    OpsNoticeHost *makeHost(OpsNoticeHostInputs in)
    {
        // The page owns the host. The QPointer goes null when the page is destroyed, which tests
        // check through isNull().
        host = new OpsNoticeHost(page.get(), std::move(in));
        return host;
    }
    // Started and bound, its list answered.
    OpsNoticeHost *readyHost(OpsNoticeHostInputs in)
    {
        makeHost(std::move(in));
        // ready() tells that the account is bound and does not depend on the list: with a server
        // that never replies it still turns true. A test that needs the list has to wait for it
        // separately.
        EXPECT_TRUE(test::spinUntil([this] { return host && host->ready(); }));
        turnEventLoop();
        return host;
    }

    // The dialog on screen; null when there is none.
    OpsNoticeDialog *dialog() const
    {
        for (OpsNoticeDialog *shown : page->findChildren<OpsNoticeDialog *>()) {
            // A dialog that has been dismissed may still be a child of the page for a while, so
            // finding one is not enough.
            if (shown->isVisible())
                return shown;
        }
        return nullptr;
    }
    QString shownHeading() const
    {
        OpsNoticeDialog *shown = dialog();
        if (!shown)
            return QString();
        auto *heading = shown->findChild<QLabel *>(QStringLiteral("opsNoticeHeading"));
        return heading ? heading->text() : QString();
    }
    bool waitForHeading(const QString &heading)
    {
        return test::spinUntil([&] { return shownHeading() == heading; }, std::chrono::seconds(2));
    }
    // Presses "知道了" as a user would, and waits for the dialog to go.
    bool acknowledge()
    {
        OpsNoticeDialog *shown = dialog();
        if (!shown)
            return false;
        auto *ack = shown->findChild<QAbstractButton *>(QStringLiteral("opsNoticeAck"));
        if (!ack)
            return false;
        // The press may hide the dialog or delete it, and a plain pointer would dangle in the
        // second case; both count as gone.
        QPointer<OpsNoticeDialog> gone(shown);
        QTest::mouseClick(ack, Qt::LeftButton);
        return test::spinUntil([&] { return !gone || !gone->isVisible(); }, std::chrono::seconds(2));
    }

    // The client is built from the server's address and the clock, so these two have to be
    // declared before it.
    FakeServer server;
    test::ManualTime time;
    std::shared_ptr<CountedNotices> client =
        std::make_shared<CountedNotices>(std::make_shared<IoCoreClient>(server.baseUrl(), time));
    std::shared_ptr<OpsNoticeTexts> texts = std::make_shared<OpsNoticeTexts>();
    PushedNotices notices;
    std::unique_ptr<QWidget> page;
    QPointer<OpsNoticeHost> host;
};

TEST_F(OpsNoticeHostTest, ShowsOneNoticeAtATimeInArrivalOrderAndIgnoresRepeats)
{
    readyHost(inputs());
    notices.push(opsPush(7));
    ASSERT_TRUE(waitForHeading(QStringLiteral("公告 7")));
    notices.push(opsPush(7));
    notices.push(opsPush(8));
    notices.push(opsPush(8));
    notices.push(opsPush(9));
    // Of the five pushes, 7 is on screen and 8 and 9 wait. queued() leaves out the one being
    // shown, and each acknowledgement below brings up the next.
    turnEventLoop();
    EXPECT_EQ(host->onScreen(), 7);
    EXPECT_EQ(host->queued(), 2) << "the repeat of the one on screen and of a queued one are dropped";
    EXPECT_EQ(page->findChildren<OpsNoticeDialog *>().size(), 1);

    ASSERT_TRUE(acknowledge());
    ASSERT_TRUE(waitForHeading(QStringLiteral("公告 8")));
    ASSERT_TRUE(acknowledge());
    ASSERT_TRUE(waitForHeading(QStringLiteral("公告 9")));
    ASSERT_TRUE(acknowledge());
    turnEventLoop();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_FALSE(host->showing());
    EXPECT_EQ(host->onScreen(), std::nullopt);

    // Read now: pushed again, it stays away.
    notices.push(opsPush(8));
    turnEventLoop();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(host->queued(), 0);
}

TEST_F(OpsNoticeHostTest, APushDuringTheBindWaitsForItAndShowsUnlessStoredAsRead)
{
    struct Case
    {
        const char *what;
        QSet<qint64> stored;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"unread", {1}, true},
        {"stored as read", {1, 5}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the second case would start from the ledger state that the first one left.
        OpsNoticeLedger::instance().resetForTest();
        texts->keep(QStringLiteral("alice"), {c.stored, {}});
        // Holds the store's read until release(), which keeps the host in its bind while the push
        // comes in.
        texts->gate = OneShot();
        page = std::make_unique<QWidget>();
        page->resize(900, 640);
        makeHost(inputs());
        notices.push(opsPush(5));
        turnEventLoop();
        EXPECT_FALSE(host->ready());
        EXPECT_EQ(host->queued(), 1);
        EXPECT_EQ(dialog(), nullptr);

        texts->release();
        ASSERT_TRUE(test::spinUntil([this] { return host->ready(); }));
        turnEventLoop();
        EXPECT_EQ(host->queued(), 0);
        EXPECT_EQ(host->showing(), c.shown);
        // This page is never shown, so dialog(), which looks for a visible one, cannot tell the
        // two cases apart; the child dialogs are counted instead.
        EXPECT_EQ(page->findChildren<OpsNoticeDialog *>().size(), c.shown ? 1 : 0);
        texts->gate.reset();
    }
}

TEST_F(OpsNoticeHostTest, AcknowledgedNoticesStayReadInTheNextRun)
{
    readyHost(inputs());
    // The padded, mixed-case sender is stored as "cs.ops", and later lookups ignore case.
    notices.push(opsPush(7, QStringLiteral("  CS.Ops ")));
    ASSERT_TRUE(waitForHeading(QStringLiteral("公告 7")));
    EXPECT_TRUE(OfficialCsIdentity::instance().matches(QStringLiteral("cs.ops")));
    ASSERT_TRUE(acknowledge());
    turnEventLoop();
    EXPECT_EQ(texts->kept(QStringLiteral("alice")), (OpsNoticeSnapshot{{7}, {QStringLiteral("cs.ops")}}));

    // A new run: the process's state is gone, the stored one is not.
    page.reset();
    // The page has gone first, and its host with it, so no old host is left to write to the
    // cleared ledger.
    OpsNoticeLedger::instance().resetForTest();
    page = std::make_unique<QWidget>();
    page->resize(900, 640);
    readyHost(inputs());
    EXPECT_TRUE(OfficialCsIdentity::instance().matches(QStringLiteral("CS.OPS")));
    notices.push(opsPush(7));
    turnEventLoop();
    EXPECT_EQ(page->findChildren<OpsNoticeDialog *>().size(), 0);
    EXPECT_EQ(host->queued(), 0);

    // Only operations notices are the host's; others neither show nor name a sender.
    NoticeEvent plain = opsPush(11, QStringLiteral("member-1"));
    // The id string keeps the same form as before; only the cleared opsNoticeId sets this event
    // apart from an operations notice.
    plain.opsNoticeId.reset();
    notices.push(plain);
    turnEventLoop();
    EXPECT_EQ(page->findChildren<OpsNoticeDialog *>().size(), 0);
    EXPECT_FALSE(OfficialCsIdentity::instance().matches(QStringLiteral("member-1")));
}

TEST_F(OpsNoticeHostTest, TheUnreadCountCountsOnlyTheServersListedNotices)
{
    server.on(kNoticesRoute, FakeReply::ok(listReply({1, 2, 3})));
    // Unread means listed and not read: of 1, 2 and 3 only 2 is read, which leaves two.
    // Acknowledging 42 changes nothing because it is not listed, while acknowledging 3 brings the
    // count down to 1.
    texts->keep(QStringLiteral("alice"), {{2, 99}, {}});
    readyHost(inputs());
    ASSERT_TRUE(test::spinUntil([] { return OpsNoticeLedger::instance().listed().size() == 3; }));
    EXPECT_EQ(OpsNoticeLedger::instance().unreadCount(), 2) << "99 is read but no longer listed";
    ASSERT_EQ(server.count(kNoticesRoute), 1);
    EXPECT_EQ(server.last().query.queryItemValue(QStringLiteral("limit")), QStringLiteral("50"));
    EXPECT_FALSE(server.last().query.hasQueryItem(QStringLiteral("cursor")));
    EXPECT_TRUE(server.last().header("Authorization").contains("tok-1"));

    notices.push(opsPush(42));
    ASSERT_TRUE(waitForHeading(QStringLiteral("公告 42")));
    EXPECT_EQ(OpsNoticeLedger::instance().unreadCount(), 2) << "an unlisted push does not raise it";
    ASSERT_TRUE(acknowledge());
    notices.push(opsPush(3));
    ASSERT_TRUE(waitForHeading(QStringLiteral("公告 3")));
    ASSERT_TRUE(acknowledge());
    EXPECT_EQ(OpsNoticeLedger::instance().unreadCount(), 1);

    // A failing list keeps the last one.
    server.on(kNoticesRoute, FakeReply::json(500, R"({"code":500,"message":"down"})"));
    // The account stays the same; a new token alone is enough to make the host ask for the list
    // again.
    host->setAccount(QStringLiteral("alice"), QStringLiteral("tok-2"));
    ASSERT_TRUE(test::spinUntil([this] { return server.count(kNoticesRoute) == 2; }));
    turnEventLoop();
    EXPECT_EQ(OpsNoticeLedger::instance().listed(), (QSet<qint64>{1, 2, 3}));
}

TEST_F(OpsNoticeHostTest, WithoutATokenNothingIsListed)
{
    // The host still becomes ready, since binding to the stored read state does not need a token.
    readyHost(inputs(QStringLiteral("alice"), QString()));
    turnEventLoop();
    EXPECT_EQ(server.count(kNoticesRoute), 0);
}

TEST_F(OpsNoticeHostTest, AnotherAccountBindsAnewAndAnotherCenterIsListenedToInstead)
{
    // Only bob has 7 stored as read, so its staying away shows that the host now goes by his state
    // and not by alice's.
    texts->keep(QStringLiteral("bob"), {{7}, {}});
    readyHost(inputs());
    host->setAccount(QStringLiteral("bob"), QStringLiteral("tok-b"));
    ASSERT_TRUE(test::spinUntil([this] { return host->ready(); }));
    notices.push(opsPush(7));
    turnEventLoop();
    EXPECT_EQ(dialog(), nullptr) << "bob has read it";

    PushedNotices other;
    host->setNotices(&other);
    // Pushed through the center the host has left, so it must neither show nor wait in line: the
    // next heading has to be that of 9.
    notices.push(opsPush(8));
    turnEventLoop();
    EXPECT_EQ(dialog(), nullptr);
    other.push(opsPush(9));
    EXPECT_TRUE(waitForHeading(QStringLiteral("公告 9")));
}

TEST_F(OpsNoticeHostTest, NeitherAClickOutsideNorEscClosesTheDialog)
{
    readyHost(inputs());
    notices.push(opsPush(7));
    ASSERT_TRUE(waitForHeading(QStringLiteral("公告 7")));
    OpsNoticeDialog *shown = dialog();
    // The dialog covers the page, and its card is 420 wide in 900, starting at x = 240, so (8, 8)
    // falls on the dimmed part. Esc is sent to the button as well, because keys go to whichever
    // widget has the focus.
    QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(8, 8));
    QTest::keyClick(shown, Qt::Key_Escape);
    QTest::keyClick(shown->ackButton(), Qt::Key_Escape);
    turnEventLoop();
    EXPECT_EQ(dialog(), shown);
    EXPECT_FALSE(OpsNoticeLedger::instance().has(7));
}

TEST_F(OpsNoticeHostTest, ThePageGoingWhileTheDialogIsUpEndsEverythingCleanly)
{
    readyHost(inputs());
    notices.push(opsPush(7));
    notices.push(opsPush(8));
    ASSERT_TRUE(waitForHeading(QStringLiteral("公告 7")));
    // One notice is on screen and one is queued. Losing the page is not an acknowledgement, so 7
    // must stay unread, and the later push must find no host listening.
    page.reset();
    turnEventLoop();
    EXPECT_TRUE(host.isNull());
    EXPECT_FALSE(OpsNoticeLedger::instance().has(7));
    notices.push(opsPush(9));
    turnEventLoop();
}

TEST_F(OpsNoticeHostTest, ThePageGoingDuringTheBindOrTheListChangesNothing)
{
    // During the bind.
    texts->gate = OneShot();
    makeHost(inputs());
    notices.push(opsPush(5));
    page.reset();
    EXPECT_TRUE(host.isNull());
    texts->release();
    turnEventLoop();

    // During the list: its late answer is dropped.
    texts->gate.reset();
    server.on(kNoticesRoute, FakeReply::never());
    page = std::make_unique<QWidget>();
    readyHost(inputs());
    ASSERT_TRUE(test::spinUntil([this] { return server.count(kNoticesRoute) == 1; }));
    page.reset();
    // The reply was held until the page had gone. Waiting for answered() proves that it came back
    // through the client, so the empty listed() below is not just a check made too early.
    server.answerHeld(FakeReply::ok(listReply({1, 2})));
    ASSERT_TRUE(test::spinUntil([this] { return client->answered() == 1; }));
    turnEventLoop();
    EXPECT_TRUE(OpsNoticeLedger::instance().listed().isEmpty());
    EXPECT_EQ(OpsNoticeLedger::instance().unreadCount(), 0);
}

TEST(OpsNoticeDialogShow, CompletesWhenAcknowledgedAfterTheActionOrWhenItsPageGoes)
{
    auto over = std::make_unique<QWidget>();
    over->resize(640, 480);
    over->show();
    int acks = 0;
    bool done = false;
    // The coroutine uses the captured reference after its wait, so the lambda has to be a named
    // local that lives, like done, until the dialog's task has ended.
    auto run = [&done](QCoro::Task<void> task) -> QCoro::Task<void> {
        co_await std::move(task);
        done = true;
    };
    // Copies share one state: settling this one wakes the copy captured by the action.
    OneShot ackGate;
    run(showOpsNoticeDialog(over.get(), opsPush(3), {}, [&acks, ackGate]() -> QCoro::Task<void> {
        ++acks;
        co_await ackGate.wait();
    }));
    auto *dialog = over->findChild<OpsNoticeDialog *>();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->ackButton(), Qt::LeftButton);
    turnEventLoop();
    EXPECT_EQ(acks, 1);
    EXPECT_FALSE(done) << "waits for the action";
    EXPECT_TRUE(dialog->ackButton()->isVisible());
    QTest::mouseClick(dialog->ackButton(), Qt::LeftButton);
    turnEventLoop();
    EXPECT_EQ(acks, 1) << "a busy button takes no second press";
    ackGate.settle();
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    turnEventLoop();
    EXPECT_EQ(over->findChild<OpsNoticeDialog *>(), nullptr);

    done = false;
    run(showOpsNoticeDialog(over.get(), opsPush(4), {}, [&acks]() -> QCoro::Task<void> {
        ++acks;
        co_return;
    }));
    // The page goes without a press. The task must still complete, or its caller would wait
    // forever, and the action must not run, so acks stays at 1.
    over.reset();
    EXPECT_TRUE(test::spinUntil([&] { return done; }));
    EXPECT_EQ(acks, 1);
}

TEST(OpsNoticeDialogGeometry, TheCardFitsTheWindow)
{
    struct Case
    {
        QSize window;
        int width;
        int maxHeight;
    };
    // The rows fit a width of the window less 48, at most 420, and a height of 72 % rounded down:
    // a width of 460 gives 412, and a height of 640 gives 460.8, so 460.
    const std::vector<Case> cases = {
        {{900, 640}, 420, 460},
        {{480, 800}, 420, 576},
        {{479, 800}, 420, 576},
        {{460, 800}, 412, 576},
        {{400, 500}, 352, 360},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(opsNoticeCardWidth(c.window), c.width) << c.window.width();
        EXPECT_EQ(opsNoticeCardMaxHeight(c.window), c.maxHeight) << c.window.height();
    }
}

TEST(OpsNoticeDialogLook, ACentredCardOverADimmedPage)
{
    test::ShotFont font;
    QWidget page;
    page.resize(900, 640);
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, Qt::white);
    page.setPalette(palette);
    NoticeEvent event = opsPush(12);
    event.title = QStringLiteral("系统维护通知");
    event.text = QStringLiteral("为了给您提供更稳定的服务，我们将于 12 月 20 日 02:00 至 04:00 进行系统维护。"
                                "维护期间消息收发可能延迟，给您带来不便，敬请谅解。");
    auto *dialog = new OpsNoticeDialog(&page, event, ovixSnowTheme(), {});
    page.show();
    turnEventLoop();

    const QRect card = dialog->card()->geometry();
    EXPECT_EQ(card.width(), 420);
    EXPECT_EQ(card.center().x(), page.rect().center().x());
    // Halving an odd difference in height can put the centre one pixel off.
    EXPECT_NEAR(card.center().y(), page.rect().center().y(), 1);
    EXPECT_LE(card.height(), 460);
    // The bar carries a fixed word, while the event's own title goes into the separate heading, as
    // plain text so that tags in a title show as written.
    EXPECT_EQ(dialog->findChild<QWidget *>(QStringLiteral("opsNoticeTitleBar"))->findChild<QLabel *>()->text(),
              QStringLiteral("公告"));
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("opsNoticeHeading"))->textFormat(), Qt::PlainText);
    EXPECT_NE(dialog->findChild<NoticeDetailBody *>(QStringLiteral("opsNoticeBody")), nullptr);
    EXPECT_TRUE(test::shotShowsContent(page, QStringLiteral("ops_notice_dialog.png")));
    // The scrim dims the page at 40 %: white becomes 153.
    const QImage shot = page.grab().toImage();
    EXPECT_NEAR(qRed(shot.pixel(10, 10)), 153, 2);

    // A long notice scrolls inside a card of 72 % of the window; a narrow window narrows it.
    event.text = event.text.repeated(30);
    QWidget narrow;
    narrow.resize(400, 700);
    auto *tall = new OpsNoticeDialog(&narrow, event, ovixSnowTheme(), {});
    narrow.show();
    turnEventLoop();
    EXPECT_EQ(tall->card()->width(), 352);
    // 72 % of 700 is 504. The card takes all of it because the text, thirty times over, needs
    // more, and the remainder is reached by scrolling.
    EXPECT_EQ(tall->card()->height(), 504);
    EXPECT_GT(tall->findChild<QScrollArea *>()->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(tall->ackButton()->isVisible());
    EXPECT_TRUE(test::shotShowsContent(narrow, QStringLiteral("ops_notice_dialog_long.png")));
}

} // namespace
} // namespace orvane
