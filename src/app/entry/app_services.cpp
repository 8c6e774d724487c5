/*
 * Defines the special members of AppServices where the types it owns are complete. The header only
 * forward-declares most of them, and std::unique_ptr needs the full type to delete its object, so
 * defaulting these in the header would not compile for its users.
 */
#include "app/entry/app_services.h"

#include "ui/prefs/font_weight_store.h"
#include "ui/prefs/skin_controller.h"
#include "ui/prefs/skin_store.h"
#include "app/session/session_store.h"
#include "chat/chat_run_services.h"
#include "desktop/child/dsk_child_slot.h"
#include "desktop/child/dsk_child_windows.h"
#include "im/hidden/hidden_controller.h"
#include "im/hidden/hidden_records.h"
#include "im/hidden/hidden_store.h"
#include "im/read/nim_read_port.h"
#include "im/read/roaming_sync.h"
#include "im/stores/data_source_store.h"
#include "im/stores/stick_top_store.h"
#include "im/stores/team_exit_store.h"
#include "im/stores/team_stale_store.h"
#include "im/stores/unread_hold_store.h"
#include "im/teams/team_stale_controller.h"
#include "imsdk/nim_sdk.h"
#include "media/pictures_folder/photo_library.h"
#include "notices/message_notify.h"
#include "notices/notice_center.h"
#include "update/update_controller.h"
#include "update/update_skip_store.h"

namespace orvane {

AppServices::AppServices() = default;
AppServices::~AppServices() = default;
// The smart pointers left behind become null, but dialogMotion is a plain pointer and is merely
// copied.
AppServices::AppServices(AppServices &&) noexcept = default;
AppServices &AppServices::operator=(AppServices &&) noexcept = default;

} // namespace orvane
