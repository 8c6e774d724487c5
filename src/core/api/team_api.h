#pragma once

#include "core/records/chat_message.h"
#include "core/records/speak_span.h"
#include "core/records/team_admin_records.h"
#include "core/records/team_profile.h"
#include "core/records/team_side_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

// The changes of one team edit: only the given fields are sent, an empty text as it is.
struct TeamUpdate
{
    std::optional<QString> name;
    std::optional<QString> announcement;
    std::optional<QString> intro;
    std::optional<QString> icon; // an image URL
    std::optional<int> inviteMode; // 1 ordinary members may invite, 0 they may not
    std::optional<int> shareMode; // 1 ordinary members may share the team card, 0 they may not
    std::optional<int> cardDisabled; // 1 members may not open each other's cards, 0 they may

    Json toJson() const;
};

// Teams on the product server: creation, profile, administration, side records. Every team
// and account id goes into the path as one percent-encoded segment; an empty one is refused
// with CoreException (status 0) before any request.
class TeamApi
{
public:
    virtual ~TeamApi() = default;

    // Profile and members.
    virtual QCoro::Task<TeamProfile> createTeam(QString token, QString name, QStringList memberAccids) = 0;
    virtual QCoro::Task<TeamProfile> getTeam(QString token, QString teamId) = 0;
    virtual QCoro::Task<void> updateTeam(QString token, QString teamId, TeamUpdate changes) = 0;
    virtual QCoro::Task<TeamLookup> lookupTeam(QString token, QString teamId) = 0;
    virtual QCoro::Task<TeamMembersAddResult> inviteTeamMembers(QString token, QString teamId, QStringList accids) = 0;
    virtual QCoro::Task<void> removeTeamMember(QString token, QString teamId, QString accid) = 0;
    virtual QCoro::Task<void> setTeamMemberChatBanned(QString token, QString teamId, QString accid,
                                                      bool chatBanned) = 0;
    virtual QCoro::Task<void> setTeamMembersChatBanned(QString token, QString teamId, QStringList accids,
                                                       bool chatBanned) = 0;
    virtual QCoro::Task<void> updateTeamNick(QString token, QString teamId, QString accid, QString teamNick) = 0;

    // Administration.
    virtual QCoro::Task<void> addTeamManager(QString token, QString teamId, QString accid) = 0;
    virtual QCoro::Task<void> removeTeamManager(QString token, QString teamId, QString accid) = 0;
    // The former owner stays in the team.
    virtual QCoro::Task<void> transferTeamOwner(QString token, QString teamId, QString newOwnerAccid) = 0;
    virtual QCoro::Task<void> leaveTeam(QString token, QString teamId) = 0;
    // Dismisses the team.
    virtual QCoro::Task<void> cloudReleaseTeam(QString token, QString teamId) = 0;
    // An empty list lifts the restriction; answers the updated team.
    virtual QCoro::Task<TeamProfile> updateSpeakWindow(QString token, QString teamId, QList<SpeakSpan> windows) = 0;
    // 0 none, 1 ordinary members muted, 3 everyone muted.
    virtual QCoro::Task<void> setTeamChatBanned(QString token, QString teamId, int mode) = 0;

    // Messages, history and pins.
    virtual QCoro::Task<TeamClearMessagesResult> clearTeamMessages(QString token, QString teamId) = 0;
    // beginTime and endTime in ms since the epoch (UTC).
    virtual QCoro::Task<TeamHistoryPage> teamHistory(QString token, QString teamId, std::optional<QString> before,
                                                     std::optional<qint64> beginTime,
                                                     std::optional<qint64> endTime) = 0;
    virtual QCoro::Task<ChatMessage> getTeamMessage(QString token, QString teamId, qint64 messageId) = 0;
    virtual QCoro::Task<QList<TeamPinnedItem>> listTeamPins(QString token, QString teamId) = 0;
    // Both answer the team's whole pin list after the change.
    virtual QCoro::Task<QList<TeamPinnedItem>> pinTeamMessage(QString token, QString teamId,
                                                              std::optional<qint64> messageId,
                                                              std::optional<QString> serverMsgId) = 0;
    virtual QCoro::Task<QList<TeamPinnedItem>> unpinTeamMessage(QString token, QString teamId, qint64 messageId) = 0;
    // The owner sends into the team on behalf of targetAccid; kind is "text" or "image".
    virtual QCoro::Task<OwnerSendResult> ownerSend(QString token, QString teamId, QString targetAccid, QString kind,
                                                   QString clientMsgId, std::optional<QString> text,
                                                   std::optional<QString> imageUrl, std::optional<int> width,
                                                   std::optional<int> height) = 0;
    // The audit event id, 0 when the server gave none.
    virtual QCoro::Task<qint64> recordOwnerEditAudit(QString token, QString teamId, QString targetAccid,
                                                     QString messageServerId, QString text) = 0;
    virtual QCoro::Task<void> markTeamAnnouncementRead(QString token, QString teamId, QString hash) = 0;

    // Join applications, levels, quotas.
    virtual QCoro::Task<QList<TeamJoinApplication>> joinApplications(QString token, QString teamId) = 0;
    virtual QCoro::Task<TeamJoinApplication> applyJoinTeam(QString token, QString teamId, QString message) = 0;
    // action is "accept" or "reject".
    virtual QCoro::Task<TeamJoinApplication> decideJoinApplication(QString token, QString teamId,
                                                                   qint64 applicationId, QString action) = 0;
    virtual QCoro::Task<QList<TeamLevel>> listTeamLevels(QString token) = 0;
    virtual QCoro::Task<TeamQuotaRequest> submitTeamUpgradeRequest(QString token, QString teamId,
                                                                   qint64 targetLevelId, QString reason) = 0;
    virtual QCoro::Task<QList<TeamQuotaRequest>> myQuotaRequests(QString token) = 0;
    // The password travels only in this request's body.
    virtual QCoro::Task<MemoryWipeTask> wipeTeamMemory(QString token, QString teamId, QString password) = 0;

    // An empty pageToken starts at the first page; limit is sent when given.
    virtual QCoro::Task<JoinedTeamPage> joinedTeams(QString token, QString accid, QString pageToken,
                                                    std::optional<int> limit) = 0;
};

} // namespace orvane
