/*
 * Times the traffic between a main window and its child windows: one request with its answer, and
 * the closing of twenty children, some of which hold their answer back. The host, routing and
 * timers are the real ones, while a child is a bare QWidget whose channel gets its handler from
 * BenchChildren. A silent child waits on a shared release, which the closing benchmark settles
 * only after its timed call has returned.
 */
#include "core/async/one_shot.h"
#include "core/base/time_source.h"
#include "desktop/child/dsk_child_host.h"
#include "desktop/child/dsk_child_serve.h"
#include "desktop/child/dsk_child_slot.h"
#include "desktop/child/dsk_child_windows.h"
#include "desktop/window/dsk_desktop_window_service.h"
#include "desktop/window/dsk_frame_store.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace orvane {
namespace {

void childBenchApp()
{
    static int argc = 1;
    static char name[] = "orvane_child_channel_bench";
    static char *argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

// Awaits the task, then raises the caller's flag. That happens only on a normal return, so a task
// given here must not throw, and the flag must outlive the coroutine.
template<typename T>
QCoro::Task<void> childBenchInto(QCoro::Task<T> task, bool *done)
{
    co_await std::move(task);
    *done = true;
}

// Runs the task to its end on this thread's event loop.
template<typename T>
void childBenchAwait(QCoro::Task<T> task)
{
    bool done = false;
    childBenchInto<T>(std::move(task), &done);
    // The flag is tested before waiting, so a task that finished at once needs no further event.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Parameters are taken by value because a silent child's coroutine stays suspended after the
// handler has returned.
QCoro::Task<Json> childBenchAnswer(bool silent, OneShot release, QPointer<QWidget> window, DskMethodCall call)
{
    if (call.method == kDskChildClose) {
        if (silent)
            co_await release.wait();
        // The QPointer is null if the window is already gone, and the delete then does nothing.
        delete window.data();
    }
    co_return Json(true);
}

// Child windows that answer at once, or (every silentEvery-th) never answer "close" until
// the run releases them.
struct BenchChildren
{
    int silentLeft = 0;
    OneShot release;
    std::vector<std::shared_ptr<DskWindowChannel>> channels;

    DskWindowHost::ChildEngine engine()
    {
        // The function holds this object's address, so the object must outlive the host's use of
        // it.
        return [this](QStringList, std::shared_ptr<DskWindowChannel> channel) {
            auto *window = new QWidget;
            // The silent children are the first ones opened: with silentLeft at 5, the first five
            // windows see 5 down to 1 and are silent, the sixth sees 0 and answers.
            const bool silent = silentLeft-- > 0;
            channel->setHandler([silent, release = release, target = QPointer<QWidget>(window)](DskMethodCall call) {
                return childBenchAnswer(silent, release, target, std::move(call));
            });
            channels.push_back(channel);
            return window;
        };
    }
};

// A child's request to the main window and its answer: two turns of the event loop, the
// main side's routing and a handler that answers at once.
void BM_ChildChannelRoundTrip(benchmark::State &state)
{
    childBenchApp();
    BenchChildren fakes;
    auto host = std::make_shared<DskWindowHost>(fakes.engine());
    auto slot = std::make_shared<DskChildHandlerSlot>();
    slot->fill([](QString, Json) -> QCoro::Task<Json> { co_return dskChildRefusal(QStringLiteral("answered")); });
    auto children = std::make_shared<DskChildWindows>(host, slot, systemTimers());
    childBenchAwait(children->openChild(QStringLiteral("Bob"), QStringLiteral("chat:p:bob")));
    const std::shared_ptr<DskWindowChannel> child = fakes.channels.front();
    Json payload = Json::object();
    payload["windowId"] = "chat:p:bob";
    for (auto _ : state)
        childBenchAwait(child->call(DskWindowHost::kMainId, kDskChildSnapshot, payload));
}
BENCHMARK(BM_ChildChannelRoundTrip)->Unit(benchmark::kMicrosecond);

// closeChildren of the live window port over 20 children, state.range(0) of them silent,
// on the real timers.
void BM_CloseChildren(benchmark::State &state)
{
    childBenchApp();
    constexpr int kChildren = 20;
    for (auto _ : state) {
        state.PauseTiming();
        BenchChildren fakes;
        fakes.silentLeft = int(state.range(0));
        auto host = std::make_shared<DskWindowHost>(fakes.engine());
        auto children = std::make_shared<DskChildWindows>(host, std::make_shared<DskChildHandlerSlot>(), systemTimers());
        DskWindowBridge::Hooks hooks;
        DskChildWindows::wire(children, hooks);
        auto bridge = std::make_shared<DskWindowBridge>(hooks);
        DskDesktopWindowService port(bridge, std::make_shared<DskMemoryFrameStore>());
        for (int n = 0; n < kChildren; ++n)
            childBenchAwait(port.open(QStringLiteral("chat:p:%1").arg(n), QStringLiteral("会话 %1").arg(n)));
        state.ResumeTiming();

        // With silent children this has to end without their answers, since release is settled
        // only afterwards.
        childBenchAwait(port.closeChildren());

        state.PauseTiming();
        fakes.release.settle(); // the silent children end their answers
        // Waits until a single window is left, so that no child of this round remains when the
        // locals go.
        while (host->windows().size() > 1)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.ResumeTiming();
    }
}
// Wall-clock time is measured because waiting on timers uses hardly any CPU time.
BENCHMARK(BM_CloseChildren)->Arg(0)->Arg(5)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace orvane
