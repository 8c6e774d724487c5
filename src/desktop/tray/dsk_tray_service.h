#pragma once

#include "desktop/ports/dsk_service_memory.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace orvane {

enum class DskBrightness { light, dark };

// The platform's brightness as the application palette shows it.
DskBrightness dskPaletteBrightness();

// The icon file for a brightness: "tray-light.svg" or "tray-dark.svg".
QString dskTrayIconFile(DskBrightness brightness);
// The application icon, used when the tray icon of a brightness cannot be loaded.
inline const QString kDskTrayFallbackIcon = QStringLiteral("app-icon.svg");
inline const QString kDskTrayAssetRoot = QStringLiteral(":/orvane/desktop/tray/");

// The tray icon with its menu: the way back to a hidden main window and the only way to end
// the program. Created once, by the first start() on the desktop host, and kept until the
// process ends.
class DskPluginTrayService final : public DskTrayMemory
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<DskBrightness()> brightness; // the palette's by default
        QString assetRoot = kDskTrayAssetRoot;     // folder of the icon files, ending in "/"
        std::function<void()> bringBack;           // shows the main window and focuses it
    };

    DskPluginTrayService();
    explicit DskPluginTrayService(Hooks hooks);
    ~DskPluginTrayService() override;

    QCoro::Task<void> start() override;
    void showMain() override;
    // Re-applies the icon when the tray has been started.
    void didChangePlatformBrightness();

    QSystemTrayIcon *icon() const { return icon_.get(); }
    QMenu *menu() const { return menu_.get(); }
    // The icon file last loaded (whether or not it could be read), and how many loads so far.
    QString loadedIconFile() const { return loadedFile_; }
    int iconLoads() const { return iconLoads_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void create();
    void applyIcon();

    Hooks hooks_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    std::optional<DskBrightness> applied_;
    QString loadedFile_;
    int iconLoads_ = 0;
};

} // namespace orvane
