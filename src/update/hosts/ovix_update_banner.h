#pragma once

#include "lumet/lumet_actions.h"
#include "lumet/lumet_update_banner.h"

#include <QPointer>

namespace orvane {

class UpdateController;
class UpdateThemeBinding;

// The optional-update banner over the signed-in home: bottom-right and flush with the bottom
// on the desktop, bottom-centre above the phone's tab bar elsewhere, at most 360 wide. "Skip"
// stores the skip; "update" runs the host's action (opening the update page).
class OvixUpdateBanner : public LumetUpdateBanner
{
public:
    static constexpr int kPhoneBottomInset = 56;
    static constexpr int kMaxWidth = 360;

    OvixUpdateBanner(UpdateController *controller, LumetAction onInstall, bool desktop, QWidget *parent);

    static LumetBannerPlacement placementFor(bool desktop);

private:
    void follow();

    QPointer<UpdateController> controller_;
    UpdateThemeBinding *theme_;
};

} // namespace orvane
