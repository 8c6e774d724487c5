#include "ui/nav/page_stack.h"
#include "ui/window/window_theme.h"
#include "ui/theme/ovix_theme.h"
#include "lumet/lumet_back_guard.h"
#include "lumet/lumet_update_badge.h"
#include "update/hosts/about_page.h"
#include "update/hosts/about_page_model.h"
#include "update/hosts/ovix_lumet_style.h"
#include "update/hosts/ovix_update_banner.h"
#include "update/hosts/ovix_update_lock.h"
#include "update/hosts/update_scope.h"
#include "update_host_fixture.h"
#include "shot.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace orvane {
namespace {

// Set ORVANE_SNAPSHOT_DIR to look at the lock, the banner, the badges and the about page.
// A stand-in for the signed-in home: something to see under the scrim and beside the banner.
QWidget *fakeHome(const OvixTheme &theme)
{
    auto *home = new QWidget;
    home->setAutoFillBackground(true);
    QPalette palette = theme.qtPalette();
    palette.setColor(QPalette::Window, theme.pageBg);
    home->setPalette(palette);
    auto *row = new QHBoxLayout(home);
    auto *list = new QLabel(QStringLiteral("会话列表\n\n张三：明天见\n李四：收到\n产品群：[图片]"), home);
    list->setFont(theme.font(OvixTextRole::bodyMedium));
    list->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    row->addWidget(list);
    return home;
}

class UpdateShots : public test::UpdateHostTest
{
protected:
    // A main window as the root builds it, in the given theme.
    std::unique_ptr<QWidget> window(const OvixTheme &theme, PageStack *&stack)
    {
        auto root = std::make_unique<QWidget>();
        new WindowTheme(theme, root.get());
        stack = new PageStack;
        auto *lock = new OvixUpdateLock(controller.get(), &guard, stack, root.get());
        UpdateScope::attach(root.get(), controller.get());
        guard.attach(stack);
        stack->setRoot(fakeHome(theme), {QStringLiteral("home")});
        root->resize(1024, 620);
        lock->resize(root->size());
        root->show();
        return root;
    }
    void save(QWidget &widget, const QString &name)
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::shotShowsContent(widget, name)) << name.toStdString();
    }

    LumetBackGuard guard;
};

TEST_F(UpdateShots, LockBannerBadgeAndAboutPage)
{
    for (const OvixTheme &theme : {ovixSnowTheme(), ovixDarkTheme()}) {
        const QString tag = theme.isDark() ? QStringLiteral("dark") : QStringLiteral("snow");
        storage = std::make_shared<MemorySecureStorage>(); // the floor of the last round would lock at once
        controller = make();
        PageStack *stack = nullptr;
        auto root = window(theme, stack);
        QWidget *home = stack->top()->page();
        new OvixUpdateBanner(controller.get(), {}, true, home);

        find("1.0.10");
        save(*root, QStringLiteral("update-banner-%1.png").arg(tag));

        auto *about = new AboutPage;
        about->setUrlOpener(opener);
        stack->open(about, {QStringLiteral("update")});
        save(*root, QStringLiteral("update-about-optional-%1.png").arg(tag));

        find("1.1.0", "1. 修复了在弱网下消息重复发送的问题\\n2. 提升了大群消息加载速度\\n3. 其他体验优化");
        save(*root, QStringLiteral("update-lock-%1.png").arg(tag));

        stack->pop();
        root.reset();
    }
}

TEST_F(UpdateShots, AboutPageWithoutUpdateAndBadges)
{
    const OvixTheme theme = ovixSnowTheme();
    PageStack *stack = nullptr;
    auto root = window(theme, stack);
    auto *about = new AboutPage;
    about->setUrlOpener(opener);
    stack->open(about, {QStringLiteral("about")});
    save(*root, QStringLiteral("update-about-idle.png"));
    server.on(test::kWindowsLatest, test::FakeReply::json(500, "{}"));
    about->model().check();
    ASSERT_TRUE(test::spinUntil([&] { return about->model().manualStatus() == ManualUpdateStatus::Failed; }));
    save(*root, QStringLiteral("update-about-failed.png"));

    QImage badges(360, 112, QImage::Format_ARGB32_Premultiplied);
    badges.fill(theme.pageBg);
    int y = 12;
    for (UpdateUrgency urgency : {UpdateUrgency::Optional, UpdateUrgency::Required}) {
        LumetUpdateBadge badge;
        badge.setTheme(ovixLumetTheme(theme));
        badge.setCopy(ovixLumetCopy(UpdateHostPlatform::Windows));
        LumetViewState state;
        state.version = QStringLiteral("1.0.10");
        state.urgency = urgency;
        badge.setViewState(state);
        badge.resize(badge.sizeHint());
        QPainter painter(&badges);
        painter.scale(2, 2);
        badge.render(&painter, QPoint(8, y / 2));
        y += 50;
    }
    EXPECT_TRUE(test::showsContent(test::keepShot(badges, QStringLiteral("update-badges.png")), badges.size()));
}

} // namespace
} // namespace orvane
