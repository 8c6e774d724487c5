#pragma once

#include <QPoint>
#include <QString>

namespace orvane {

struct FriendRequestItem;

// The faces of the phone home, in declaration order.
enum class ShellFace { chats, hiddenChats, contacts, social, me, hiddenSearch };

// How the search face was reached: swiping on from the me face, or a search button.
enum class SearchHiddenOrigin { me, magnifier };

// The swipe ring: hiddenChats, chats, contacts, social, me, hiddenSearch; the neighbour of a
// face in direction +1 or -1, wrapping at both ends.
ShellFace shellFaceNeighbour(ShellFace face, int direction);
// A horizontal fling: -300 px/s or faster leftwards swipes +1, 300 or faster rightwards -1.
int shellSwipeDirection(double velocity);
// Whether a drag (end minus start) is horizontal enough to swipe: more than 24 px across and
// more than twice as far across as up or down. A vertical drag scrolls or pulls the list.
bool shellSwipeDrag(QPoint moved);
// Tab 0's label: "聊天", or "会话（隐藏）" while the hidden chats show.
QString shellChatsTabLabel(ShellFace face);
// Tab 3's label: "我", or "搜索（含隐藏会话）" while the search face shows.
QString shellMeTabLabel(ShellFace face);
// The bar's identity: tab 0's label, "|", tab 3's label. The bar cross-fades when it changes.
QString shellBarKey(ShellFace face);
// The tab (0 to 3) selected for the face.
int shellTabOf(ShellFace face);

// Where the two faces of a swipe are drawn at progress t (0 to 1) in direction d over a width
// w: the face being left at −t·d·w, the face coming in at (1 − t)·d·w.
struct ShellPagerOffsets
{
    int leaving = 0;
    int incoming = 0;
    bool operator==(const ShellPagerOffsets &) const = default;
};
ShellPagerOffsets shellPagerOffsets(double t, int direction, int width);
inline constexpr int kShellSwipeMillis = 300;
inline constexpr int kShellBarFadeMillis = 200;

// The chats tab's mark: a count pill for unread unmuted messages, else a dot for muted ones.
struct ChatsTabBadge
{
    enum class Kind { none, count, dot };
    Kind kind = Kind::none;
    QString text; // "1" … "99", then "99+"

    bool operator==(const ChatsTabBadge &) const = default;
};
ChatsTabBadge chatsTabBadge(int unmutedUnread, int mutedUnread);

// The social tab's mark over the friend requests, team news and moments comments.
struct SocialTabBadge
{
    enum class Kind { none, teamNews, count };
    Kind kind = Kind::none;
    int total = 0;
    // The count pill's key: "tabSocialMomentsBadge" without friend requests, else
    // "tabSocialRequestBadge"; empty for the other kinds.
    QString key;

    bool operator==(const SocialTabBadge &) const = default;
};
SocialTabBadge socialTabBadge(int friendUnread, int teamNews, int momentsComments);

// The system notice body for a new friend request: the applicant's label, then
// " 请求添加你为好友：" and the trimmed message, or " 请求添加你为好友" without one (or
// without details: no message text leaves the program then).
QString friendRequestNoticeBody(const FriendRequestItem &request, bool withMessage = true);

} // namespace orvane
