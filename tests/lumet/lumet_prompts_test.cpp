/*
 * Checks the prompts that offer or force an update: the lock presenter, the overlay that covers a
 * child widget while locked, the guard that refuses back on a page stack, the corner banner and
 * the badge. Tests feed them a LumetViewState, and a LumetCopy where texts matter, then read back
 * what is visible, enabled or refused. ScriptedActions plays the host: an action notes its name
 * when it starts and then waits on a gate, so a test can look at the state in the middle of a run.
 * After settling the gate, tests turn the event loop before they check how a run ended.
 */
#include "ui/nav/page_stack.h"
#include "core/async/one_shot.h"
#include "lumet/lumet_back_guard.h"
#include "lumet/lumet_button.h"
#include "lumet/lumet_lock_layer.h"
#include "lumet/lumet_lock_overlay.h"
#include "lumet/lumet_lock_presenter.h"
#include "lumet/lumet_update_badge.h"
#include "lumet/lumet_update_banner.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

namespace orvane {
namespace {

// {v} and {size} are filled in when shown: version 1.1.0 turns the title into 发现新版本 1.1.0, and a
// size of 2048 gives 安装包大小 2.0 KB.
LumetCopy promptCopy()
{
    LumetCopy copy;
    copy.titleTemplate = QStringLiteral("发现新版本 {v}");
    copy.requiredBody = QStringLiteral("这是必要更新");
    copy.optionalBody = QStringLiteral("这是非必要更新");
    copy.sizeTemplate = QStringLiteral("安装包大小 {size}");
    copy.notesHeading = QStringLiteral("更新说明");
    copy.installNote = QStringLiteral("将打开下载页");
    copy.primaryLabel = QStringLiteral("立即更新");
    copy.fetchingLabel = QStringLiteral("正在获取更新信息…");
    copy.retryLabel = QStringLiteral("重试");
    copy.skipLabel = QStringLiteral("跳过此版本");
    copy.refreshLabel = QStringLiteral("刷新页面");
    copy.failureLine = QStringLiteral("更新没有成功，请重试。");
    copy.badgeOptionalTemplate = QStringLiteral("有新版本 {v}");
    copy.badgeRequired = QStringLiteral("必要更新");
    return copy;
}

// Passing std::nullopt gives a lock whose version is not known yet. The button then retries the
// fetch instead of installing.
LumetViewState lockedState(std::optional<QString> version = QStringLiteral("1.1.0"))
{
    LumetViewState state;
    state.version = std::move(version);
    state.urgency = UpdateUrgency::Required;
    state.locked = true;
    state.capability = InstallCapability::External;
    return state;
}

// Host actions that record which one ran and end when the test says so.
struct ScriptedActions
{
    // Names in the order the runs started, including runs that fail later.
    QStringList ran;
    // Shared by all the actions. Settling it before a press lets that run go through without
    // waiting.
    OneShot gate;
    // Read after the gate opens, so a test may still set it while a run is waiting.
    bool fail = false;

    LumetAction make(const QString &name)
    {
        // Captures this, so the struct must outlive every widget or presenter call that may still
        // run an action.
        return [this, name]() -> QCoro::Task<void> { return run(name); };
    }
    // The order has to match the fields of LumetActions: install, skip, refresh.
    LumetActions all() { return {make(QStringLiteral("install")), make(QStringLiteral("skip")), make(QStringLiteral("refresh"))}; }

private:
    // Takes the name by value, since the coroutine outlives the call that started it and needs its
    // own copy.
    QCoro::Task<void> run(QString name)
    {
        // Noted before the first wait, so a test sees the name as soon as the press returns.
        ran << name;
        // The copy shares its state with gate, so settling the original wakes this wait. The read
        // of fail afterwards still goes through this, so the struct must live until the run has
        // ended.
        const OneShot wait = gate;
        co_await wait;
        if (fail)
            throw std::runtime_error("refused");
    }
};

TEST(LumetLockPresenter, OnePressAtATimeAndTheFailureShows)
{
    ScriptedActions actions;
    LumetLockPresenter presenter;
    presenter.setActions(actions.all());
    presenter.setViewState(lockedState());
    actions.fail = true;
    // The first press stops at the gate and leaves the presenter busy. The second finds it busy
    // and ends at once without running anything, so ran holds a single install.
    test::Started<void> first(presenter.press());
    test::Started<void> second(presenter.press());
    EXPECT_TRUE(presenter.busy());
    EXPECT_TRUE(second.done());
    actions.gate.settle();
    ASSERT_TRUE(first.waitDone());
    EXPECT_EQ(actions.ran, QStringList{QStringLiteral("install")});
    EXPECT_FALSE(presenter.busy());
    EXPECT_TRUE(presenter.failed());

    // The same version again keeps the failure; a new version clears it.
    LumetViewState same = lockedState();
    // The notes make this state differ from the last one, which shows that the failure is tied to
    // the version and not to the state as a whole.
    same.notes = QStringLiteral("x");
    presenter.setViewState(same);
    EXPECT_TRUE(presenter.failed());
    presenter.setViewState(lockedState(QStringLiteral("1.2.0")));
    EXPECT_FALSE(presenter.failed());
}

TEST(LumetLockPresenter, TheButtonRunsRetryOrRefreshWhereItShould)
{
    ScriptedActions actions;
    // Settled up front, so the runTask calls below do not hang on the gate.
    actions.gate.settle();
    LumetLockPresenter presenter;
    presenter.setActions(actions.all());
    // Two separate reasons lead to refresh: here the version is missing, and below the version is
    // known but the capability is Reload.
    presenter.setViewState(lockedState(std::nullopt));
    test::runTask(presenter.press());
    LumetViewState reload = lockedState();
    reload.capability = InstallCapability::Reload;
    presenter.setViewState(reload);
    test::runTask(presenter.press());
    EXPECT_EQ(actions.ran, (QStringList{QStringLiteral("refresh"), QStringLiteral("refresh")}));
    EXPECT_FALSE(presenter.failed());
}

class LumetOverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        child = new QWidget;
        overlay = std::make_unique<LumetLockOverlay>(child, &guard);
        // The overlay is not locked here; each test sets the view state it needs.
        overlay->setCopy(promptCopy());
        overlay->resize(800, 600);
        overlay->show();
    }
    // Looks for a label with exactly this text. isVisibleTo asks whether the label itself is
    // hidden within the layer, so an old text left in a hidden label does not count.
    bool shown(const QString &text) const
    {
        for (QLabel *label : overlay->layer()->findChildren<QLabel *>()) {
            if (label->text() == text && label->isVisibleTo(overlay->layer()))
                return true;
        }
        return false;
    }

    // Declared before overlay, which holds its address, so that it is destroyed after it.
    LumetBackGuard guard;
    QWidget *child = nullptr;
    std::unique_ptr<LumetLockOverlay> overlay;
};

// Nearly every start is never locked: the card is not made (nor its texts laid out) before the
// first lock, and the lock that makes it lays it over the child, the whole window, and working.
TEST_F(LumetOverlayTest, TheCardIsMadeOnlyByTheFirstLock)
{
    QWidget parent;
    auto *plain = new QWidget;
    // Passes no guard: locking has to work without one. The parent on the stack deletes the
    // overlay at the end.
    auto *fresh = new LumetLockOverlay(plain, nullptr, &parent);
    fresh->setCopy(promptCopy());
    parent.resize(640, 480);
    fresh->resize(640, 480);
    parent.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(fresh->layerBuilt());
    EXPECT_EQ(fresh->findChild<QWidget *>(QStringLiteral("lumet.scrim")), nullptr);
    // A state that is not locked must not build the card either.
    fresh->setViewState(LumetViewState());
    EXPECT_FALSE(fresh->layerBuilt());

    ScriptedActions actions;
    fresh->setActions(actions.all());
    fresh->setViewState(lockedState());
    ASSERT_TRUE(fresh->layerBuilt());
    LumetLockLayer *layer = fresh->layer();
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(layer->geometry(), fresh->rect());
    EXPECT_NE(fresh->childAt(fresh->rect().center()), plain) << "the card lies under the child";
    EXPECT_FALSE(plain->isEnabled());
    layer->primaryButton()->click();
    EXPECT_TRUE(test::spinUntil([&] { return actions.ran.size() == 1; }));
    // actions is declared after parent, so it is destroyed while the overlay still exists. The run
    // has to end before that, because it reads actions after its wait.
    actions.gate.settle();
    // The install ends before its actions go (it resumes from the loop).
    EXPECT_TRUE(test::spinUntil([&] { return layer->primaryButton()->isEnabled(); }));
    // The card must follow later resizes too, not just take the size it was built at.
    fresh->resize(800, 600);
    EXPECT_EQ(layer->geometry(), fresh->rect());
}

TEST_F(LumetOverlayTest, LocksTheChildAndTheGuardWhileLocked)
{
    // Asking for the layer before any lock still yields one, merely hidden.
    EXPECT_FALSE(overlay->layer()->isVisible());
    EXPECT_TRUE(child->isEnabled());
    overlay->setViewState(lockedState());
    EXPECT_TRUE(overlay->layer()->isVisible());
    EXPECT_EQ(overlay->layer()->geometry(), overlay->rect());
    EXPECT_FALSE(child->isEnabled());
    EXPECT_TRUE(child->isVisible()); // kept in place, state and all
    EXPECT_TRUE(guard.locked());
    EXPECT_EQ(overlay->layer()->objectName(), QStringLiteral("lumet.scrim"));
    EXPECT_EQ(overlay->layer()->card()->objectName(), QStringLiteral("lumet.lock"));
    EXPECT_LE(overlay->layer()->cardRect().width(), LumetLockLayer::kCardMaxWidth);

    // A default state is not locked, so it has to undo all three effects: the layer, the disabled
    // child and the locked guard.
    overlay->setViewState(LumetViewState());
    EXPECT_FALSE(overlay->layer()->isVisible());
    EXPECT_TRUE(child->isEnabled());
    EXPECT_FALSE(guard.locked());
}

TEST_F(LumetOverlayTest, LinesAppearOnlyWithTheirContent)
{
    LumetViewState state = lockedState();
    // A size of 0 counts as unknown, so the line is left out instead of reading 0 B.
    state.size = 0;
    overlay->setViewState(state);
    EXPECT_TRUE(shown(QStringLiteral("发现新版本 1.1.0")));
    EXPECT_TRUE(shown(QStringLiteral("这是必要更新")));
    EXPECT_TRUE(shown(QStringLiteral("将打开下载页")));
    EXPECT_FALSE(shown(QStringLiteral("安装包大小 0 B")));
    EXPECT_FALSE(shown(QStringLiteral("更新说明")));
    EXPECT_FALSE(shown(QStringLiteral("更新没有成功，请重试。")));

    state.size = 2048;
    // The tags are there on purpose: a label left on automatic text format would render them as
    // bold.
    state.notes = QStringLiteral("<b>修复</b>");
    overlay->setViewState(state);
    EXPECT_TRUE(shown(QStringLiteral("安装包大小 2.0 KB")));
    EXPECT_TRUE(shown(QStringLiteral("更新说明")));
    // Notes from the service are shown as they are, never as markup.
    for (QLabel *label : overlay->layer()->findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);

    // An empty text hides its line, and a new copy takes effect at once without another view
    // state.
    LumetCopy noNote = promptCopy();
    noNote.installNote.clear();
    overlay->setCopy(noNote);
    EXPECT_FALSE(shown(QStringLiteral("将打开下载页")));

    // Without a version the fetching line takes the place of the body, and the button offers a
    // retry.
    overlay->setViewState(lockedState(std::nullopt));
    EXPECT_TRUE(shown(QStringLiteral("正在获取更新信息…")));
    EXPECT_FALSE(shown(QStringLiteral("这是必要更新")));
    EXPECT_EQ(overlay->layer()->primaryButton()->text(), QStringLiteral("重试"));
}

TEST_F(LumetOverlayTest, AFailedInstallShowsTheFailureLineAndFreesTheButton)
{
    ScriptedActions actions;
    actions.fail = true;
    overlay->setActions(actions.all());
    overlay->setViewState(lockedState());
    LumetButton *button = overlay->layer()->primaryButton();
    // The run starts inside click(), so the button is already disabled on the next line.
    button->click();
    EXPECT_FALSE(button->isEnabled());
    button->click(); // disabled: no second run
    actions.gate.settle();
    // The failure arrives from the event loop; the button coming back marks the end of the run.
    ASSERT_TRUE(test::spinUntil([&] { return button->isEnabled(); }));
    EXPECT_EQ(actions.ran, QStringList{QStringLiteral("install")});
    EXPECT_TRUE(shown(QStringLiteral("更新没有成功，请重试。")));
}

TEST_F(LumetOverlayTest, GuardsAreHandedOverAndReleased)
{
    overlay->setViewState(lockedState());
    LumetBackGuard other;
    // The lock moves with the overlay: the old guard must be released, or back would stay refused
    // on a stack that nothing locks any more.
    overlay->setGuard(&other);
    EXPECT_FALSE(guard.locked());
    EXPECT_TRUE(other.locked());
    // Destroying a locked overlay must also release its guard. It happens here, while other, a
    // local whose address the overlay holds, is still alive.
    overlay.reset();
    EXPECT_FALSE(other.locked());
}

TEST(LumetBackGuard, BackIsRefusedOnEveryTopRouteWhileLocked)
{
    PageStack stack;
    stack.setRoot(new QWidget, {QStringLiteral("home")});
    LumetBackGuard guard;
    guard.attach(&stack);
    stack.open(new QWidget, {QStringLiteral("a")});
    // Locks with page a on top; the guard has to follow the top route from here on.
    guard.setLocked(true);
    EXPECT_EQ(stack.maybePop(), PageStack::BackResult::Refused);
    // A page pushed while locked cannot be left by back either, nor a popup over it.
    stack.open(new QWidget, {QStringLiteral("b")});
    // The guard has moved to the page opened after the lock. Had it stayed on a, back would leave
    // b.
    EXPECT_EQ(guard.registeredRoute(), stack.top());
    EXPECT_EQ(stack.maybePop(), PageStack::BackResult::Refused);
    stack.open(new QWidget, {QStringLiteral("menu"), RouteKind::Popup});
    EXPECT_EQ(stack.maybePop(), PageStack::BackResult::Refused);
    // An explicit pop is no back: the guard moves down with the top.
    stack.pop();
    EXPECT_EQ(guard.registeredRoute(), stack.top());
    EXPECT_EQ(stack.maybePop(), PageStack::BackResult::Refused);

    guard.setLocked(false);
    EXPECT_FALSE(guard.registeredRoute());
    EXPECT_EQ(stack.maybePop(), PageStack::BackResult::Popped);
    // Home, a, b and the menu made four; the explicit pop and the one back after unlocking leave
    // two.
    EXPECT_EQ(stack.depth(), 2);
}

TEST(LumetBackGuard, AGuardThatGoesFirstLeavesTheStackClean)
{
    PageStack stack;
    stack.setRoot(new QWidget);
    stack.open(new QWidget);
    {
        // The inner scope destroys the guard while it is locked and the stack still lives, the
        // reverse of the usual order.
        LumetBackGuard guard;
        guard.attach(&stack);
        guard.setLocked(true);
        EXPECT_EQ(stack.maybePop(), PageStack::BackResult::Refused);
    }
    stack.open(new QWidget); // no observer left behind
    // Two pages lie above the root, so back has to work twice, once for the page the guard had
    // locked.
    EXPECT_EQ(stack.maybePop(), PageStack::BackResult::Popped);
    EXPECT_EQ(stack.maybePop(), PageStack::BackResult::Popped);
}

class LumetBannerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The corner test below works out its expected edges from this size.
        host.resize(1000, 700);
        banner = new LumetUpdateBanner(&host);
        banner->setCopy(promptCopy());
        banner->setActions(actions.all());
        LumetBannerPlacement placement;
        placement.alignment = Qt::AlignBottom | Qt::AlignRight;
        banner->setPlacement(placement);
        host.show();
    }
    void TearDown() override
    {
        // Host actions still waiting end now, so that no coroutine outlives the test.
        actions.gate.settle();
        QCoreApplication::processEvents();
    }

    QWidget host;
    // A child of host, which deletes it.
    LumetUpdateBanner *banner = nullptr;
    // Declared last and so destroyed first, before host and the banner that uses it. That is why
    // TearDown ends waiting runs beforehand.
    ScriptedActions actions;
};

TEST_F(LumetBannerTest, SkippingHidesItAtOnceEvenWhenTheHostFails)
{
    LumetViewState state;
    state.version = QStringLiteral("1.0.10");
    state.urgency = UpdateUrgency::Optional;
    banner->setViewState(state);
    ASSERT_TRUE(banner->isVisible());
    actions.fail = true;
    banner->skipButton()->click();
    // The gate is still closed here, so the banner hides on the click itself and not on the host's
    // answer.
    EXPECT_FALSE(banner->isVisible());
    actions.gate.settle();
    // Lets the skip resume and fail; the failure must not bring the banner back.
    QCoreApplication::processEvents();
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(actions.ran, QStringList{QStringLiteral("skip")});
    // A newer optional version is offered again.
    state.version = QStringLiteral("1.0.11");
    banner->setViewState(state);
    EXPECT_TRUE(banner->isVisible());
}

TEST_F(LumetBannerTest, UpdateRunsInstallOrRefreshAndTheBannerStays)
{
    LumetViewState state;
    state.version = QStringLiteral("1.0.10");
    state.urgency = UpdateUrgency::Optional;
    banner->setViewState(state);
    banner->primaryButton()->click();
    state.capability = InstallCapability::Reload;
    banner->setViewState(state);
    EXPECT_EQ(banner->primaryButton()->text(), QStringLiteral("刷新页面"));
    // The install is still waiting at the gate, yet the refresh starts. A second press on the lock
    // presenter, by contrast, is dropped while the first runs.
    banner->primaryButton()->click();
    EXPECT_EQ(actions.ran, (QStringList{QStringLiteral("install"), QStringLiteral("refresh")}));
    EXPECT_TRUE(banner->isVisible());
}

TEST_F(LumetBannerTest, RestsInItsCornerAtMostItsWidth)
{
    LumetViewState state;
    state.version = QStringLiteral("1.0.10");
    state.urgency = UpdateUrgency::Optional;
    banner->setViewState(state);
    // The widget is larger than the card by a shadow margin on each side, so the margins come off
    // before measuring.
    const QRect card = banner->geometry().adjusted(LumetUpdateBanner::kShadow, LumetUpdateBanner::kShadow,
                                                   -LumetUpdateBanner::kShadow, -LumetUpdateBanner::kShadow);
    EXPECT_EQ(card.width(), 360);
    // QRect::right() is left + width - 1, hence the + 1. The card ends at 984, 16 short of the
    // host's 1000, and likewise at 684 of 700.
    EXPECT_EQ(card.right() + 1, 1000 - 16);
    EXPECT_EQ(card.bottom() + 1, 700 - 16);
    host.resize(300, 500);
    // 360 does not fit a host 300 wide, so the card shrinks to 268, which keeps 16 free on both
    // sides.
    EXPECT_EQ(banner->geometry().width() - 2 * LumetUpdateBanner::kShadow, 300 - 32);

    LumetBannerPlacement centred;
    centred.bottomInset = 56;
    // The default alignment is bottom centre: x is (800 - 360) / 2 = 220 and y is 600 - 16 - 56 -
    // 120 = 408, with the inset added to the margin.
    EXPECT_EQ(lumetBannerRect(QSize(800, 600), centred, 120), QRect(220, 600 - 16 - 56 - 120, 360, 120));
}

TEST(LumetUpdateBadge, DrawsItsTextInItsColourOrNothing)
{
    LumetTheme theme;
    theme.accent = QColor(0x2F, 0x6B, 0x49);
    theme.danger = QColor(0xFA, 0x51, 0x51);
    LumetUpdateBadge badge;
    badge.setTheme(theme);
    badge.setCopy(promptCopy());
    // Without a view state there is nothing to show, so the badge takes no room in a layout.
    EXPECT_EQ(badge.sizeHint(), QSize(0, 0));
    LumetViewState state;
    state.version = QStringLiteral("1.0.10");
    state.urgency = UpdateUrgency::Optional;
    badge.setViewState(state);
    EXPECT_EQ(badge.text(), QStringLiteral("有新版本 1.0.10"));
    EXPECT_EQ(badge.accessibleName(), badge.text());
    EXPECT_EQ(badge.colour(), theme.accent);
    EXPECT_GT(badge.sizeHint().width(), 0);
    // The same version turned required switches to the fixed text, which has no version in it, and
    // to the danger colour.
    state.urgency = UpdateUrgency::Required;
    badge.setViewState(state);
    EXPECT_EQ(badge.text(), QStringLiteral("必要更新"));
    EXPECT_EQ(badge.colour(), theme.danger);
}

} // namespace
} // namespace orvane
