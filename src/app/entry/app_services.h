#pragma once

#include "core/base/brand.h"
#include "im/stores/team_exit_store.h"

#include <memory>

namespace orvane {

class AccountSessionStore;
struct ChatRunServices;
class DataSourceStore;
class DialogMotionStore;
class DskChildHandlerSlot;
class DskChildWindows;
class FontWeightController;
class FontWeightStore;
class HiddenConversationController;
class HiddenConversationStore;
class HiddenRecordsClient;
class MessageNotifyRouter;
class NoticeCenterSignals;
class NimSdk;
class PhotoLibrary;
class SdkNimReadPort;
class SdkRoamSync;
class SkinController;
class SkinStore;
class StaleTeamConversationController;
class StaleTeamConversationStore;
class StickTopStore;
class UnreadHoldStore;
class UpdateController;
class UpdateSkipStore;

// The process-wide objects the entry point creates once, in this order, and hands to the
// application root; nothing creates them again later. Members are destroyed in reverse order,
// so the IM SDK outlives the read port and the roaming sync that listen to it.
struct AppServices
{
    AppServices();
    ~AppServices();
    AppServices(AppServices &&) noexcept;
    AppServices &operator=(AppServices &&) noexcept;

    PocConfig config;
    std::shared_ptr<AccountSessionStore> sessionStore;
    std::shared_ptr<SkinStore> skinStore;
    std::shared_ptr<FontWeightStore> fontWeightStore;
    std::unique_ptr<SkinController> skin;
    std::unique_ptr<FontWeightController> fontWeight;
    // Whether dialogs animate: the engine's switch over its storage (its environment owns it).
    DialogMotionStore *dialogMotion = nullptr;
    std::shared_ptr<UpdateSkipStore> updateSkips;
    std::unique_ptr<UpdateController> update;
    std::unique_ptr<MessageNotifyRouter> messageNotify;
    std::shared_ptr<DataSourceStore> dataSources;
    std::shared_ptr<StickTopStore> stickTop;
    std::shared_ptr<UnreadHoldStore> unreadHolds;
    // The hidden conversations: one controller for the process, which each signed-in home
    // attaches to its account.
    std::shared_ptr<HiddenConversationStore> hiddenStore;
    std::shared_ptr<HiddenRecordsClient> hiddenRecords;
    std::unique_ptr<HiddenConversationController> hidden;
    std::shared_ptr<StaleTeamConversationStore> staleTeamStore;
    std::unique_ptr<StaleTeamConversationController> staleTeams;
    std::shared_ptr<TeamExitStore> teamExits;
    std::unique_ptr<NimSdk> nimSdk;
    std::shared_ptr<SdkNimReadPort> readPort;
    std::unique_ptr<SdkRoamSync> roamSync;
    // The chat caches and what else outlives a chat page; after the IM SDK, whose storage
    // the file cache downloads through.
    std::shared_ptr<ChatRunServices> chat;
    // The device photo library (the Pictures folder), over the desktop's photo channel.
    std::shared_ptr<PhotoLibrary> photoLibrary;
    // The one listener of the IM service's custom notifications, signed in or not.
    std::unique_ptr<NoticeCenterSignals> notices;
    // The child chat windows of this engine and the slot through which the signed-in home
    // answers their requests.
    std::shared_ptr<DskChildHandlerSlot> childSlot;
    std::shared_ptr<DskChildWindows> childWindows;
};

} // namespace orvane
