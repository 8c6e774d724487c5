#pragma once

#include <QString>

namespace orvane {

// Every operation of the IM SDK layer, so that tests can script its answer and the service
// side can rate-limit it.
enum class NimOp {
    Initialize,
    Login,
    Logout,
    GetLoginClients,
    GetCurrentLoginClient,
    KickOfflineClient,
    DataSync,

    P2pConversationId,
    TeamConversationId,
    SuperTeamConversationId,

    CreateTextMessage,
    CreateForwardMessage,

    SendMessage,
    GetMessageList,
    GetMessageListByIds,
    GetMessageListByRefers,
    RevokeMessage,
    DeleteMessage,
    ModifyMessage,
    ClearHistoryMessage,
    VoiceToText,
    AddCollection,

    CloudGetConversationList,
    CloudGetConversation,
    CloudCreateConversation,
    CloudDeleteConversation,
    CloudStickTopConversation,
    CloudMarkConversationRead,
    CloudClearUnreadCountByIds,
    CloudGetTotalUnreadCount,

    LocalGetConversationList,
    LocalGetConversation,
    LocalCreateConversation,
    LocalDeleteConversation,
    LocalStickTopConversation,
    LocalMarkConversationRead,
    LocalClearUnreadCountByIds,
    LocalGetTotalUnreadCount,

    GetJoinedTeamList,
    GetTeamInfo,
    GetCloudTeamInfo,
    GetTeamMemberListByIds,
    ApplyJoinTeam,
    AcceptJoinApplication,
    RejectJoinApplication,
    UpdateSelfTeamMemberInfo,
    TransferTeamOwner,

    SetP2pMessageMuteMode,
    SetTeamMessageMuteMode,
    GetPushMobileOnDesktopOnline,
    SetPushMobileOnDesktopOnline,

    CreateUploadFileTask,
    UploadFile,
    CancelUploadFileTask,
    ImageThumbUrl,
    DownloadFile,
};

// The operation's name, for log lines and test messages.
QString nimOpName(NimOp op);

} // namespace orvane
