/*
 * Stacks a lumet overlay around the window's content and feeds it the controller's texts and view
 * state. Each change signalled by the controller runs refresh(), while the theme comes separately
 * through an UpdateThemeBinding. The button actions check a weak pointer first, so they finish at
 * once without a controller.
 */
#include "update/hosts/ovix_update_lock.h"

#include "lumet/lumet_lock_overlay.h"
#include "update/hosts/ovix_lumet_style.h"
#include "update/hosts/update_theme_binding.h"
#include "update/update_controller.h"

#include <QVBoxLayout>

namespace orvane {
namespace {

QCoro::Task<void> lockNothing() { co_return; }

} // namespace

OvixUpdateLock::OvixUpdateLock(UpdateController *controller, LumetBackGuard *guard, QWidget *content, QWidget *parent)
    : QWidget(parent), controller_(controller), overlay_(new LumetLockOverlay(content, guard, this))
{
    setObjectName(QStringLiteral("ovix-update-lock"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(overlay_);
    // The binding calls this lambda from inside its own constructor, so overlay_ has to exist by
    // now; the initializer list creates it.
    theme_ = new UpdateThemeBinding(this, [this](const OvixTheme &theme) { overlay_->setTheme(ovixLumetTheme(theme)); });

    QPointer<UpdateController> weak = controller;
    LumetActions actions;
    actions.install = [weak]() -> QCoro::Task<void> {
        return weak ? weak->installRequired() : lockNothing();
    };
    actions.skip = [] { return lockNothing(); };
    actions.refresh = [weak]() -> QCoro::Task<void> {
        if (!weak)
            return lockNothing();
        // Locked by the floor before the version is known: the button is the retry.
        if (weak->mustLock() && !weak->viewState().version)
            return weak->check();
        return weak->refreshPage();
    };
    overlay_->setActions(std::move(actions));
    if (controller)
        connect(controller, &UpdateController::changed, this, &OvixUpdateLock::refresh);
    refresh();
}

void OvixUpdateLock::refresh()
{
    if (!controller_) {
        overlay_->setViewState({});
        return;
    }
    overlay_->setCopy(ovixLumetCopy(controller_->platform(), controller_->lockInstallNote()));
    overlay_->setViewState(controller_->viewState());
}

} // namespace orvane
