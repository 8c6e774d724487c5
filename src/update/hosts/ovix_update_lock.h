#pragma once

#include <QPointer>
#include <QWidget>

namespace orvane {

class LumetBackGuard;
class LumetLockOverlay;
class UpdateController;
class UpdateThemeBinding;

// The outermost layer of the main window: holds the content (the window's pages, sign-in
// included) and lays the lock over it while the controller requires an update, with the
// window's back guard locked meanwhile. The lock's button gets the update (installRequired);
// while only a lock floor is known and its version is not, it runs a check instead. It offers
// no skip.
class OvixUpdateLock : public QWidget
{
public:
    OvixUpdateLock(UpdateController *controller, LumetBackGuard *guard, QWidget *content, QWidget *parent = nullptr);

    LumetLockOverlay &overlay() const { return *overlay_; }
    UpdateController *controller() const { return controller_; }

private:
    void refresh();

    QPointer<UpdateController> controller_;
    LumetLockOverlay *overlay_;
    UpdateThemeBinding *theme_;
};

} // namespace orvane
