/*
 * Gathers what the settings pages need from the signed-in home and the app's services into one
 * argument struct. The data sources, skin and font weight go in as plain pointers borrowed from
 * those two, so both must outlive whatever uses the result.
 */
#include "app/home/phone_settings_wiring.h"

#include "app/entry/app_services.h"
#include "app/home/home_controller.h"
#include "core/base/brand.h"
#include "im/session/nim_session.h"
#include "imsdk/nim_sdk.h"
#include "notices/push_desktop_mutex.h"
#include "ui/prefs/dialog_motion_store.h"

namespace orvane {

PhoneSettingsArgs phoneSettingsArgs(HomeController &home, const OvixTheme &theme)
{
    const LiveHomeArgs live = home.liveArgs();
    AppServices &services = home.services();
    PhoneSettingsArgs args;
    args.theme = theme;
    args.core = live.core;
    args.session = live.session;
    args.signOut = live.logout;
    args.dataSources = &home.sources();
    args.channel = services.config.channel;
    args.skin = services.skin.get();
    args.fontWeight = services.fontWeight.get();
    args.dialogMotion = services.dialogMotion;
    // The port is built when the settings ask for it; without an IM session it still gets one,
    // holding a null settings service.
    args.pushPort = [nim = live.nim]() -> std::shared_ptr<PushDesktopMutexPort> {
        return std::make_shared<NimPushDesktopMutexPort>(nim ? &nim->sdk().settingsService() : nullptr);
    };
    if (live.nim)
        args.blockEvents = &live.nim->sdk().userService();
    args.chat = live.chat;
    args.brandName = Brand::current().displayName;
    return args;
}

} // namespace orvane
