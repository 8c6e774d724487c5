#include "desktop/tray/dsk_tray_service.h"

#include "core/base/brand.h"
#include "desktop/host/desktop_host.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPalette>
#include <QSystemTrayIcon>

namespace orvane {

DskBrightness dskPaletteBrightness()
{
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightness() < 128 ? DskBrightness::dark : DskBrightness::light;
}

QString dskTrayIconFile(DskBrightness brightness)
{
    return brightness == DskBrightness::dark ? QStringLiteral("tray-dark.svg") : QStringLiteral("tray-light.svg");
}

DskPluginTrayService::DskPluginTrayService() : DskPluginTrayService(Hooks{}) {}

DskPluginTrayService::DskPluginTrayService(Hooks hooks) : hooks_(std::move(hooks))
{
    if (!hooks_.brightness)
        hooks_.brightness = dskPaletteBrightness;
}

DskPluginTrayService::~DskPluginTrayService()
{
    icon_.reset(); // before the menu it shows
}

QCoro::Task<void> DskPluginTrayService::start()
{
    log(QStringLiteral("start"));
    if (dskDesktopHost() && !icon_)
        create();
    co_return;
}

void DskPluginTrayService::create()
{
    auto icon = std::make_unique<QSystemTrayIcon>();
    auto menu = std::make_unique<QMenu>();
    icon_ = std::move(icon);
    menu_ = std::move(menu);
    // The menu is a widget without a palette of its own: it hears every change of the
    // application palette, which is where the platform's brightness shows.
    menu_->installEventFilter(this);
    applyIcon();
    try {
        icon_->setToolTip(Brand::current().displayName);
    } catch (...) {
        // Without a brand the icon simply has no tooltip.
    }
    const std::pair<const char *, DskTrayAction> items[] = {{"打开主窗", DskTrayAction::openMain},
                                                            {"新建聊天", DskTrayAction::newChat},
                                                            {"静音", DskTrayAction::mute}};
    for (const auto &[text, action] : items) {
        QAction *item = menu_->addAction(QString::fromUtf8(text));
        connect(item, &QAction::triggered, this, [this, action = action] { emitTray(action); });
    }
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("退出")), &QAction::triggered, this,
            [this] { emitTray(DskTrayAction::quit); });
    icon_->setContextMenu(menu_.get()); // a right click opens it
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emitTray(DskTrayAction::openMain);
    });
    icon_->show();
}

void DskPluginTrayService::applyIcon()
{
    const DskBrightness brightness = hooks_.brightness();
    if (applied_ == brightness)
        return;
    // A picture is drawn once to know it can be (the icons are drawings, and each costs its
    // drawing); the icon draws itself at the tray's size when it is shown.
    QString file = hooks_.assetRoot + dskTrayIconFile(brightness);
    QImage image(file);
    if (image.isNull()) {
        file = hooks_.assetRoot + kDskTrayFallbackIcon;
        image.load(file);
    }
    ++iconLoads_;
    loadedFile_ = file;
    icon_->setIcon(image.isNull() ? QIcon() : QIcon(file));
    if (!image.isNull())
        applied_ = brightness; // otherwise the next change tries again
}

void DskPluginTrayService::didChangePlatformBrightness()
{
    if (icon_)
        applyIcon();
}

void DskPluginTrayService::showMain()
{
    log(QStringLiteral("show"));
    if (dskDesktopHost() && hooks_.bringBack)
        hooks_.bringBack();
}

bool DskPluginTrayService::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == menu_.get() && event->type() == QEvent::PaletteChange)
        didChangePlatformBrightness();
    return false;
}

} // namespace orvane

#include "moc_dsk_tray_service.cpp"
