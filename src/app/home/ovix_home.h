#pragma once

#include "chat_open/chat_page_kit.h"

#include "app/home/home_controller.h"
#include "app/home/signed_in_services.h"
#include "home_api/home_pages.h"
#include "phone/login/login_page.h"
#include "phone/me/me_page.h"
#include "phone/moments/moments_args.h"
#include "ui/theme/ovix_theme.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QVBoxLayout;

namespace orvane {

class BrandSplashGate;
class HoldScaffold;

// Shown on the sign-in window after a sign-out whose saved account the store kept.
inline const QString kSignOutNotSavedText = QStringLiteral("已退出登录，但本机保存的账号未能删除，下次启动时会再次删除");

// The first page of the main window: it shows what the home's state chooses, the boot
// canvas, the sign-in window, the signed-in home or a hold page. The root makes one for the
// life of the window and hands it each rebuild's core client and theme.
class OvixHome : public QWidget
{
    Q_OBJECT

public:
    OvixHome(std::shared_ptr<CoreClient> core, AppServices &services, BootTraceRing &ring, Clock &clock,
             TimerSource &timers, HomePages pages, OvixTheme theme = ovixSnowTheme(), HomeOptions options = {},
             QWidget *parent = nullptr);
    ~OvixHome() override;

    HomeController &controller() const { return *controller_; }
    QWidget *currentPage() const { return page_; }
    // The factories of the pages it shows.
    const HomePages &pages() const { return pages_; }
    const OvixTheme &theme() const { return theme_; }

    // From now on the home uses the newest core client.
    void useCoreClient(std::shared_ptr<CoreClient> core);
    void applyTheme(const OvixTheme &theme);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // What identifies the page shown: a rebuild that keeps it keeps the widget and its state.
    struct PageKey
    {
        HomePageKind kind = HomePageKind::Booting;
        QString token;
        int epoch = 0;
        std::optional<AccessHold> hold;
        bool operator==(const PageKey &) const = default;
    };

    PageKey chosenKey() const;
    void showChosenPage();
    void replacePage(QWidget *page);
    QWidget *buildPage(const PageKey &key);
    HoldScaffold *buildHoldPage(const AccessHold &hold);
    // The inputs of the pages the phone layout and the legacy shell share.
    SignInArgs loginPageArgs();
    MomentsPageArgs momentsPageArgs(const LiveHomeArgs &live);
    MePageArgs mePageArgs(const LiveHomeArgs &live);
    // The phone layout's own pages: the splash and the home shell; none where it shares the
    // desktop's (sign-in, holds).
    QWidget *buildPhonePage(const PageKey &key);
    // The legacy desktop shell's pages: the splash, its sign-in page, its live home or, in review
    // mode, the shell's samples; none for holds.
    QWidget *buildLegacyPage(const PageKey &key);
    // What every face's signed-in page gets from the home: one set of signed-in services over
    // what the face gives.
    void attachSignedInServices(SignedInFace face);
    // What the chats of the run are built with, following the home's link.
    ChatPageKit chatKitOf(const LiveHomeArgs &live);
    bool holdPageKeepsItsState() const;
    void runAfterFrame(std::function<void()> callback);
    void flushFrameCallbacks();
    void dropAuthRoutes();

    HomePages pages_;
    OvixTheme theme_;
    HomeController *controller_;
    QVBoxLayout *layout_;
    QWidget *page_ = nullptr;
    BrandSplashGate *gate_ = nullptr; // the phone layout's splash gate around every page
    std::optional<PageKey> key_;
    std::vector<std::function<void()>> frameCallbacks_;
};

} // namespace orvane
