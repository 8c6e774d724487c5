#pragma once

#include "core/records/auth_records.h"
#include "core/records/profile_records.h"
#include "core/records/team_side_records.h"
#include "friends/friend_screens.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;

// One search box for a team number or an account, and the user's own add-friend card. A text
// is looked up as a team first; only a team lookup that answers 404 tries it as an account. A
// found person opens through openPerson, a team the user already belongs to through
// openJoinedTeam; another team can be applied for here. Answers that arrive after it is gone,
// or after a newer search started, change nothing.
class AddFriendState final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxQuery = 120;   // code points of the trimmed query
    static constexpr int kMaxMessage = 150; // code points of the team application's message
    static inline const QString kBlankQuery = QStringLiteral("请输入账号或群号");
    static inline const QString kQueryTooLong = QStringLiteral("输入过长，请缩短后再搜");
    static inline const QString kUserNotFound = QStringLiteral("未找到该用户");
    static inline const QString kOpening = QStringLiteral("打开中");
    static inline const QString kTeamFound = QStringLiteral("已找到群聊");
    static inline const QString kTeamJoined = QStringLiteral("已跳转");
    static inline const QString kApplied = QStringLiteral("入群申请已发送");
    static inline const QString kFoundBySearch = QStringLiteral("对方通过搜索添加");

    AddFriendState(const FriendScreens &screens, QObject *parent = nullptr);

    const QString &query() const { return query_; }
    void setQuery(const QString &query);
    const QString &message() const { return message_; }
    // Takes the typed message, cut to kMaxMessage code points.
    void setMessage(const QString &message);

    const std::optional<ProfileInfo> &profile() const { return profile_; }
    const std::optional<TeamLookup> &team() const { return team_; }
    const std::optional<QString> &error() const { return error_; }
    const std::optional<QString> &hint() const { return hint_; }
    bool searching() const { return searching_; }
    bool submitting() const { return submitting_; }

    // The own card's name: the profile's, else "用户" signed in, else "未登录".
    QString displayName() const;
    // The own card's "账号：" line: the session's e-mail; none when blank.
    std::optional<QString> accountLine() const;
    // What the own card's QR code carries.
    QString qrData() const;
    // The team card's name: the trimmed team name, else the team id.
    QString teamName() const;

    // Loads the own profile for the card; a failure leaves the card as it is.
    QCoro::Task<void> loadProfile();
    // Looks the query up (the search button, the keyboard's search action).
    QCoro::Task<void> search();
    // Applies to join the found team with the message; the card and message stay for another try.
    QCoro::Task<void> applyTeam();

Q_SIGNALS:
    void changed();
    // A short message for the page to show ("入群申请已发送").
    void notice(const QString &text);
    // A found team the user is not in, for the screens' lookup page (when they have one).
    void teamLookupWanted(const QString &teamId);

private:
    QCoro::Task<void> openResolvedFriend(QString query, quint64 generation);
    void fail(const QString &text);

    std::shared_ptr<CoreClient> client_;
    SessionInfo session_;
    std::function<void(const FriendOpening &)> openPerson_;
    std::function<void(const QString &, const QString &)> openJoinedTeam_;
    bool lookupElsewhere_ = false; // a found team opens the screens' lookup page
    QString query_;
    QString message_;
    std::optional<ProfileInfo> profile_;
    std::optional<TeamLookup> team_;
    std::optional<QString> error_;
    std::optional<QString> hint_;
    bool searching_ = false;
    bool submitting_ = false;
    quint64 generation_ = 0; // of the newest search
};

// The first character (code point) of a name, for an avatar's letter; "?" for a blank name.
QString addFriendInitial(const QString &name);

} // namespace orvane
