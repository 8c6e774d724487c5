/*
 * Ties the client interface to one CoreTransport, its only data member. The endpoint methods
 * return QCoro tasks, and a session token is passed in with the call instead of being kept here.
 * The protected helpers hand a JsonRequest to the transport, whose base address also serves
 * absoluteUrl. Endpoint parameters are taken by value because a coroutine frame keeps its own
 * copies, while a reference could dangle across a suspension.
 */
#pragma once

#include "core/core_client.h"
#include "core/core_transport.h"

#include <memory>

namespace orvane {

class IoCoreClient : public CoreClient
{
public:
    // explicit stops a bare QString from turning into a client. The timer source goes to the
    // transport and is not kept here.
    explicit IoCoreClient(QString apiBase, TimerSource &timers = systemTimers());
    ~IoCoreClient() override;

    QString absoluteUrl(const QString &path) const override;
    // Resets the transport object in place; the pointer stays set, so apiBase() and the JSON
    // helpers go on using the same object.
    void resetTransport() override;

    const QString &apiBase() const { return transport_->apiBase(); }

    // Accounts and sessions.
    QCoro::Task<SessionInfo> login(QString deviceName, QString email, QString password, QString platform,
                                   QString code, QString deviceId) override;
    // The result may describe a flow that is still waiting: check ready(), which holds for state
    // "ready" or released.
    QCoro::Task<AuthFlowSession> loginDeviceSession(qint64 actionId) override;
    QCoro::Task<qint64> refresh(QString token) override;
    QCoro::Task<void> logout(QString token) override;
    QCoro::Task<NimLoginCredential> fetchNimToken(QString token, bool refresh) override;
    QCoro::Task<QString> submitBanAppeal(QString accid, QString note) override;
    QCoro::Task<void> postClientEvents(Json events) override;
    // The actionId in the result is what the later register calls take. AuthFlowBegin decodes an
    // answer without "action_id" to 0.
    QCoro::Task<AuthFlowBegin> registerBegin(QString deviceId, QString email, QString nickname) override;
    QCoro::Task<void> registerVerify(qint64 actionId, QString code) override;
    QCoro::Task<void> registerSkip(qint64 actionId) override;
    QCoro::Task<SessionInfo> registerComplete(qint64 actionId, QString password) override;
    QCoro::Task<AuthFlowSession> registerSession(qint64 actionId) override;
    QCoro::Task<AuthFlowBegin> resetBegin(QString deviceId, QString email) override;
    QCoro::Task<void> resetVerify(qint64 actionId, QString code) override;
    QCoro::Task<void> resetSkip(qint64 actionId) override;
    // Gives back no session, unlike registerComplete, so a caller gets nothing here to sign in
    // with.
    QCoro::Task<void> resetComplete(qint64 actionId, QString newPassword) override;
    QCoro::Task<AuthFlowSession> resetSession(qint64 actionId) override;
    QCoro::Task<QrSessionTicket> createQrSession(QString deviceName, QString platform) override;
    // Takes qrId and pollToken from the ticket of createQrSession. Check isApproved() before using
    // session(), which fills missing texts with empty ones.
    QCoro::Task<QrSessionPoll> pollQrSession(QString qrId, QString pollToken) override;
    QCoro::Task<void> approveQrSession(QString token, QString qrId) override;

    // Conversations and messages.
    QCoro::Task<QList<ConversationSummary>> listConversations(QString token) override;
    QCoro::Task<ConversationSummary> openConversation(QString token, QString peerAccid) override;
    QCoro::Task<void> deleteConversation(QString token, qint64 conversationId) override;
    // nullopt means a bound or limit was not given, which stays distinct from 0.
    QCoro::Task<MessagesPage> listMessages(QString token, qint64 conversationId, std::optional<qint64> beforeId,
                                           std::optional<qint64> afterId, std::optional<int> limit) override;
    QCoro::Task<ChatMessage> sendMessage(QString token, QString clientMsgId, qint64 conversationId, QString kind,
                                         SendMessageOptions options) override;
    QCoro::Task<int> markRead(QString token, qint64 conversationId, QString lastReadId) override;
    QCoro::Task<MessageReadReceipt> getReadReceipt(QString token, qint64 conversationId, QString serverMsgId) override;
    QCoro::Task<int> unreadTotal(QString token) override;
    QCoro::Task<CloudMessageSearch> searchCloudMessages(QString token, int limit, QString q) override;

    // Friends, requests and the blocklist.
    QCoro::Task<FriendsPage> friendsList(QString token, int limit, QString pageToken, QString collation) override;
    QCoro::Task<FriendRequestsPage> friendRequestsList(QString token, QString box, int limit, QString status) override;
    // The optional message comes before toAccid, and a QString converts to the optional, so
    // swapped arguments still compile.
    QCoro::Task<FriendRequestItem> friendRequestCreate(QString token, std::optional<QString> message,
                                                       QString toAccid) override;
    QCoro::Task<FriendRequestItem> friendRequestAccept(QString token, qint64 requestId) override;
    QCoro::Task<FriendRequestItem> friendRequestReject(QString token, qint64 requestId) override;
    // Here, in the remark and star calls and in blockAdd and blockRemove, accid precedes token.
    // Both are QString, so swapped arguments compile.
    QCoro::Task<void> friendDelete(QString accid, QString token) override;
    QCoro::Task<FriendMarkResult> friendSetRemark(QString accid, QString token, std::optional<QString> remark) override;
    QCoro::Task<FriendMarkResult> friendSetStar(QString accid, QString token, bool starred) override;
    QCoro::Task<BlocksPage> blocksList(QString token, int limit, QString pageToken) override;
    QCoro::Task<void> blockAdd(QString accid, QString token) override;
    QCoro::Task<void> blockRemove(QString accid, QString token) override;

    // Profile, user cards, limits, push switch and stickers.

    // Moments.

    // Teams.

    // Favourites.

    // File upload.

protected:
    // Passes the transport's task straight on without a coroutine of its own; the request is
    // moved, not copied.
    QCoro::Task<Json> jsonAny(JsonRequest request) { return transport_->jsonAny(std::move(request)); }
    QCoro::Task<Json> json(JsonRequest request) { return transport_->json(std::move(request)); }

    // An id as one percent-encoded path segment; an empty id is refused before any request.
    static QString pathId(const QString &id);
    // Only method and path are required; nullopt keeps "no bearer" and "no body" apart from an
    // empty text or a null Json.
    static JsonRequest request(const char *method, QString path, std::optional<QString> bearer = std::nullopt,
                               std::optional<Json> body = std::nullopt, TextPairs query = {});

private:
    // Set in the constructor and dereferenced unchecked by the inline helpers, so it must never be
    // null.
    std::unique_ptr<CoreTransport> transport_;
};

} // namespace orvane
