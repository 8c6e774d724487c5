#include "ui/nav/page_stack.h"
#include "ui/theme/ovix_theme.h"
#include "lumet/lumet_back_guard.h"
#include "lumet/lumet_button.h"
#include "lumet/lumet_lock_layer.h"
#include "lumet/lumet_lock_overlay.h"
#include "update/hosts/about_page.h"
#include "update/hosts/open_update_page.h"
#include "update/hosts/ovix_lumet_style.h"
#include "update/hosts/ovix_update_banner.h"
#include "update/hosts/ovix_update_lock.h"
#include "update/hosts/update_scope.h"
#include "update/update_links.h"
#include "update_host_fixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::UpdateHostTest;

TEST_F(UpdateHostTest, TheScopeIsFoundFromAnyWidgetInside)
{
    QWidget root;
    auto *inner = new QWidget(new QWidget(&root));
    QWidget outside;
    EXPECT_FALSE(UpdateScope::maybeOf(inner));
    UpdateScope::attach(&root, controller.get());
    EXPECT_EQ(UpdateScope::maybeOf(inner), controller.get());
    EXPECT_EQ(UpdateScope::maybeOf(&root), controller.get());
    EXPECT_FALSE(UpdateScope::maybeOf(&outside));

    int changes = 0;
    controller->setActivationHook([&] { ++changes; });
    UpdateScope::dispatchPageChanged(inner);
    UpdateScope::dispatchPageChanged(&outside);
    EXPECT_EQ(changes, 1);
    controller.reset(); // the scope holds no dangling controller
    EXPECT_FALSE(UpdateScope::maybeOf(inner));
}

TEST(OvixLumetStyle, CopyAndThemeOfTheApplication)
{
    const LumetCopy copy = ovixLumetCopy(UpdateHostPlatform::Windows);
    EXPECT_TRUE(copy.installNote.startsWith(QStringLiteral("将打开下载页。本应用暂无代码签名")));
    EXPECT_TRUE(copy.requiredBody.startsWith(QStringLiteral("这是必要更新，更新后才能继续使用 ")));
    EXPECT_TRUE(copy.requiredBody.endsWith(QStringLiteral("。")));
    EXPECT_EQ(copy.titleFor(QStringLiteral("1.1.0")), QStringLiteral("发现新版本 1.1.0"));
    EXPECT_EQ(copy.sizeFor(1536), QStringLiteral("安装包大小 1.5 KB"));
    EXPECT_EQ(ovixLumetCopy(UpdateHostPlatform::Windows, QStringLiteral("正在下载")).installNote,
              QStringLiteral("正在下载"));
    EXPECT_EQ(ovixLumetCopy(UpdateHostPlatform::Other).installNote, QString());

    for (const OvixTheme &theme : {ovixSnowTheme(), ovixDarkTheme()}) {
        const LumetTheme lumet = ovixLumetTheme(theme);
        EXPECT_EQ(lumet.text, theme.colours().textPrimary);
        EXPECT_EQ(lumet.muted, theme.colours().textSecondary);
        EXPECT_EQ(lumet.surface, theme.colours().surface);
        EXPECT_EQ(lumet.accent.rgba(), 0xFF2F6B49u);
        EXPECT_EQ(lumet.danger.rgba(), 0xFFFA5151u);
        EXPECT_EQ(lumet.onAccent, QColor(Qt::white));
        EXPECT_EQ(lumet.scrim.black(), 255);
        EXPECT_NEAR(lumet.scrim.alphaF(), theme.isDark() ? 0.72 : 0.40, 0.01);
        EXPECT_EQ(lumet.cornerRadius, 12);
        EXPECT_EQ(lumet.gap, 8);
    }
}

// The main window as the root builds it: the page stack inside the scope, inside the lock.
class UpdateWindowTest : public UpdateHostTest
{
protected:
    void SetUp() override
    {
        UpdateHostTest::SetUp();
        stack = new PageStack;
        window = std::make_unique<OvixUpdateLock>(controller.get(), &guard, stack);
        UpdateScope::attach(window.get(), controller.get());
        guard.attach(stack);
        stack->setRoot(new QWidget, {QStringLiteral("home")});
        window->resize(1024, 620);
        window->show();
    }
    void TearDown() override
    {
        // Pages still open end their pushes (resumed from the loop) before the window goes.
        while (stack->canPop())
            stack->pop();
        QCoreApplication::processEvents();
        window.reset();
    }
    LumetLockLayer *layer() const { return window->overlay().layer(); }

    LumetBackGuard guard;
    PageStack *stack = nullptr;
    std::unique_ptr<OvixUpdateLock> window;
};

TEST_F(UpdateWindowTest, ARequiredUpdateLocksTheWindowAndItsButtonInstallsAfterTheQuestion)
{
    EXPECT_FALSE(layer()->isVisible());
    stack->open(new QWidget, {QStringLiteral("sign-in")});
    findPackage("1.1.0");
    ASSERT_TRUE(layer()->isVisible());
    EXPECT_FALSE(stack->isEnabled());
    EXPECT_EQ(stack->maybePop(), PageStack::BackResult::Refused);

    layer()->primaryButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return installer->installed.size() == 1 && layer()->primaryButton()->isEnabled(); }));
    EXPECT_EQ(asked, QStringList{QStringLiteral("1.1.0 orvane_1.1.0_all.deb")});
    EXPECT_TRUE(opener->opened.isEmpty());
    EXPECT_TRUE(layer()->isVisible()); // the lock stays until the new version runs
}

TEST_F(UpdateWindowTest, TheFloorAloneShowsTheWindowsNoteAndChecksBeforeOpening)
{
    window.reset();
    test::runTask(storage->write(kUpdateLockFloorKey, QStringLiteral("1.2.0")));
    controller = make();
    stack = new PageStack;
    window = std::make_unique<OvixUpdateLock>(controller.get(), &guard, stack);
    window->resize(800, 600);
    window->show();
    ASSERT_TRUE(layer()->isVisible());
    QStringList texts;
    for (QLabel *label : layer()->findChildren<QLabel *>()) {
        if (label->isVisibleTo(layer()))
            texts << label->text();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("发现新版本 1.2.0")));
    EXPECT_TRUE(texts.contains(ovixInstallNoteFor(UpdateHostPlatform::Windows)));
    EXPECT_FALSE(texts.contains(QStringLiteral("更新说明")));

    server.on(test::kWindowsLatest, test::FakeReply::json(404, "{}"));
    layer()->primaryButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return !opener->opened.isEmpty(); }));
    EXPECT_EQ(server.count(test::kWindowsLatest), 1);
    EXPECT_EQ(opener->opened.last(), QUrl(officialDownloadUrl()));
}

TEST_F(UpdateWindowTest, AFailingBrowserShowsTheFailureLine)
{
    find("1.1.0");
    opener->fail = true;
    layer()->primaryButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return layer()->primaryButton()->isEnabled(); }));
    bool failureShown = false;
    for (QLabel *label : layer()->findChildren<QLabel *>())
        failureShown |= label->isVisibleTo(layer()) && label->text() == QStringLiteral("更新没有成功，请重试。");
    EXPECT_TRUE(failureShown);
}

TEST_F(UpdateWindowTest, TheDesktopBannerSitsBottomRightAndOpensTheUpdatePage)
{
    auto *home = stack->top()->page();
    auto *banner = new OvixUpdateBanner(controller.get(), [home] { return openUpdatePage(home); }, true, home);
    EXPECT_FALSE(banner->isVisible());
    find("1.0.10");
    ASSERT_TRUE(banner->isVisible());
    const QRect card = banner->geometry().adjusted(LumetUpdateBanner::kShadow, LumetUpdateBanner::kShadow,
                                                   -LumetUpdateBanner::kShadow, -LumetUpdateBanner::kShadow);
    EXPECT_EQ(card.right() + 1, home->width() - 16);
    EXPECT_EQ(card.bottom() + 1, home->height() - 16);
    EXPECT_EQ(card.width(), OvixUpdateBanner::kMaxWidth);

    banner->primaryButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return stack->depth() == 2; }));
    auto *page = qobject_cast<QWidget *>(stack->top()->page());
    ASSERT_TRUE(dynamic_cast<AboutPage *>(page));
    EXPECT_EQ(stack->top()->name(), QStringLiteral("update"));
    EXPECT_EQ(stack->maybePop(), PageStack::BackResult::Popped);

    banner->skipButton()->click();
    EXPECT_FALSE(banner->isVisible());
    test::runTask(store->settled());
    EXPECT_EQ(storage->values().value(QStringLiteral("update.skip.beta")), QStringLiteral("1.0.10"));
    EXPECT_TRUE(controller->viewState().skipped);
}

TEST_F(UpdateWindowTest, TheUpdatePageStaysOnceTheUpdateBecomesRequired)
{
    find("1.0.10");
    QWidget *home = stack->top()->page();
    test::Started<void> opened(openUpdatePage(home));
    ASSERT_EQ(stack->depth(), 2);
    find("1.1.0");
    EXPECT_EQ(stack->maybePop(), PageStack::BackResult::Refused);
    // While required, opening it again does nothing.
    test::Started<void> again(openUpdatePage(home));
    EXPECT_TRUE(again.done());
    EXPECT_EQ(stack->depth(), 2);
}

TEST_F(UpdateWindowTest, ThePageGuardAloneRefusesBackWhileLocked)
{
    // Outside the root's back guard: the page's own route guard and the lock-guarded route.
    guard.setLocked(false);
    guard.attach(nullptr);
    find("1.0.10");
    test::Started<void> opened(openUpdatePage(stack->top()->page()));
    ASSERT_EQ(stack->depth(), 2);
    store->saveLockFloor(QStringLiteral("2.0.0"));
    Q_EMIT controller->changed();
    EXPECT_FALSE(guard.registeredRoute());
    EXPECT_EQ(stack->maybePop(), PageStack::BackResult::Refused);
}

} // namespace
} // namespace orvane
