#pragma once

#include "core/api/io_core_client.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/live/dsk_conversation_model.h"
#include "desktop/live/dsk_live_home_page.h"
#include "desktop/shell/dsk_list_column.h"
#include "desktop/shell/dsk_shell_view.h"
#include "fake_server.h"
#include "im/stores/notify_user_settings_store.h"
#include "manual_time.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"
#include "ui/kit/ovix_toast.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace orvane::test {

// Runs the live home page's timers, clocks and trace on the test's manual time, with no chat
// windows to close.
inline void liveHomePageOnManualTime(DskLiveHomePageDeps &deps, ManualTime &time, BootTraceRing &trace)
{
    deps.closeChatWindows = []() -> QCoro::Task<void> { co_return; };
    deps.home.timers = &time;
    deps.home.clock = &time;
    deps.home.trace = &trace;
    deps.shell.trace = &trace;
    deps.shell.clock = &time;
}

// The live home page of ov1 (token "tok") over the loopback product server, on manual time
// and in-memory ports; each test answers the routes it needs and adds to `args` and `deps`
// before it shows the page.
class LivePageFixture : public ::testing::Test
{
protected:
    explicit LivePageFixture(Instant start = 1'700'000'000'000'000) : time(start)
    {
        args.core = std::make_shared<IoCoreClient>(server.baseUrl(), time);
        args.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        deps.ports = [] { return createDskPortsFor(); };
        liveHomePageOnManualTime(deps, time, trace);
    }

    ~LivePageFixture() override
    {
        // A team face still being fetched would run on into the next test's time, on a client
        // whose clock is gone by then.
        if (page)
            EXPECT_TRUE(spinUntil([this] { return !page->home().teamFaces().anyInFlight(); }));
        // Queued hops of finished calls run before the frames are checked for leaks.
        page.reset();
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    // The page from the program's own factory, shown at `size`.
    DskLiveHomePage &makePage(QSize size = QSize(1024, 620))
    {
        page.reset(static_cast<DskLiveHomePage *>(dskLiveHomePageFactory(deps)(args)));
        page->resize(size);
        page->show();
        return *page;
    }

    // The keys of the rows the list column shows, top first.
    QStringList shownKeys() const
    {
        QStringList keys;
        const DskConversationModel *rows = page->shell().listColumn()->rowList()->rows();
        for (int row = 0; row < rows->rowCount(); ++row)
            keys.append(rows->data(rows->index(row), DskConversationModel::KeyRole).toString());
        return keys;
    }

    // The texts of the toasts on the page (a toast has no meta-object of its own:
    // findChildren cannot tell it apart).
    QStringList toasts() const
    {
        QStringList texts;
        for (QWidget *child : page->findChildren<QWidget *>())
            if (const auto *toast = dynamic_cast<const OvixToast *>(child))
                texts.append(toast->text());
        return texts;
    }

    FakeServer server;
    ManualTime time;
    BootTraceRing trace{[](const QString &) {}, time, time};
    LiveHomeArgs args;
    DskLiveHomePageDeps deps;
    // Notification switches of the test's own, for pages that are given them (it outlives them).
    NotifyUserSettingsStore notify{std::make_shared<MemorySecureStorage>()};
    std::unique_ptr<DskLiveHomePage> page;
};

} // namespace orvane::test
