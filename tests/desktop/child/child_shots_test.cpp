/*
 * Renders the child chat window to two images, one filled from a canned snapshot and one without a
 * link. ShotChildLink hands its fixed lines to a controller, the window is built over that
 * controller, and start() runs to its end before the window is shown and captured. No input is
 * simulated, so the pictures show the state right after loading.
 */
#include "desktop/child/dsk_child_controller.h"
#include "shot_font.h"
#include "desktop/child/dsk_child_link.h"
#include "desktop/child/dsk_child_window.h"
#include "run_task.h"
#include "shot.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <gtest/gtest.h>

namespace orvane {
namespace {

class ShotChildLink final : public DskChildLink
{
public:
    explicit ShotChildLink(QList<DskChildLine> lines) : lines_(std::move(lines)) {}
    QCoro::Task<QList<DskChildLine>> snapshot() override { co_return lines_; }
    // Not a coroutine, as its body has no co_ keyword: the failure leaves the call itself instead
    // of being stored in a returned task.
    QCoro::Task<DskChildLine> send(QString) override { throw DskChildFailure(QStringLiteral("没有发出去")); }

private:
    QList<DskChildLine> lines_;
};

// Set ORVANE_SNAPSHOT_DIR to look at the child chat window, linked with a snapshot and unlinked.
TEST(ChildWindowShots, Render)
{
    const test::ShotFont shotFont;
    const QList<DskChildLine> lines = {
        {QStringLiteral("c1"), QStringLiteral("晚上的会改到八点，你那边方便吗？"), false},
        {QStringLiteral("c2"), QStringLiteral("方便，我把材料整理好发你。"), true},
        {QStringLiteral("3"), QStringLiteral("[图片]"), false},
        {QStringLiteral("c4"),
         QStringLiteral("这是一条比较长的消息，用来看气泡在最大宽度处如何换行：Orvane 的独立聊天窗只向主窗要一次消息，"
                        "之后发出的文字也都经由主窗送出。"),
         true},
    };
    struct Shot
    {
        QString name;
        QString title;
        std::shared_ptr<DskChildLink> link;
        bool offline;
    };
    const QList<Shot> shots = {
        {QStringLiteral("child-window-linked.png"), QStringLiteral("产品讨论组"), std::make_shared<ShotChildLink>(lines),
         false},
        {QStringLiteral("child-window-unlinked.png"), QString(), nullptr, true},
    };
    // The null link goes together with offline set to true, and each case gets its own controller
    // and window.
    for (const Shot &shot : shots) {
        DskChildController::Deps deps;
        deps.launch.title = shot.title;
        deps.link = shot.link;
        deps.offline = shot.offline;
        DskChildWindow window(new DskChildController(std::move(deps)));
        window.resize(840, 640);
        test::runTask(window.controller().start());
        window.show();
        // Lets the events queued by show() run before the capture.
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::shotShowsContent(window, shot.name));
    }
}

} // namespace
} // namespace orvane
