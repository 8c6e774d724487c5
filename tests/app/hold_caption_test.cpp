// The hold pages in the frameless desktop main window: a ban, lock or kick page takes the place
// of the screen that drew the window's caption, so it must bring the caption and the resize
// edges with it, acting on the window port, or the window can be neither moved nor closed.
#include "home_fixture.h"

#include "../desktop/scoped_env.h"
#include "holds/ban_hold_page.h"
#include "desktop/controls/dsk_resize_layer.h"
#include "desktop/ports/dsk_ports.h"
#include "desktop/window/dsk_desktop_window_service.h"
#include "desktop/window/dsk_window_bridge.h"

#include <QAbstractButton>
#include <QDir>
#include <QTest>

namespace orvane::test {
namespace {

class HoldCaptionTest : public HomeTest
{
protected:
    HoldCaptionTest()
    {
        // Whatever an earlier test left in the engine's ports acts on a window that is gone.
        dskLivePortHold().clear();
    }
    ~HoldCaptionTest() override { dskLivePortHold().clear(); }

    // The home in a main window; `armed`: made frameless as the sign-in window or the shell
    // does once they attach the window.
    OvixHome &bootView(bool armed)
    {
        OvixHome &view = startView(labelledPages());
        view.resize(1024, 620);
        EXPECT_TRUE(waitTrace(QStringLiteral("booting ok")));
        settle();
        if (armed) {
            EXPECT_TRUE(dskArmMainFrame(view));
        }
        return view;
    }
    DskPorts usePorts() { return dskLivePortHold().obtain([] { return createDskPortsFor(); }); }

    static QAbstractButton *captionButton(const OvixHome &view, const char *key)
    {
        return view.currentPage()->findChild<QAbstractButton *>(QString::fromLatin1(key));
    }
    static void hold(OvixHome &view, AccessHoldKind kind,
                     const QString &reason = QStringLiteral("你已在其他设备登录，当前设备已被踢下线"))
    {
        view.controller().onAccessHold(AccessHold{kind, reason, std::nullopt, std::nullopt});
    }

    ScopedEnv host{"ORVANE_TEST_HARNESS", std::nullopt};
};

TEST_F(HoldCaptionTest, AKickedFramelessWindowCanBeMovedResizedAndClosedFromThePage)
{
    const DskPorts ports = usePorts();
    OvixHome &view = bootView(true);
    hold(view, AccessHoldKind::Kicked);
    ASSERT_EQ(view.currentPage()->objectName(), QStringLiteral("kickHoldPage"));
    view.show();
    settle();

    for (const char *key : {"dsk-caption-drag", "dsk-caption-min", "dsk-caption-max", "dsk-caption-close"}) {
        auto *control = view.currentPage()->findChild<QWidget *>(QString::fromLatin1(key));
        ASSERT_NE(control, nullptr) << key;
        EXPECT_TRUE(control->isVisible()) << key;
        EXPECT_EQ(control->mapTo(&view, QPoint(0, 0)).y(), 0) << key << " lies along the window's top";
    }
    if (const QString dir = qEnvironmentVariable("ORVANE_SNAPSHOT_DIR"); !dir.isEmpty())
        view.grab().save(QDir(dir).filePath(QStringLiteral("hold-caption-kick.png")));

    QTest::mouseClick(captionButton(view, "dsk-caption-min"), Qt::LeftButton);
    QTest::mouseClick(captionButton(view, "dsk-caption-max"), Qt::LeftButton);
    auto *edges = view.currentPage()->findChild<DskResizeLayer *>(QStringLiteral("dsk-hold-frame"));
    ASSERT_NE(edges, nullptr);
    QWidget *corner = edges->childAt(edges->width() - 1, edges->height() - 1);
    ASSERT_NE(corner, nullptr);
    QTest::mousePress(corner, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(corner, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(ports.window->callLog(),
              (QStringList{QStringLiteral("minimize"), QStringLiteral("toggle-maximize"), QStringLiteral("resize:bottomRight")}));

    QTest::mouseClick(captionButton(view, "dsk-caption-close"), Qt::LeftButton);
    settle();
    // As the shell closes: the frame is kept, the window goes to the tray, the program runs on.
    EXPECT_EQ(ports.window->callLog().mid(3), (QStringList{QStringLiteral("remember:main"), QStringLiteral("close:main")}));
    EXPECT_EQ(ports.window->recall(), (DskWindowFrame{0, 0, 1024, 620}));
    EXPECT_EQ(ports.tray->callLog(), QStringList{QStringLiteral("hide")});
    EXPECT_FALSE(ports.window->callLog().contains(QStringLiteral("quit")));
}

// Closed from a hold page, the window comes back and the program ends from the tray: no shell
// is up to hear it.
TEST_F(HoldCaptionTest, AfterTheCloseTheTrayOpensTheWindowAndQuits)
{
    const DskPorts ports = usePorts();
    OvixHome &view = bootView(true);
    hold(view, AccessHoldKind::Banned);
    view.show();
    settle();
    QTest::mouseClick(captionButton(view, "dsk-caption-close"), Qt::LeftButton);
    ASSERT_EQ(ports.window->callLog().last(), QStringLiteral("close:main"));

    ports.tray->emitTray(DskTrayAction::openMain);
    EXPECT_EQ(ports.window->callLog().last(), QStringLiteral("open:main"));
    EXPECT_EQ(ports.tray->callLog().last(), QStringLiteral("show"));
    ports.tray->emitTray(DskTrayAction::quit);
    EXPECT_EQ(ports.window->callLog().last(), QStringLiteral("quit"));
}

TEST_F(HoldCaptionTest, EveryHoldPageKeepsItsKindAndCarriesTheCaption)
{
    usePorts();
    OvixHome &view = bootView(true);
    for (const AccessHoldKind kind : {AccessHoldKind::Banned, AccessHoldKind::Locked, AccessHoldKind::Kicked}) {
        hold(view, kind);
        EXPECT_NE(captionButton(view, "dsk-caption-close"), nullptr) << int(kind);
    }
    // The page stays the hold page itself: an appeal under way is still found and kept.
    hold(view, AccessHoldKind::Banned);
    EXPECT_NE(dynamic_cast<BanHoldPage *>(view.currentPage()), nullptr);
    view.applyTheme(ovixDarkTheme());
    EXPECT_NE(captionButton(view, "dsk-caption-close"), nullptr) << "a rebuilt page brings its caption again";
    if (const QString dir = qEnvironmentVariable("ORVANE_SNAPSHOT_DIR"); !dir.isEmpty()) {
        view.resize(1024, 620);
        view.show();
        settle();
        view.grab().save(QDir(dir).filePath(QStringLiteral("hold-caption-ban-dark.png")));
    }
}

TEST_F(HoldCaptionTest, AWindowWithItsSystemFrameOrThePhoneLayoutKeepsThePageAsItWas)
{
    struct Case
    {
        const char *name;
        bool armed;
        bool ports;
        bool harness;
    };
    OvixHome &view = bootView(false);
    for (const Case &c : {Case{"system frame", false, true, false}, Case{"no ports yet", true, false, false},
                          Case{"phone layout", true, true, true}}) {
        SCOPED_TRACE(c.name);
        dskLivePortHold().clear();
        if (c.ports)
            usePorts();
        view.setWindowFlag(Qt::FramelessWindowHint, c.armed);
        std::optional<ScopedEnv> harness;
        if (c.harness)
            harness.emplace("ORVANE_TEST_HARNESS", QByteArray("true"));
        hold(view, AccessHoldKind::Kicked, QString::fromLatin1(c.name)); // a new hold builds a new page
        EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("kickHoldPage"));
        EXPECT_EQ(captionButton(view, "dsk-caption-close"), nullptr);
    }
}

TEST_F(HoldCaptionTest, TheEnginesLivePortsServeOnlyTheWindowTheyActOn)
{
    OvixHome &view = bootView(true);
    QWidget other;
    for (QWidget *target : {static_cast<QWidget *>(&other), static_cast<QWidget *>(nullptr), static_cast<QWidget *>(&view)}) {
        dskLivePortHold().clear();
        dskLivePortHold().obtain(
            [target] { return createDskLivePorts(DskLivePortDeps{[target] { return target; }, nullptr, nullptr}); });
        const QString reason = target == &view ? QStringLiteral("this window") : QStringLiteral("another window");
        hold(view, AccessHoldKind::Kicked, reason + QString::number(quintptr(target)));
        EXPECT_EQ(captionButton(view, "dsk-caption-close") != nullptr, target == &view) << reason.toStdString();
    }
}

TEST_F(HoldCaptionTest, PortsAskedForBeforeTheWindowIsMadeServeItOnceItIs)
{
    // As the engine starts: a screen built while the root is still being made asks for the ports
    // before the slot holds the window.
    auto slot = std::make_shared<QPointer<QWidget>>();
    const DskPorts ports = dskLivePortHold().obtain(
        [slot] { return createDskLivePorts(DskLivePortDeps{dskWindowIn(slot), nullptr, nullptr}); });
    OvixHome &view = bootView(true);
    hold(view, AccessHoldKind::Kicked, QStringLiteral("before"));
    EXPECT_EQ(captionButton(view, "dsk-caption-close"), nullptr) << "no window yet: the port acts on none";

    *slot = &view;
    hold(view, AccessHoldKind::Kicked, QStringLiteral("after"));
    EXPECT_NE(captionButton(view, "dsk-caption-close"), nullptr);
    const auto *live = dynamic_cast<const DskDesktopWindowService *>(ports.window.get());
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->bridge().window(), &view);
    EXPECT_EQ(live->bridge().bounds(), (DskWindowFrame{double(view.x()), double(view.y()), 1024, 620}));
}

} // namespace
} // namespace orvane::test
