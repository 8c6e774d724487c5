#include "im/read/roaming_sync.h"

#include "core/base/debug_log.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_message_service.h"
#include "imsdk/nim_sdk.h"

namespace orvane {

RoamSyncSignals::~RoamSyncSignals() = default;

SdkRoamSync::SdkRoamSync(NimSdk &sdk, QObject *parent) : RoamSyncSignals(parent)
{
    NimConversationService *cloud = &sdk.conversationService();
    NimConversationService *local = &sdk.localConversationService();
    NimMessageService *messages = &sdk.messageService();
    using Conversations = NimConversationService;

    keep(connect(cloud, &Conversations::syncFinished, this, &SdkRoamSync::kick), "cloud syncFinished");
    keep(connect(local, &Conversations::syncFinished, this, &SdkRoamSync::kick), "local syncFinished");
    // A failed sync is also a reason to read again.
    keep(connect(cloud, &Conversations::syncFailed, this, &SdkRoamSync::streamFailed), "cloud syncFailed");
    keep(connect(local, &Conversations::syncFailed, this, &SdkRoamSync::streamFailed), "local syncFailed");
    keep(connect(cloud, &Conversations::conversationsChanged, this, &SdkRoamSync::kick), "cloud conversationsChanged");
    keep(connect(local, &Conversations::conversationsChanged, this, &SdkRoamSync::kick), "local conversationsChanged");
    keep(connect(cloud, &Conversations::conversationCreated, this, &SdkRoamSync::kick), "cloud conversationCreated");
    keep(connect(cloud, &Conversations::conversationsDeleted, this, &SdkRoamSync::kick), "cloud conversationsDeleted");
    keep(connect(local, &Conversations::conversationCreated, this, &SdkRoamSync::kick), "local conversationCreated");
    keep(connect(local, &Conversations::conversationsDeleted, this, &SdkRoamSync::kick), "local conversationsDeleted");
    keep(connect(cloud, &Conversations::conversationReadTimeUpdated, this, &SdkRoamSync::kick),
         "cloud conversationReadTimeUpdated");
    keep(connect(local, &Conversations::conversationReadTimeUpdated, this, &SdkRoamSync::kick),
         "local conversationReadTimeUpdated");
    keep(connect(messages, &NimMessageService::messagesReceived, this, &SdkRoamSync::kick), "messagesReceived");
    keep(connect(messages, &NimMessageService::messagesModified, this, &SdkRoamSync::kick), "messagesModified");
    keep(connect(messages, &NimMessageService::revokeNotifications, this, &SdkRoamSync::kick), "revokeNotifications");
}

SdkRoamSync::~SdkRoamSync() = default;

void SdkRoamSync::kick() { Q_EMIT onRefresh(); }

void SdkRoamSync::streamFailed(int code, const QString &desc)
{
    debugLog(QStringLiteral("roam sync stream: code=") + QString::number(code) + QStringLiteral(" ") + desc);
    kick();
}

void SdkRoamSync::keep(const QMetaObject::Connection &connection, const char *stream)
{
    if (!connection) {
        // One stream that cannot be listened to must not cost the others.
        debugLog(QStringLiteral("roam sync listen skipped: ") + QString::fromLatin1(stream));
        return;
    }
    subscriptions_.append(connection);
}

std::unique_ptr<SdkRoamSync> createRoamSync(NimSdk &sdk) { return std::make_unique<SdkRoamSync>(sdk); }

} // namespace orvane

#include "moc_roaming_sync.cpp"
