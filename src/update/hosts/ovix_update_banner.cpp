/*
 * Connects a LumetUpdateBanner to an update controller. The placement is set once at construction,
 * the colours arrive through an UpdateThemeBinding, and the texts and view state are read again on
 * each change the controller signals. The button actions hold the controller weakly and do nothing
 * once it is gone.
 */
#include "update/hosts/ovix_update_banner.h"

#include "update/hosts/ovix_lumet_style.h"
#include "update/hosts/update_theme_binding.h"
#include "update/update_controller.h"

namespace orvane {
namespace {

QCoro::Task<void> bannerNothing() { co_return; }

} // namespace

OvixUpdateBanner::OvixUpdateBanner(UpdateController *controller, LumetAction onInstall, bool desktop, QWidget *parent)
    : LumetUpdateBanner(parent), controller_(controller)
{
    setPlacement(placementFor(desktop));
    theme_ = new UpdateThemeBinding(this, [this](const OvixTheme &theme) { setTheme(ovixLumetTheme(theme)); });
    QPointer<UpdateController> weak = controller;
    LumetActions actions;
    actions.install = std::move(onInstall);
    // A plain function that returns a task, not a coroutine: the skip is done during the call
    // itself, and the task handed back has nothing left to wait for.
    actions.skip = [weak]() -> QCoro::Task<void> {
        if (weak)
            weak->skipCurrent();
        return bannerNothing();
    };
    actions.refresh = [weak]() -> QCoro::Task<void> { return weak ? weak->refreshPage() : bannerNothing(); };
    setActions(std::move(actions));
    if (controller)
        connect(controller, &UpdateController::changed, this, &OvixUpdateBanner::follow);
    // The signal only reports later changes, so the present state is read once here.
    follow();
}

LumetBannerPlacement OvixUpdateBanner::placementFor(bool desktop)
{
    LumetBannerPlacement placement;
    placement.alignment = desktop ? (Qt::AlignBottom | Qt::AlignRight) : (Qt::AlignBottom | Qt::AlignHCenter);
    placement.maxWidth = kMaxWidth;
    placement.bottomInset = desktop ? 0 : kPhoneBottomInset;
    return placement;
}

void OvixUpdateBanner::follow()
{
    if (!controller_) {
        setViewState({});
        return;
    }
    setCopy(ovixLumetCopy(controller_->platform()));
    setViewState(controller_->viewState());
}

} // namespace orvane
