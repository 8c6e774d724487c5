#pragma once

#include "core/records/conversation_summary.h"
#include "core/records/team_profile.h"
#include "ui/theme/ovix_theme.h"

#include <QMap>
#include <QRectF>
#include <QStyledItemDelegate>
#include <functional>

namespace orvane {

// The unread mark of a row's avatar: none at 0, a dot for a muted row, else the count pill.
enum class UnreadMark { None, Dot, Badge };
UnreadMark unreadMarkOf(int unread, bool muted);
// The pill's text: the count up to 99, "99+" from 100.
QString unreadBadgeText(int unread);
// The time column: hour and minute of the last message in local time, each two digits; "" without one.
QString conversationTileTime(const std::optional<Instant> &lastAt);
// The row's title, named from the signed-in account's side (`selfAccid`): the last sender's
// nickname names the peer only when the peer sent that message.
QString conversationTileTitle(const ConversationSummary &row, const QString &selfAccid);
// What a screen reader says for a row: "群聊 " + title (+ member label, + lock text) or "单聊 " + title.
QString conversationTileSpoken(const ConversationSummary &row, const QString &selfAccid = QString());
// "已封禁", "已冻结" or none, for team rows.
std::optional<QString> teamLockText(const ConversationSummary &row);

// Where the parts of a row sit. The avatar box is 44 square with the 40 avatar at its bottom left
// and the unread mark anchored at its top right; the divider starts under the text.
struct ConversationTileGeometry
{
    static constexpr double kInset = 12;
    static constexpr double kAvatarBox = 44;
    static constexpr double kAvatar = 40;
    static constexpr double kTextStart = 68;
    static constexpr double kBadgeHeight = 18;
    static constexpr double kDot = 8;

    QRectF avatarBox, avatar, mark, text, time, divider;
};
// `markWidth` is the pill's text width (the pill grows from 18 wide for longer counts).
ConversationTileGeometry conversationTileGeometry(const QRectF &row, UnreadMark mark, double markTextWidth,
                                                  double timeWidth);

// Paints conversation rows (the list's and the hidden inbox's) without a widget per row.
class ConversationTileDelegate final : public QStyledItemDelegate
{
public:
    ConversationTileDelegate(OvixTheme theme, bool highlightStickTop, QObject *parent = nullptr);

    void setTheme(OvixTheme theme) { theme_ = std::move(theme); }
    // The loaded team profiles, for the member faces of team rows.
    void setTeamProfiles(std::function<const QMap<QString, TeamProfile> &()> profiles)
    {
        profiles_ = std::move(profiles);
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    OvixTheme theme_;
    bool highlightStickTop_;
    std::function<const QMap<QString, TeamProfile> &()> profiles_;
};

} // namespace orvane
