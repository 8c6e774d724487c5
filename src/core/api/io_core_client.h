/*
 * Implements the whole CoreClient interface on top of one CoreTransport that the client owns. The
 * protected helpers are the building blocks for an operation: request() assembles a JsonRequest,
 * pathId() makes an id fit for its path, and json() or jsonAny() passes the request to the
 * transport and returns a task for the reply. Code outside normally holds the object as a
 * CoreClient made by createCoreClient, so the constructor's timers parameter matters only to code
 * that builds this class directly.
 */
#pragma once

#include "core/api/core_client.h"
#include "core/transport/core_transport.h"

#include <memory>

namespace orvane {

// Keep the client alive until its tasks have finished: a suspended member coroutine holds a plain
// this pointer, not a share of the object. Operations take their arguments by value for a similar
// reason, since a coroutine copies value parameters into its frame, while a reference could dangle
// once the caller's expression ends.
class IoCoreClient : public CoreClient
{
public:
    // The base address moves into the transport, and timers is passed on by reference.
    // createCoreClient gives only the address and so gets systemTimers().
    explicit IoCoreClient(QString apiBase, TimerSource &timers = systemTimers());
    ~IoCoreClient() override;

    QString absoluteUrl(const QString &path) const override;
    // Keeps the CoreTransport object itself, so apiBase() and later calls go on working on this
    // client.
    void resetTransport() override;

    // The reference comes from the transport; copy the string if it has to outlive the client.
    const QString &apiBase() const { return transport_->apiBase(); }

    // Accounts and sessions.
    QCoro::Task<SessionInfo> login(QString deviceName, QString email, QString password, QString platform,
                                   QString code, QString deviceId) override;
    QCoro::Task<AuthFlowSession> loginDeviceSession(qint64 actionId) override;
    // Yields a lifetime in seconds and no token. Treat 0 as "not said", not as already expired.
    QCoro::Task<qint64> refresh(QString token) override;
    QCoro::Task<void> logout(QString token) override;
    // Inside the body the bool parameter hides the refresh() method, so calling that one from here
    // needs this->refresh().
    QCoro::Task<NimLoginCredential> fetchNimToken(QString token, bool refresh) override;
    QCoro::Task<QString> submitBanAppeal(QString accid, QString note) override;
    QCoro::Task<void> postClientEvents(Json events) override;
    QCoro::Task<AuthFlowBegin> registerBegin(QString deviceId, QString email, QString nickname) override;
    QCoro::Task<void> registerVerify(qint64 actionId, QString code) override;
    QCoro::Task<void> registerSkip(qint64 actionId) override;
    QCoro::Task<SessionInfo> registerComplete(qint64 actionId, QString password) override;
    QCoro::Task<AuthFlowSession> registerSession(qint64 actionId) override;
    QCoro::Task<AuthFlowBegin> resetBegin(QString deviceId, QString email) override;
    QCoro::Task<void> resetVerify(qint64 actionId, QString code) override;
    QCoro::Task<void> resetSkip(qint64 actionId) override;
    QCoro::Task<void> resetComplete(qint64 actionId, QString newPassword) override;
    QCoro::Task<AuthFlowSession> resetSession(qint64 actionId) override;
    QCoro::Task<QrSessionTicket> createQrSession(QString deviceName, QString platform) override;
    // Takes the poll token second, whereas approveQrSession takes the session token first. All
    // four arguments are QStrings, so the compiler won't notice a mix-up.
    QCoro::Task<QrSessionPoll> pollQrSession(QString qrId, QString pollToken) override;
    QCoro::Task<void> approveQrSession(QString token, QString qrId) override;

    // Conversations and messages.
    QCoro::Task<QList<ConversationSummary>> listConversations(QString token) override;
    QCoro::Task<ConversationSummary> openConversation(QString token, QString peerAccid) override;
    QCoro::Task<void> deleteConversation(QString token, qint64 conversationId) override;
    // None of the optional arguments has a default, so a call without bounds passes std::nullopt
    // three times. A bare number in the third place is beforeId, in the fourth afterId.
    QCoro::Task<MessagesPage> listMessages(QString token, qint64 conversationId, std::optional<qint64> beforeId,
                                           std::optional<qint64> afterId, std::optional<int> limit) override;
    QCoro::Task<ChatMessage> sendMessage(QString token, QString clientMsgId, qint64 conversationId, QString kind,
                                         SendMessageOptions options) override;
    // conversationId is numeric but lastReadId is text, so a numeric message id has to be
    // converted first.
    QCoro::Task<int> markRead(QString token, qint64 conversationId, QString lastReadId) override;
    QCoro::Task<MessageReadReceipt> getReadReceipt(QString token, qint64 conversationId, QString serverMsgId) override;
    QCoro::Task<int> unreadTotal(QString token) override;
    QCoro::Task<CloudMessageSearch> searchCloudMessages(QString token, int limit, QString q) override;

    // Friends, requests and the blocklist.
    QCoro::Task<FriendListPage> friendsList(QString token, int limit, QString pageToken, QString collation) override;
    // Default arguments are chosen by the static type of the caller's pointer or object, so this
    // one must stay equal to the default in FriendApi; otherwise the same call would differ
    // between the two types.
    QCoro::Task<FriendRequestsPage> friendRequestsList(QString token, QString box, int limit, QString status,
                                                       std::optional<qint64> cursor = std::nullopt) override;
    QCoro::Task<FriendRequestItem> friendRequestCreate(QString token, std::optional<QString> message,
                                                       QString toAccid) override;
    QCoro::Task<FriendRequestItem> friendRequestAccept(QString token, qint64 requestId) override;
    QCoro::Task<FriendRequestItem> friendRequestReject(QString token, qint64 requestId) override;
    // The account comes before the token here and in the other calls on one friend, the reverse of
    // friendRequestCreate, which starts with the token. Both are QStrings, so a swap compiles and
    // would put the token where the account id belongs.
    QCoro::Task<void> friendDelete(QString accid, QString token) override;
    QCoro::Task<FriendMarkResult> friendSetRemark(QString accid, QString token, std::optional<QString> remark) override;
    QCoro::Task<FriendMarkResult> friendSetStar(QString accid, QString token, bool starred) override;
    QCoro::Task<BlocksPage> blocksList(QString token, int limit, QString pageToken) override;
    // Account first, then token, as in friendDelete.
    QCoro::Task<void> blockAdd(QString accid, QString token) override;
    QCoro::Task<void> blockRemove(QString accid, QString token) override;

    // Contact tags.
    QCoro::Task<QList<ContactTag>> contactTagsList(QString token) override;
    QCoro::Task<ContactTag> contactTagCreate(QString token, QString name) override;
    // The new name comes before the tag id, although the id says which tag is meant.
    QCoro::Task<ContactTag> contactTagRename(QString token, QString name, qint64 tagId) override;
    QCoro::Task<void> contactTagDelete(QString token, qint64 tagId) override;
    QCoro::Task<QList<FriendInfo>> contactTagMembers(QString token, QString collation, qint64 tagId) override;
    // Replaces the whole membership, so pass the complete list; a list with only the newcomers
    // would drop the members already there.
    QCoro::Task<QList<FriendInfo>> contactTagReplaceMembers(QString token, QList<qint64> friendIds,
                                                            qint64 tagId) override;
    QCoro::Task<QList<ContactTag>> friendContactTags(QString accid, QString token) override;
    // Works on one friend's tags, the opposite direction of contactTagReplaceMembers. This list
    // also stands for the whole set after the call, not for additions.
    QCoro::Task<QList<ContactTag>> friendReplaceContactTags(QString accid, QString token,
                                                            QList<qint64> tagIds) override;

    // Profile, user cards, limits, push switch and stickers.
    QCoro::Task<ProfileInfo> getProfile(QString token) override;
    // std::nullopt and an empty string are different arguments: the first gives no value, the
    // second gives an empty one. Several neighbours share the type std::optional<QString>, so
    // count the places when filling only some of them.
    QCoro::Task<ProfileInfo> patchProfile(QString token, std::optional<QString> nickname,
                                          std::optional<QString> signature, std::optional<int> gender,
                                          std::optional<QString> birthday, std::optional<QString> region,
                                          std::optional<QString> area) override;
    // Takes the address before the token, while stickerAdd takes the token before the address.
    QCoro::Task<QString> setAvatarUrl(QString url, QString token) override;
    QCoro::Task<UserCard> userCard(QString accid, QString token, QString sourceTeamId) override;
    QCoro::Task<MyLimits> myLimits(QString token) override;
    QCoro::Task<void> setPushDesktopOnline(QString token, bool need) override;
    QCoro::Task<QList<StickerItem>> stickersList(QString token) override;
    QCoro::Task<StickerItem> stickerAdd(QString token, QString url) override;
    QCoro::Task<void> stickerDelete(QString token, qint64 stickerId) override;

    // Moments.
    QCoro::Task<MomentsPage> momentsTimeline(QString token, QString scope, std::optional<qint64> cursor) override;
    // visibility precedes the optional text, so a moment with pictures alone passes std::nullopt
    // third and its media fourth.
    QCoro::Task<MomentItem> momentCreate(QString token, QString visibility, std::optional<QString> text,
                                         QList<MomentMediaItem> media) override;
    QCoro::Task<MomentItem> momentDetail(QString token, qint64 momentId) override;
    QCoro::Task<void> momentDelete(QString token, qint64 momentId) override;
    QCoro::Task<MomentItem> momentLike(QString token, qint64 momentId) override;
    QCoro::Task<MomentItem> momentUnlike(QString token, qint64 momentId) override;
    // Unlike friendRequestsList, this has no default cursor; the first page is asked for with an
    // explicit std::nullopt.
    QCoro::Task<MomentCommentsPage> momentCommentsList(QString token, qint64 momentId,
                                                       std::optional<qint64> cursor) override;
    QCoro::Task<MomentCommentItem> momentCommentCreate(QString token, qint64 momentId, QString text) override;
    // Two numeric ids in a row: the moment first, then the comment in it.
    QCoro::Task<void> momentCommentDelete(QString token, qint64 momentId, qint64 commentId) override;
    QCoro::Task<int> momentsCommentUnread(QString token) override;
    QCoro::Task<void> momentsCommentUnreadClear(QString token) override;

    // Teams.
    QCoro::Task<TeamProfile> createTeam(QString token, QString name, QStringList memberAccids) override;
    QCoro::Task<TeamProfile> getTeam(QString token, QString teamId) override;
    QCoro::Task<void> updateTeam(QString token, QString teamId, TeamUpdate changes) override;
    QCoro::Task<TeamLookup> lookupTeam(QString token, QString teamId) override;
    QCoro::Task<TeamMembersAddResult> inviteTeamMembers(QString token, QString teamId, QStringList accids) override;
    QCoro::Task<void> removeTeamMember(QString token, QString teamId, QString accid) override;
    QCoro::Task<void> setTeamMemberChatBanned(QString token, QString teamId, QString accid, bool chatBanned) override;
    // Differs from the single-member call by one letter and by taking a list. A QString doesn't
    // convert to the QStringList expected here when passed as a variable, so picking the wrong
    // name usually fails to compile.
    QCoro::Task<void> setTeamMembersChatBanned(QString token, QString teamId, QStringList accids,
                                               bool chatBanned) override;
    QCoro::Task<void> updateTeamNick(QString token, QString teamId, QString accid, QString teamNick) override;
    QCoro::Task<void> addTeamManager(QString token, QString teamId, QString accid) override;
    QCoro::Task<void> removeTeamManager(QString token, QString teamId, QString accid) override;
    QCoro::Task<void> transferTeamOwner(QString token, QString teamId, QString newOwnerAccid) override;
    QCoro::Task<void> leaveTeam(QString token, QString teamId) override;
    QCoro::Task<void> cloudReleaseTeam(QString token, QString teamId) override;
    QCoro::Task<TeamProfile> updateSpeakWindow(QString token, QString teamId, QList<SpeakSpan> windows) override;
    // mode is an int, not a flag as in the member calls. A bool would convert silently, true
    // becoming 1 and false 0, so pass a mode value on purpose.
    QCoro::Task<void> setTeamChatBanned(QString token, QString teamId, int mode) override;
    QCoro::Task<TeamClearMessagesResult> clearTeamMessages(QString token, QString teamId) override;
    // before is text here, though listMessages takes a numeric beforeId. beginTime and endTime
    // share one type, so their order is up to the caller.
    QCoro::Task<TeamHistoryPage> teamHistory(QString token, QString teamId, std::optional<QString> before,
                                             std::optional<qint64> beginTime, std::optional<qint64> endTime) override;
    QCoro::Task<ChatMessage> getTeamMessage(QString token, QString teamId, qint64 messageId) override;
    QCoro::Task<QList<TeamPinnedItem>> listTeamPins(QString token, QString teamId) override;
    // The message can be named by its numeric id, its server text id, or both, and the signature
    // doesn't stop a call with neither. unpinTeamMessage accepts just the numeric id.
    QCoro::Task<QList<TeamPinnedItem>> pinTeamMessage(QString token, QString teamId, std::optional<qint64> messageId,
                                                      std::optional<QString> serverMsgId) override;
    QCoro::Task<QList<TeamPinnedItem>> unpinTeamMessage(QString token, QString teamId, qint64 messageId) override;
    // text and imageUrl are both optional strings, and width and height both optional ints; give
    // std::nullopt for what doesn't apply so that the later values keep their places.
    QCoro::Task<OwnerSendResult> ownerSend(QString token, QString teamId, QString targetAccid, QString kind,
                                           QString clientMsgId, std::optional<QString> text,
                                           std::optional<QString> imageUrl, std::optional<int> width,
                                           std::optional<int> height) override;
    // messageServerId is text here, while CloudMessageHit holds a qint64; an id of 42 from a
    // search hit goes in as "42".
    QCoro::Task<qint64> recordOwnerEditAudit(QString token, QString teamId, QString targetAccid,
                                             QString messageServerId, QString text) override;
    QCoro::Task<void> markTeamAnnouncementRead(QString token, QString teamId, QString hash) override;
    QCoro::Task<QList<TeamJoinApplication>> joinApplications(QString token, QString teamId) override;
    QCoro::Task<TeamJoinApplication> applyJoinTeam(QString token, QString teamId, QString message) override;
    // The decision travels as text in action, and the application is picked by its numeric id
    // within the given team.
    QCoro::Task<TeamJoinApplication> decideJoinApplication(QString token, QString teamId, qint64 applicationId,
                                                           QString action) override;
    QCoro::Task<QList<TeamLevel>> listTeamLevels(QString token) override;
    QCoro::Task<TeamQuotaRequest> submitTeamUpgradeRequest(QString token, QString teamId, qint64 targetLevelId,
                                                           QString reason) override;
    QCoro::Task<QList<TeamQuotaRequest>> myQuotaRequests(QString token) override;
    QCoro::Task<MemoryWipeTask> wipeTeamMemory(QString token, QString teamId, QString password) override;
    QCoro::Task<JoinedTeamPage> joinedTeams(QString token, QString accid, QString pageToken,
                                            std::optional<int> limit) override;

    // Favourites.
    QCoro::Task<FavoriteListPage> favoritesList(QString token, QString favType, int limit,
                                             std::optional<qint64> cursor) override;
    // sizeBytes has a default in FavouriteApi but none here. A call through a CoreClient may leave
    // it out, while a call on an IoCoreClient object must pass it, because the default belongs to
    // the declaration seen through the static type.
    QCoro::Task<FavoriteItem> favoriteCreate(QString token, QString clientFavId, std::optional<QString> content,
                                             QString favType, QString source, std::optional<QString> title,
                                             std::optional<QString> url, std::optional<qint64> sizeBytes) override;
    QCoro::Task<FavoriteItem> favoriteDetail(QString token, qint64 favoriteId) override;
    // tags and title have the same optional type, tags first; a new title alone is passed as
    // std::nullopt followed by the title.
    QCoro::Task<FavoriteItem> favoriteUpdate(QString token, qint64 favoriteId, std::optional<QString> tags,
                                             std::optional<QString> title) override;
    QCoro::Task<void> favoriteDelete(QString token, qint64 favoriteId) override;

    // Radar, operator notices and feedback.
    QCoro::Task<RadarNearby> radarNearby(QString token, double lat, double lng) override;
    QCoro::Task<void> radarPresenceDelete(QString token) override;
    // limit is required and comes before the cursor, whereas listMyFeedback has no limit and takes
    // the cursor straight after the token.
    QCoro::Task<OpsNoticePage> listNotices(QString token, int limit, std::optional<qint64> cursor) override;
    QCoro::Task<OpsNoticeDetail> getNotice(QString token, qint64 noticeId) override;
    QCoro::Task<FeedbackMinePage> listMyFeedback(QString token, std::optional<qint64> cursor) override;
    QCoro::Task<void> submitFeedback(QString token, QString content, std::optional<QString> contact,
                                     std::optional<QString> platform, QList<FeedbackImageUpload> images) override;

    // File upload.
    QCoro::Task<FileUploadResult> uploadFile(QString token, QByteArray bytes, QString fileName, QString contentType,
                                             UploadProgress onProgress) override;

protected:
    // These two forward the transport's own task and are not coroutines themselves. Being
    // protected, they let a subclass send requests while transport_ stays private.
    QCoro::Task<Json> jsonAny(JsonRequest request) { return transport_->jsonAny(std::move(request)); }
    QCoro::Task<Json> json(JsonRequest request) { return transport_->json(std::move(request)); }

    // An id as one percent-encoded path segment; an empty id, "." and ".." are refused before
    // any request.
    static QString pathId(const QString &id);
    // Only builds the value; nothing is sent until it goes to json() or jsonAny(). The optional
    // parts are positional: a call with a body but no token passes std::nullopt for bearer, and
    // one with just a query fills both places before it.
    static JsonRequest request(const char *method, QString path, std::optional<QString> bearer = std::nullopt,
                               std::optional<Json> body = std::nullopt, TextPairs query = {});

private:
    // Set in the constructor and used without a null check by apiBase(), json(), jsonAny() and
    // resetTransport(), so it must never be emptied. Sole ownership also makes the client
    // non-copyable; share it through the shared_ptr from createCoreClient.
    std::unique_ptr<CoreTransport> transport_;
};

} // namespace orvane
