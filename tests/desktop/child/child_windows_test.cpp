/*
 * Tests how the main side opens, focuses, closes and serves child windows. DskChildWindows works
 * through a DskWindowHost, which asks an engine for each child and gives it a channel; requests
 * coming from a child reach the handler placed in the shared slot. ChildWindowsTest uses fake
 * children that record calls, with a clock moved by hand. ChildEngineTest uses the real child
 * engine and real timers, so its tests spin the event loop until a child has loaded or gone.
 */
#include "core/async/one_shot.h"
#include "desktop/child/dsk_child_controller.h"
#include "desktop/child/dsk_child_host.h"
#include "desktop/child/dsk_child_run.h"
#include "desktop/child/dsk_child_serve.h"
#include "desktop/child/dsk_child_slot.h"
#include "desktop/child/dsk_child_window.h"
#include "desktop/child/dsk_child_windows.h"
#include "desktop/ports/dsk_ports.h"
#include "manual_time.h"
#include "run_task.h"
#include "scoped_env.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>
#include <map>

namespace orvane {
namespace {

// A child window that records the methods it is sent; a silent one answers "close" only once
// the test releases it. Either closes itself on "close".
struct FakeChild
{
    // Does not own the widget. It turns null when the widget is deleted, which is how tests see
    // that a child has closed.
    QPointer<QWidget> window;
    std::shared_ptr<DskWindowChannel> channel;
    QStringList calls;
};

// Takes its arguments by value, since they must live in the coroutine's frame while it waits for
// the release.
QCoro::Task<Json> fakeChildAnswer(std::weak_ptr<FakeChild> weak, bool silent, OneShot release, DskMethodCall call)
{
    // The strong reference keeps the record alive across the wait below; a child that is already
    // gone is reported as a gone channel.
    const std::shared_ptr<FakeChild> child = weak.lock();
    if (!child)
        throw DskChannelGone(QStringLiteral("gone"));
    // Recorded before any wait, so a test can see that "close" has arrived while its answer is
    // still held back.
    child->calls.append(call.method);
    if (call.method == kDskChildClose) {
        if (silent)
            co_await release.wait();
        delete child->window.data();
    }
    co_return Json(true);
}

struct FakeChildren
{
    bool silent = false; // for the children made from now on
    // Copied into the handler of each child; a single settle() in TearDown ends the waits of the
    // silent ones.
    OneShot release;
    // Ordered by host id. The tests rely on ids rising with each opening: begin() is the first
    // child and rbegin() the latest.
    std::map<qint64, std::shared_ptr<FakeChild>> made;

    // The returned function keeps a pointer to this object, so the object must outlive the host
    // that calls it. The fixture declares it before the host for that reason.
    DskWindowHost::ChildEngine engine()
    {
        return [this](QStringList, std::shared_ptr<DskWindowChannel> channel) {
            auto child = std::make_shared<FakeChild>();
            child->window = new QWidget;
            // The silent flag is copied here, so changing it later does not affect children that
            // already exist.
            child->channel = channel;
            // Held weakly: the child holds its channel, which holds this handler.
            channel->setHandler([weak = std::weak_ptr<FakeChild>(child), silent = silent, release = release](DskMethodCall call) {
                return fakeChildAnswer(weak, silent, release, std::move(call));
            });
            made[channel->hostId()] = child;
            return child->window.data();
        };
    }
};

class ChildWindowsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        fakes.release.settle(); // silent children finish their answers
        // The answer travels back over a few queued hops (the release, the reply, the waiting
        // close); each turn of the loop moves it one hop.
        for (int turn = 0; turn < 8; ++turn)
            QCoreApplication::processEvents();
    }

    // Returns the latest child when there are several. At least one must have been made, since an
    // empty map has no last entry to read.
    std::shared_ptr<FakeChild> only() const { return fakes.made.rbegin()->second; }
    void open(const QString &id) { test::runTask(children->openChild(QStringLiteral("Bob"), id)); }

    // Members are built in this order and destroyed in reverse: the environment is set before the
    // host exists, and the clock and the fakes outlive the objects that use them.
    test::ScopedEnv desktopHost{"ORVANE_TEST_HARNESS", std::nullopt};
    test::ManualTime time;
    FakeChildren fakes;
    std::shared_ptr<DskWindowHost> host = std::make_shared<DskWindowHost>(fakes.engine());
    std::shared_ptr<DskChildHandlerSlot> slot = std::make_shared<DskChildHandlerSlot>();
    std::shared_ptr<DskChildWindows> children = std::make_shared<DskChildWindows>(host, slot, time);
};

TEST_F(ChildWindowsTest, OpeningAnIdTwiceFocusesTheOneWindow)
{
    const QString id = QStringLiteral("chat:p:bob");
    open(id);
    open(id);
    ASSERT_EQ(fakes.made.size(), 1u);
    EXPECT_EQ(host->windows().size(), 2); // the main window and the one child
    // The first opening sends no call to the child; the second sends a focus request instead of
    // making another window.
    EXPECT_EQ(only()->calls, QStringList{kDskChildFocus});
    EXPECT_TRUE(only()->window->isVisible());
    EXPECT_EQ(children->tracked(id), QList<qint64>{fakes.made.begin()->first});
}

TEST_F(ChildWindowsTest, ClosingTwiceRunsOnceAndAReopenedIdClosesAgain)
{
    const QString id = QStringLiteral("chat:p:bob");
    open(id);
    const std::shared_ptr<FakeChild> first = only();
    // Started without waiting, so that the second close arrives while the first is still under
    // way.
    test::Started<void> closing(children->closeChild(id));
    test::Started<void> again(children->closeChild(id));
    EXPECT_TRUE(again.done()); // the second caller returns at once
    ASSERT_TRUE(closing.waitDone());
    EXPECT_EQ(first->calls, QStringList{kDskChildClose});
    EXPECT_TRUE(first->window.isNull());

    // The same id now gets a second FakeChild. Its own close call shows that the finished close
    // left no mark that would block a later one.
    open(id);
    ASSERT_EQ(fakes.made.size(), 2u);
    test::runTask(children->closeChild(id));
    EXPECT_EQ(only()->calls, QStringList{kDskChildClose});
    EXPECT_EQ(host->windows().size(), 1);
}

TEST_F(ChildWindowsTest, ASilentChildCostsTheCloseWaitAndNoMore)
{
    fakes.silent = true;
    open(QStringLiteral("chat:p:quiet"));
    // Switched back before the second opening, so that "quiet" holds its answer and "prompt"
    // replies at once.
    fakes.silent = false;
    open(QStringLiteral("chat:p:prompt"));
    const std::shared_ptr<FakeChild> quiet = fakes.made.begin()->second;
    const std::shared_ptr<FakeChild> prompt = only();

    test::Started<void> closing(children->closeChild(QStringLiteral("chat:p:quiet")));
    ASSERT_TRUE(test::spinUntil([&] { return quiet->calls.contains(kDskChildClose); }));
    // Lets work queued by the close request finish before the clock moves.
    QCoreApplication::processEvents();
    // The wait is 500 ms: after 499 the close must still be pending, and the one further
    // millisecond ends it though the child has not answered.
    time.advance(std::chrono::milliseconds(499));
    QCoreApplication::processEvents();
    EXPECT_FALSE(closing.done());
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(closing.waitDone());
    EXPECT_FALSE(quiet->window->isVisible()); // hidden before it was asked

    // The clock is not moved here, so this close has to finish on the child's answer and not by
    // running out of time.
    test::runTask(children->closeChild(QStringLiteral("chat:p:prompt")));
    EXPECT_EQ(prompt->calls, QStringList{kDskChildClose});
}

// The window port of the live bundle opens and closes "chat" windows through the child windows.
TEST_F(ChildWindowsTest, TheLiveWindowPortOpensAndClosesChildren)
{
    // Declared before the ports, because the getter passed to them holds a reference to it.
    QWidget main;
    const DskPorts ports = createDskLivePorts(DskLivePortDeps{[&main] { return &main; }, nullptr, children});
    const QString id = QStringLiteral("chat:p:bob");
    test::runTask(ports.window->open(id, QStringLiteral("Bob")));
    ASSERT_EQ(fakes.made.size(), 1u);
    EXPECT_TRUE(only()->window->isVisible());
    test::runTask(ports.window->close(id));
    EXPECT_EQ(only()->calls, QStringList{kDskChildClose});
    EXPECT_EQ(host->windows().size(), 1);
}

TEST_F(ChildWindowsTest, ARequestIsServedForTheWindowThatSentIt)
{
    QList<Json> served;
    // Records what reaches the handler and replies with a refusal of its own. Its text "served"
    // can be told apart from a refusal made before the handler was called.
    slot->fill([&served](QString, Json arguments) -> QCoro::Task<Json> {
        served.append(arguments);
        co_return dskChildRefusal(QStringLiteral("served"));
    });
    open(QStringLiteral("chat:p:bob"));
    const std::shared_ptr<DskWindowChannel> channel = only()->channel;
    // Sends as the child would, over the child's own channel to the main window's id. Both kinds
    // of refusal carry their text under "error".
    const auto ask = [&](Json payload) {
        return jsonText(test::runTask(channel->call(DskWindowHost::kMainId, kDskChildSnapshot, payload)).at("error"));
    };
    // The channel belongs to "chat:p:bob", so a request naming "chat:p:ann" is turned down and the
    // handler never sees it.
    Json foreign = Json::object();
    foreign["windowId"] = "chat:p:ann";
    EXPECT_EQ(ask(foreign), dskChildForeignWindowText());
    EXPECT_TRUE(served.isEmpty());

    // A request that names no window is filled in with the id of the window that sent it.
    EXPECT_EQ(ask(Json::object()), QStringLiteral("served"));
    ASSERT_EQ(served.size(), 1);
    EXPECT_EQ(jsonText(served.first().at("windowId")), QStringLiteral("chat:p:bob"));
}

// Child windows of the real engine, answered by the serving rules over one row.
class ChildEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        slot->fill([this](QString method, Json arguments) -> QCoro::Task<Json> {
            // Noted before serving, so that the ids of refused requests are recorded too; a
            // missing id is read from a null value.
            seenIds.append(jsonText(arguments.value("windowId", Json())));
            DskChildServeOps ops;
            ops.ownAccid = QStringLiteral("me");
            // The key is the window id without its "chat:" part: "chat:p:bob" looks up "p:bob",
            // the one row that exists here.
            ops.findRow = [](QString key) -> std::optional<ConversationSummary> {
                ConversationSummary row;
                row.id = 5;
                return key == QStringLiteral("p:bob") ? std::optional(row) : std::nullopt;
            };
            // Reads the fixture's history when asked, so a test must fill it before it opens the
            // window.
            ops.readHistory = [this](ConversationSummary) -> QCoro::Task<ChatHistory> { co_return history; };
            return dskServeChild(std::move(method), std::move(arguments), std::move(ops));
        });
    }

    DskChildController &controllerOf(qint64 hostId) const
    {
        // The cast holds for windows made by the child engine. The id must belong to such a window
        // that still exists, which settled() checks first.
        return static_cast<DskChildWindow *>(host->window(hostId))->controller();
    }
    bool settled(qint64 hostId) const
    {
        return host->window(hostId) && !controllerOf(hostId).state().loading;
    }

    test::ScopedEnv desktopHost{"ORVANE_TEST_HARNESS", std::nullopt};
    ChatHistory history;
    QStringList seenIds; // the window ids the main side served
    std::shared_ptr<DskWindowHost> host = std::make_shared<DskWindowHost>(dskChildEngine());
    std::shared_ptr<DskChildHandlerSlot> slot = std::make_shared<DskChildHandlerSlot>();
    std::shared_ptr<DskChildWindows> children = std::make_shared<DskChildWindows>(host, slot, systemTimers());
};

TEST_F(ChildEngineTest, AChildShowsTheSnapshotItAskedFor)
{
    ChatMessage message;
    message.id = 1;
    message.clientMsgId = QStringLiteral("c1");
    message.body = QStringLiteral("hello");
    history = shareChatMessages({message});
    test::runTask(children->openChild(QStringLiteral("Bob"), QStringLiteral("chat:p:bob")));
    const qint64 id = children->tracked(QStringLiteral("chat:p:bob")).value(0);
    ASSERT_TRUE(test::spinUntil([&] { return settled(id); }));
    // The message names no sender, so it does not match the own account "me" and the line is not
    // marked as the user's.
    EXPECT_EQ(controllerOf(id).state().lines,
              (QList<DskChildLine>{{QStringLiteral("c1"), QStringLiteral("hello"), false}}));
    EXPECT_TRUE(host->window(id)->isVisible());
}

TEST_F(ChildEngineTest, AChildWithoutLaunchJsonRunsUnderTheHostIdAndIsRefused)
{
    test::runTask(children->openChild(QStringLiteral("Bob"), QStringLiteral("chat:p:bob")));
    // Goes straight to the host with an empty launch text, so the child has just its host id to
    // call itself by. That id names no conversation, and the refusal ends up as the controller's
    // error.
    const qint64 id = host->createWindow(QString());
    ASSERT_TRUE(test::spinUntil([&] { return settled(id); }));
    EXPECT_EQ(seenIds.last(), QString::number(id));
    EXPECT_EQ(controllerOf(id).state().error, QStringLiteral("没有指明是哪个会话"));
}

TEST_F(ChildEngineTest, TheMainWindowsCloseRequestEndsTheChild)
{
    test::runTask(children->openChild(QStringLiteral("Bob"), QStringLiteral("chat:p:bob")));
    const qint64 id = children->tracked(QStringLiteral("chat:p:bob")).value(0);
    // The close is sent without waiting for the snapshot to load. The window may go a little after
    // the call returns, hence the spin that follows.
    test::runTask(children->closeChild(QStringLiteral("chat:p:bob")), std::chrono::seconds(2));
    ASSERT_TRUE(test::spinUntil([&] { return host->window(id) == nullptr; }));
    EXPECT_EQ(host->windows().size(), 1);
}

} // namespace
} // namespace orvane
