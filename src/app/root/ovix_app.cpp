#include "app/root/ovix_app.h"

#include "app/root/first_frame_cover.h"
#include "desktop/boot/boot_trace.h"
#include "app/home/ovix_home.h"
#include "ui/nav/page_stack.h"
#include "ui/prefs/font_weight_store.h"
#include "ui/prefs/skin_controller.h"
#include "phone/portrait_shell.h"
#include "app/root/update_page_observer.h"
#include "ui/window/window_theme.h"
#include "core/api/core_client.h"
#include "core/base/time_source.h"
#include "lumet/lumet_back_guard.h"
#include "update/hosts/ovix_update_lock.h"
#include "update/hosts/update_scope.h"
#include "update/update_controller.h"
#include "desktop/host/desktop_host.h"
#include "ui/window/app_layout.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {

OvixApp::OvixApp(AppServices services, BootTraceRing &ring, RootSetup setup, QWidget *parent)
    : QWidget(parent), services_(std::move(services)), ring_(ring),
      clock_(setup.clock ? setup.clock : &systemClock()), timers_(setup.timers ? setup.timers : &systemTimers())
{
    setObjectName(QStringLiteral("ovix-app"));
    setWindowTitle(Brand::current().welcomeName);
    // The phone layout runs in a narrow framed window.
    resize(phoneLayout() ? QSize(kPhoneWindowWidth, kPhoneWindowHeight) : kInitialSize);
    theme_ = new WindowTheme(ovixThemeFor(*services_.skin, *services_.fontWeight), this);

    pages_ = new PageStack;
    // The phone face and the legacy window go back on Esc; the desktop shell keeps its own keys.
    pages_->setBackOnEscape(!dskUseV2Shell());
    pageObserver_ = std::make_unique<UpdatePageObserver>([this] { notePageChanged(); });
    pages_->addObserver(pageObserver_.get());

    // Back is refused while the update lock shows; the guard learns of every new top route.
    guard_ = new LumetBackGuard(this);
    guard_->attach(pages_);

    QWidget *content = pages_;
    if (!dskDesktopHost() && !dskUseV2Shell())
        content = portrait_ = new OvixPortraitShell(pages_, theme_->theme().pageBg);
    // The lock covers every page of the window, sign-in pages included.
    if (UpdateController *update = services_.update.get()) {
        UpdateScope::attach(this, update);
        content = new OvixUpdateLock(update, guard_, content);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);

    connect(services_.skin.get(), &SkinController::changed, this, &OvixApp::rebuild);
    connect(services_.fontWeight.get(), &FontWeightController::changed, this, &OvixApp::rebuild);
    rebuild();

    auto firstFrame = std::move(setup.firstFrame);
    homeSetup_.emplace(std::move(setup));
    if (!firstFrame) {
        buildHome();
        return;
    }
    cover_ = new FirstFrameCover([this, paint = std::move(firstFrame)](QPainter &painter,
                                                                       const QRect &area) { paint(painter, area, theme()); },
                                 this);
    cover_->setGeometry(rect());
    connect(cover_, &FirstFrameCover::painted, this, [this] {
        ring_.trace(QStringLiteral("first-frame"), QStringLiteral("ok"));
        // One turn later: the painted frame goes to the screen before the page is built.
        QTimer::singleShot(0, this, &OvixApp::buildHome);
    });
    firstFrameLimit_ = timers_->createTimer([this] { buildHome(); });
    firstFrameLimit_->start(kFirstFrameLimit);
}

void OvixApp::buildHome()
{
    if (home_ || !homeSetup_)
        return;
    if (firstFrameLimit_)
        firstFrameLimit_->stop();
    RootSetup setup = std::move(*homeSetup_);
    homeSetup_.reset();
    // The home lives as long as the window; rebuilds hand it their client and theme.
    home_ = new OvixHome(core_, services_, ring_, *clock_, *timers_, std::move(setup.pages), theme(),
                         std::move(setup.home));
    pages_->setRoot(home_, {QStringLiteral("home")});
    delete std::exchange(cover_, nullptr);
    Q_EMIT homeReady();
}

void OvixApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (cover_)
        cover_->setGeometry(rect());
}

OvixApp::~OvixApp()
{
    // The stack's routes end before the observer they report to.
    delete pages_;
    pages_ = nullptr;
}

const OvixTheme &OvixApp::theme() const { return theme_->theme(); }

void OvixApp::rebuild()
{
    ++rebuilds_;
    applyTheme(ovixThemeFor(*services_.skin, *services_.fontWeight));
    // Every rebuild gets a client of its own; they share the process's connections.
    core_ = createCoreClient(services_.config.apiBase);
    if (home_) {
        home_->useCoreClient(core_);
        home_->applyTheme(theme());
    }
    Q_EMIT rebuilt();
}

void OvixApp::applyTheme(OvixTheme theme)
{
    setPalette(theme.qtPalette());
    setAutoFillBackground(true);
    if (portrait_)
        portrait_->setBackground(theme.pageBg);
    theme_->setTheme(std::move(theme));
}

void OvixApp::notePageChanged()
{
    if (UpdateController *update = services_.update.get())
        update->notePageChanged();
}

void OvixApp::changeEvent(QEvent *event)
{
    // Following the system: its light or dark switch changes the theme, nothing else.
    if (event->type() == QEvent::ApplicationPaletteChange && services_.skin->followSystem())
        applyTheme(ovixThemeFor(*services_.skin, *services_.fontWeight));
    QWidget::changeEvent(event);
}

} // namespace orvane

#include "moc_ovix_app.cpp"
