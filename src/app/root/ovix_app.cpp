#include "app/root/ovix_app.h"

#include "app/nav/page_stack.h"
#include "app/prefs/font_weight_store.h"
#include "app/prefs/skin_controller.h"
#include "app/root/portrait_shell.h"
#include "app/root/update_page_observer.h"
#include "app/root/window_theme.h"
#include "core/core_client.h"
#include "desktop/boot/boot_canvas.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/host/desktop_host.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {

OvixApp::OvixApp(AppServices services, BootTraceRing &ring, QWidget *parent)
    : QWidget(parent), services_(std::move(services)), ring_(ring)
{
    setObjectName(QStringLiteral("ovix-app"));
    setWindowTitle(Brand::current().welcomeName);
    resize(kInitialSize);
    theme_ = new WindowTheme(ovixThemeFor(*services_.skin, *services_.fontWeight), this);

    pages_ = new PageStack;
    pageObserver_ = std::make_unique<UpdatePageObserver>([this] { notePageChanged(); });
    pages_->addObserver(pageObserver_.get());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!dskDesktopHost() && !dskUseV2Shell())
        layout->addWidget(new OvixPortraitShell(pages_, theme_->theme().pageBg));
    else
        layout->addWidget(pages_);

    home_ = new DskBootCanvas(ring_);
    pages_->setRoot(home_, {QStringLiteral("home")});
    ring_.trace(QStringLiteral("home-init"), QStringLiteral("ok"));
    home_->installEventFilter(this);

    connect(services_.skin.get(), &SkinController::changed, this, &OvixApp::rebuild);
    connect(services_.fontWeight.get(), &FontWeightController::changed, this, &OvixApp::rebuild);
    rebuild();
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
    Q_EMIT rebuilt();
}

void OvixApp::applyTheme(OvixTheme theme)
{
    setPalette(theme.qtPalette());
    setAutoFillBackground(true);
    if (auto *shell = qobject_cast<OvixPortraitShell *>(pages_->parentWidget()))
        shell->setBackground(theme.pageBg);
    theme_->setTheme(std::move(theme));
}

void OvixApp::notePageChanged()
{
    // The update service hears of page changes once it is part of the program.
}

void OvixApp::changeEvent(QEvent *event)
{
    // Following the system: its light or dark switch changes the theme, nothing else.
    if (event->type() == QEvent::ApplicationPaletteChange && services_.skin->followSystem())
        applyTheme(ovixThemeFor(*services_.skin, *services_.fontWeight));
    QWidget::changeEvent(event);
}

bool OvixApp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == home_ && event->type() == QEvent::Paint && !framed_) {
        framed_ = true;
        // After the frame, not inside its paint: the line marks a picture on screen.
        QPointer<OvixApp> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->ring_.trace(QStringLiteral("home-frame"), QStringLiteral("ok"));
        });
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvane
