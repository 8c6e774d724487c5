#pragma once

#include "core/records/auth_records.h"
#include "im/read/data_source_controller.h"
#include "imsdk/nim_user_service.h"
#include "ui/prefs/dialog_motion_store.h"
#include "ui/prefs/font_weight_store.h"
#include "ui/prefs/skin_controller.h"
#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace orvane {

class CoreClient;
class HiddenConversationController;
class KeepAliveGateway;
class NotifyPermissionPort;
class PushDesktopMutexPort;
struct ChatRunServices;

// What the phone settings pages are opened with (the Me page's "设置" hands them on).
struct PhoneSettingsArgs
{
    OvixTheme theme = ovixSnowTheme();
    std::shared_ptr<CoreClient> core;
    SessionInfo session;
    // The home's sign-out, awaited after the user confirmed it.
    std::function<QCoro::Task<void>()> signOut;
    // The read model's source; its row is offered only on the "beta" and "dev" channels.
    QPointer<DataSourceController> dataSources;
    QString channel;
    // The notification state behind the guide row; the program's one port when none.
    std::shared_ptr<NotifyPermissionPort> notifyPermission;
    // The hidden-conversation controller the signed-in home published; the registered one
    // when none is given.
    std::function<HiddenConversationController *()> hidden;
    // The shell's skin and text weight; no weight controller: the bold switch shows on, fixed.
    QPointer<SkinController> skin;
    QPointer<FontWeightController> fontWeight;
    // The engine's dialog-motion switch; the process's when none.
    QPointer<DialogMotionStore> dialogMotion;
    // A new IM SDK port of the push-while-desktop-online switch for each use; none: the SDK
    // side refuses, so the server takes every change.
    std::function<std::shared_ptr<PushDesktopMutexPort>()> pushPort;
    // Opens the storage page over `from`; none: the phone's own storage page over the run's
    // chat caches (`chat`; none: the default cache folders).
    std::function<void(QWidget *from)> openStorage;
    std::shared_ptr<ChatRunServices> chat;
    // The IM service's block-list events, so the block list follows changes made elsewhere.
    QPointer<NimUserService> blockEvents;
    // The brand's display name, as the keep-alive guide says it.
    QString brandName;
    // The native host's keep-alive side; the desktop's channel (which has no native side) when none.
    std::function<std::unique_ptr<KeepAliveGateway>()> keepAlive;
};

} // namespace orvane
