#pragma once

#include "core/api/io_core_client.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/live/dsk_live_boards.h"
#include "desktop/live/dsk_live_home.h"
#include "desktop/live/dsk_live_people.h"
#include "desktop/live/dsk_live_profile.h"
#include "desktop/shell/dsk_shell_view.h"
#include "fake_server.h"
#include "manual_time.h"
#include "run_task.h"
#include "ui/nav/page_stack.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace orvane::test {

// The live home over the loopback server, its boards shown by the desktop shell as the root of
// a window's page stack. A test's fixture answers the routes it needs, then starts the home.
class LiveShellFixture : public ::testing::Test
{
protected:
    ~LiveShellFixture() override
    {
        server.answerHeld(FakeReply::json(503, "{}"));
        pump();
        delete stack;
        home.reset();
        pump();
    }

    // Starts the home of `session`, waits for its friends and shows the shell in the window.
    void start(const SessionInfo &session)
    {
        LiveHomeArgs args;
        args.core = core;
        args.session = session;
        DskLiveHomeDeps deps;
        deps.timers = &time;
        deps.clock = &time;
        deps.trace = &trace;
        deps.closeChatWindows = []() -> QCoro::Task<void> { co_return; };
        home = std::make_unique<DskLiveHome>(args, deps);
        people = std::make_unique<DskLivePeople>(*home);
        home->start();
        EXPECT_TRUE(spinUntil([this] { return !home->busy() && !home->friends().isEmpty(); }));

        window.resize(1024, 640);
        stack = new PageStack(&window);
        stack->resize(window.size());
        DskLiveBoardSources sources{home.get(), people.get()};
        sources.openProfile = dskLiveProfileOpener(home.get(), [this] { return view; });
        view = new DskDesktopShellView(dskLiveShellInputs(sources));
        stack->setRoot(view, {QStringLiteral("home")});
        window.show();
        pump();
    }

    // Runs queued work and the deletions it asked for.
    static void pump()
    {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    static void click(QWidget *widget)
    {
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
        pump();
    }

    template<typename T = QWidget>
    T *find(const QString &key) const
    {
        return window.findChild<T *>(key);
    }

    FakeServer server;
    ManualTime time;
    BootTraceRing trace{[](const QString &) {}, time, time};
    std::shared_ptr<CoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl(), time);
    std::unique_ptr<DskLiveHome> home;
    std::unique_ptr<DskLivePeople> people;
    QWidget window;
    PageStack *stack = nullptr;
    DskDesktopShellView *view = nullptr;
};

} // namespace orvane::test
