/*
 * Connects a child window to the main window over a channel. armClose installs the handler for
 * focus and close requests, and bindWindow arms it first, then dresses and shows the window and
 * marks it linked. Only after that does askParent pass requests on; before it, or without a
 * channel, it answers with a refusal. A close request sets closing_, which bindWindow checks so as
 * not to show a window that is already meant to go.
 */
#include "desktop/child/dsk_child_engine.h"

#include "core/base/brand.h"
#include "desktop/child/dsk_child_host.h"
#include "desktop/child/dsk_child_serve.h"
#include "desktop/host/desktop_host.h"

namespace orvane {

namespace {

constexpr int kChildWindowWidth = 840;
constexpr int kChildWindowHeight = 640;

Json childTrue()
{
    return Json(true);
}

} // namespace

DskChildEngine::DskChildEngine(DskChildLaunch launch, std::shared_ptr<DskWindowChannel> channel)
    : launch_(std::move(launch)), channel_(std::move(channel))
{
}

bool DskChildEngine::reachable() const
{
    return channel_ && dskDesktopHost();
}

QString dskChildWindowTitle(const DskChildLaunch &launch)
{
    // A title of spaces only trims to nothing and gives the app name, while the controller's
    // title() falls back to "新聊天".
    const QString title = launch.title.trimmed();
    return title.isEmpty() ? BrandCopy::appNameZh() : title;
}

void DskChildEngine::armClose(QWidget *window)
{
    // The handler is installed once; a later call with another window changes nothing.
    if (armed_ || !channel_ || !dskDesktopHost())
        return;
    armed_ = true;
    window_ = window;
    // The engine owns the channel and the channel keeps the handler, so a strong pointer in it
    // would keep both alive for good.
    const std::weak_ptr<DskChildEngine> weak = weak_from_this();
    channel_->setHandler([weak](DskMethodCall call) -> QCoro::Task<Json> {
        const std::shared_ptr<DskChildEngine> engine = weak.lock();
        QWidget *window = engine ? engine->window_.data() : nullptr;
        if (call.method == kDskChildFocus) {
            if (window) {
                // Only the minimised bit is cleared, so a window that was maximised before comes
                // back maximised.
                if (window->isMinimized())
                    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
                window->show();
                window->raise();
                window->activateWindow();
            }
        } else if (call.method == kDskChildClose) {
            // Recorded even when there is no window to close, so that a bindWindow still under way
            // stops.
            if (engine)
                engine->closing_ = true;
            if (window)
                window->close();
        } else {
            throw DskMethodUnknown(call.method);
        }
        // The handler is a plain function: the work above is done within the call and only the
        // answer is a task. This inner coroutine captures nothing, as the lambda object is gone
        // once the statement ends.
        return []() -> QCoro::Task<Json> { co_return childTrue(); }();
    });
}

QCoro::Task<void> DskChildEngine::bindWindow(QWidget *window)
{
    if (!dskDesktopHost())
        co_return;
    armClose(window);
    if (closing_)
        co_return;
    window->setWindowTitle(dskChildWindowTitle(launch_));
    window->resize(kChildWindowWidth, kChildWindowHeight);
    if (closing_)
        co_return;
    // Changing the flag hides a widget that is already visible, so show() has to come after it.
    window->setWindowFlag(Qt::FramelessWindowHint, true); // the window draws its own caption
    window->show();
    linked_ = true;
}

QCoro::Task<Json> DskChildEngine::askParent(QString method, Json payload)
{
    if (!linked_ || !channel_)
        co_return dskChildRefusal(QStringLiteral("这一窗联系不上主窗"));
    // From here on only locals and the by-value parameters are used, so the wait does not depend
    // on the engine staying alive.
    const std::shared_ptr<DskWindowChannel> channel = channel_;
    QList<DskHostWindow> windows;
    try {
        windows = channel->otherWindows();
    } catch (...) {
        co_return dskChildRefusal(QStringLiteral("主窗没有应答"));
    }
    for (const DskHostWindow &window : windows) {
        try {
            Json answer = co_await channel->call(window.id, method, payload);
            // The first window to answer with an object wins. Anything else, a bare true for
            // instance, moves on to the next window, and the refusal below is reached when none is
            // left.
            if (answer.is_object())
                co_return answer;
        } catch (...) {
            // another child, or a window going away: ask the next one
        }
    }
    co_return dskChildRefusal(QStringLiteral("主窗没有应答"));
}

} // namespace orvane
