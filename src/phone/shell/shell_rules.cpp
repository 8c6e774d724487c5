/*
 * Holds the pure decisions behind the phone home: ring order, swipe detection, tab labels, slide
 * offsets, badges and the notice text. The functions keep no changing state, so the result depends
 * on the arguments alone.
 */
#include "phone/shell/shell_rules.h"

#include "core/records/friend_records.h"
#include "phone/inbox/conversation_tile.h"

#include <QList>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orvane {

namespace {

constexpr double kFlingVelocity = 300;

// This order defines swiping and differs from the enum's, where chats comes before hiddenChats.
const QList<ShellFace> &shellRing()
{
    static const QList<ShellFace> order{ShellFace::hiddenChats, ShellFace::chats, ShellFace::contacts,
                                        ShellFace::social,      ShellFace::me,    ShellFace::hiddenSearch};
    return order;
}

} // namespace

ShellFace shellFaceNeighbour(ShellFace face, int direction)
{
    const qsizetype at = shellRing().indexOf(face);
    const qsizetype count = shellRing().size();
    // C++ keeps the sign of a negative remainder, hence the second step: from index 0 with
    // direction -1, -1 % 6 is -1, plus 6 is 5, which is hiddenSearch.
    return shellRing().at(((at + direction) % count + count) % count);
}

int shellSwipeDirection(double velocity)
{
    if (velocity <= -kFlingVelocity)
        return 1;
    if (velocity >= kFlingVelocity)
        return -1;
    return 0;
}

bool shellSwipeDrag(QPoint moved)
{
    // Both limits are strict: (30, 14) passes because 30 > 28, while (30, 15) and (24, 0) do not.
    return std::abs(moved.x()) > 2 * std::abs(moved.y()) && std::abs(moved.x()) > 24;
}

QString shellChatsTabLabel(ShellFace face)
{
    return face == ShellFace::hiddenChats ? QStringLiteral("会话（隐藏）") : QStringLiteral("聊天");
}

QString shellMeTabLabel(ShellFace face)
{
    return face == ShellFace::hiddenSearch ? QStringLiteral("搜索（含隐藏会话）") : QStringLiteral("我");
}

QString shellBarKey(ShellFace face) { return shellChatsTabLabel(face) + u'|' + shellMeTabLabel(face); }

int shellTabOf(ShellFace face)
{
    switch (face) {
    case ShellFace::chats:
    case ShellFace::hiddenChats: return 0;
    case ShellFace::contacts: return 1;
    case ShellFace::social: return 2;
    case ShellFace::me:
    case ShellFace::hiddenSearch: return 3;
    }
    return 0;
}

ShellPagerOffsets shellPagerOffsets(double t, int direction, int width)
{
    const double progress = std::clamp(t, 0.0, 1.0);
    // At t = 0.25, direction 1 and width 400, the leaving face is at -100 and the incoming one at
    // 300.
    return {int(std::lround(-progress * direction * width)), int(std::lround((1.0 - progress) * direction * width))};
}

ChatsTabBadge chatsTabBadge(int unmutedUnread, int mutedUnread)
{
    // Unmuted messages win: with 3 unmuted and 5 muted the pill reads for 3, and the muted ones do
    // not show.
    if (unmutedUnread >= 1)
        return {ChatsTabBadge::Kind::count, unreadBadgeText(unmutedUnread)};
    if (mutedUnread >= 1)
        return {ChatsTabBadge::Kind::dot, {}};
    return {};
}

SocialTabBadge socialTabBadge(int friendUnread, int teamNews, int momentsComments)
{
    // Negative counts become 0 so that one cannot cancel another: -2, 0 and 3 give 3.
    const int total = std::max(0, friendUnread) + std::max(0, teamNews) + std::max(0, momentsComments);
    if (total < 1)
        return {};
    // Team news decides the kind, yet the total covers all three: 2, 1 and 3 give teamNews with 6,
    // while 2, 0 and 3 give a count of 5 under the request key.
    if (teamNews >= 1)
        return {SocialTabBadge::Kind::teamNews, total, {}};
    return {SocialTabBadge::Kind::count, total,
            friendUnread >= 1 ? QStringLiteral("tabSocialRequestBadge") : QStringLiteral("tabSocialMomentsBadge")};
}

QString friendRequestNoticeBody(const FriendRequestItem &request, bool withMessage)
{
    const QString label = request.applicantLabel();
    // A message of nothing but spaces trims to empty and gets the short text.
    const QString message = withMessage ? request.message.value_or(QString()).trimmed() : QString();
    if (message.isEmpty())
        return label + QStringLiteral(" 请求添加你为好友");
    return label + QStringLiteral(" 请求添加你为好友：") + message;
}

} // namespace orvane
