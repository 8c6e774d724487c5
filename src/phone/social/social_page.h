#pragma once

#include "core/records/auth_records.h"
#include "friends/friend_screens.h"
#include "notices/notice_detail_body.h"
#include "ui/theme/ovix_theme.h"

#include <QWidget>
#include <functional>
#include <memory>

class QHBoxLayout;
class QLabel;

namespace orvane {

class LiveLink;
struct FriendOpening;
}

namespace orvane {

class ChatReadProvider;
class CoreClient;
class FriendRequestCountBadge;
class MomentsCommentBadge;
class NimSession;
class NimUploader;
class OpsNoticeLedger;
class TeamNewsBadge;
class TeamNewsStatMark;

// What the social face is built with. The badge objects are the process's when none.
struct SocialPageArgs
{
    std::shared_ptr<CoreClient> client;
    SessionInfo account;
    std::shared_ptr<NimSession> nim;
    std::shared_ptr<NimUploader> uploader;
    ChatReadProvider *reads = nullptr;
    // The run's link, which the team directory's sign-in again follows.
    QPointer<LiveLink> link;
    // The shell's search face.
    std::function<void()> onSearch;
    // Opens the friends' moments over `from`; none leaves the "朋友圈" entry out.
    std::function<void(QWidget *from)> openMoments;
    // Opens a person found on the pages opened from here (the team news' applicants).
    std::function<void(const FriendOpening &opening)> openPerson;
    // How the social pages open a chat (a team's "发送消息").
    ChatOpener openChat;
    // Pictures and links inside an operator notice's body.
    NoticeBodyServices noticeBody;
    MomentsCommentBadge *momentsBadge = nullptr;
    TeamNewsBadge *teamNewsBadge = nullptr;
    OpsNoticeLedger *ledger = nullptr;
};

// The operations notices entry: refreshes the ledger's listed notices once when it starts
// (the first 50), and shows a red dot while any listed notice is unread.
class OpsNoticeEntryMark final : public QWidget
{
public:
    static constexpr int kListLimit = 50;

    OpsNoticeEntryMark(std::shared_ptr<CoreClient> client, SessionInfo account, OpsNoticeLedger &ledger,
                       QWidget *parent = nullptr);
    bool dotShown() const;
    QSize sizeHint() const override { return {8, 8}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OpsNoticeLedger &ledger_;
};

// The social face of the phone home ("社交"): entries to the team directory, the friends'
// moments, the team news and the operations notices, each with its badge.
class SocialPage final : public QWidget
{
public:
    SocialPage(SocialPageArgs args, OvixTheme theme, QWidget *parent = nullptr);
    ~SocialPage() override;

    // Where the title bar's search and plus buttons go; empty until the host places them.
    QHBoxLayout *topActionsSlot() const { return actions_; }
    const SocialPageArgs &args() const { return args_; }

    void openTeams();
    void openMoments();
    void openTeamNews();
    void openNotices();

private:
    QWidget *entry(const QString &key, int glyph, const QString &title, QWidget *trailing, QWidget *afterTitle,
                   std::function<void()> onTap);

    SocialPageArgs args_;
    OvixTheme theme_;
    QHBoxLayout *actions_;
    FriendRequestCountBadge *momentsMark_ = nullptr;
    TeamNewsStatMark *newsMark_ = nullptr;
    OpsNoticeEntryMark *noticeMark_ = nullptr;
};

} // namespace orvane
