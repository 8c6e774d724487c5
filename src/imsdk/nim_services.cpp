// Anchors of the SDK interfaces.
#include "imsdk/nim_conversation_id_util.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_friend_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk/nim_message_creator.h"
#include "imsdk/nim_message_service.h"
#include "imsdk/nim_notification_service.h"
#include "imsdk/nim_sdk.h"
#include "imsdk/nim_settings_service.h"
#include "imsdk/nim_storage_service.h"
#include "imsdk/nim_team_service.h"
#include "imsdk/nim_user_service.h"

namespace orvane {

// The destructor is the one virtual function of NimSdk that is neither pure nor inline, so common
// ABIs emit its vtable here. It runs after the implementation's own destructor, too late to warn
// pending work, which is why endLifetime exists.
NimSdk::~NimSdk() = default;
// A derived destructor calls its base's, so even an abstract interface needs this definition to
// link.
NimLoginService::~NimLoginService() = default;
NimConversationIdUtil::~NimConversationIdUtil() = default;
NimMessageCreator::~NimMessageCreator() = default;
NimMessageService::~NimMessageService() = default;
NimConversationService::~NimConversationService() = default;
NimTeamService::~NimTeamService() = default;
NimSettingsService::~NimSettingsService() = default;
NimStorageService::~NimStorageService() = default;
NimNotificationService::~NimNotificationService() = default;
NimFriendService::~NimFriendService() = default;
NimUserService::~NimUserService() = default;

} // namespace orvane
