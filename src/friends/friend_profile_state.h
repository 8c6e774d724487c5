#pragma once

#include "core/records/auth_records.h"
#include "core/records/contact_tag.h"
#include "core/records/conversation_summary.h"
#include "core/records/friend_records.h"
#include "core/records/profile_records.h"
#include "friends/friend_screens.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;

// What the profile does through the IM side and the chat flows; the page fills these in.
// An empty member skips its step.
struct FriendProfileSeams
{
    // Tells the name book what is now known of the person.
    std::function<void(const FriendInfo &person)> rememberPerson;
    // Clears the history of the one-to-one conversation (it reports through its own texts).
    std::function<QCoro::Task<void>(ConversationSummary conversation)> clearConversation;
    // Starts watching the sent request until the person consents; the watch answers through
    // FriendProfileState::consentAccepted while the page shows the person.
    std::function<void(const QString &accid, const QString &shownName)> watchConsent;
    // Closes the page (after the friend was deleted).
    std::function<void()> closePage;
};

// The profile of one person as the signed-in user sees it, and the actions on it: the card
// load (also on every IM friend or profile event), the outgoing-request check, star, remark,
// friend request, block and delete. Only the newest card load applies; answers that arrive
// after the state is gone change nothing.
class FriendProfileState final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxRemark = 64;   // characters of the remark field
    static constexpr int kMaxMessage = 150; // characters of the request's message
    static inline const QString kUnset = QStringLiteral("未设置");
    static inline const QString kSelf = QStringLiteral("这是你自己");
    static inline const QString kNotFound = QStringLiteral("未找到该用户");
    static inline const QString kStarred = QStringLiteral("已特别关注");
    static inline const QString kUnstarred = QStringLiteral("已取消特别关注");
    static inline const QString kNoConversation = QStringLiteral("缺少云信会话，没有清空");
    static inline const QString kBlocked = QStringLiteral("已列入黑名单，不再收到对方的消息与请求");
    static inline const QString kRequestSent = QStringLiteral("申请已发送");
    static inline const QString kConsented = QStringLiteral("对方同意");

    FriendProfileState(const FriendScreens &screens, FriendOpening opening, QString sourceTeamId = {},
                       FriendProfileSeams seams = {}, QObject *parent = nullptr);

    const QString &accid() const { return accid_; }
    const QString &name() const { return name_; }
    const std::optional<QString> &avatarUrl() const { return avatarUrl_; }
    const std::optional<QString> &sign() const { return sign_; }
    const std::optional<int> &gender() const { return gender_; }
    bool isFriend() const { return isFriend_; }
    bool busy() const { return busy_; }
    bool starred() const { return starred_; }
    // A star change waits for its answer; the star takes no second tap meanwhile.
    bool starring() const { return starring_; }
    const std::optional<QString> &remark() const { return remark_; }
    const std::optional<QString> &accountLine() const { return accountLine_; }
    bool notFound() const { return notFound_; }
    bool loaded() const { return loaded_; }
    bool waiting() const { return waiting_; }
    bool requesting() const { return requesting_; }
    const QList<ContactTag> &tags() const { return tags_; }
    const std::optional<ConversationSummary> &conversation() const { return conversation_; }
    const std::optional<QString> &sourceLabel() const { return sourceLabel_; }
    bool shareCard() const { return shareCard_; }

    bool isSelf() const;
    // The remark if usable, else the name, else "用户".
    QString shownName() const;
    // "名片预览" or "朋友信息".
    QString title() const;
    // The body is shown (else a loading indicator).
    bool contentShown() const;
    // The relation and chat blocks, the star and the more menu.
    bool showsRelation() const;
    bool showsSend() const;
    bool showsAdd() const;
    // The remark row's value: the remark, else "未设置".
    QString remarkText() const;
    bool canStar() const;
    bool canRequest() const;

    // The conversation with the person, once the page found it.
    void setConversation(std::optional<ConversationSummary> conversation);

    // Loads the card (at the start and on every IM friend, profile or block-list event).
    QCoro::Task<void> loadCard();
    // Flips the star at once and settles it on the server's answer; a failure flips it back.
    QCoro::Task<void> toggleStar();
    // Saves the remark the dialog closed with; a blank text removes it.
    QCoro::Task<void> saveRemark(QString text);
    // Sends a friend request with the message the dialog closed with (none when blank).
    QCoro::Task<void> sendFriendRequest(QString message);
    // Blocks the person, first clearing the chat history when the confirmation's box was ticked.
    QCoro::Task<void> block(bool clearHistory);
    // Deletes the friend (same clearing first) and closes the page on success.
    QCoro::Task<void> deleteFriend(bool clearHistory);
    // Replaces the friend's tags on the server with these ids and shows the tags it answers;
    // fails as the request fails (the tag page shows why).
    QCoro::Task<void> replaceTags(QList<qint64> tagIds);
    // The consent watch saw the request accepted while the page shows the person.
    void consentAccepted();

Q_SIGNALS:
    void changed();
    // A short message for the page; it replaces the one shown.
    void notice(const QString &text);

private:
    void applyCard(const UserCard &card);
    QCoro::Task<void> loadTags(quint64 generation);
    QCoro::Task<void> checkOutgoing(quint64 generation);
    QCoro::Task<void> clearOnRequest(bool clearHistory);

    std::shared_ptr<CoreClient> client_;
    SessionInfo session_;
    FriendInfo given_; // the person as the caller named them
    QString sourceTeamId_;
    FriendProfileSeams seams_;
    bool shareCard_ = false;
    std::optional<QString> sourceLabel_;
    bool initiallyFriend_ = false;

    QString accid_;
    QString name_;
    std::optional<QString> avatarUrl_;
    std::optional<QString> sign_;
    std::optional<int> gender_;
    bool isFriend_ = false;
    bool busy_ = false;
    bool starred_ = false;
    bool starring_ = false;
    std::optional<QString> remark_;
    std::optional<QString> accountLine_;
    bool notFound_ = false;
    bool loaded_ = false;
    bool waiting_ = false;
    bool requesting_ = false;
    QList<ContactTag> tags_;
    std::optional<ConversationSummary> conversation_;
    quint64 cardGeneration_ = 0; // of the newest card load
};

} // namespace orvane
