#pragma once

#include "core/records/friend_records.h"

#include <QWidget>
#include <functional>

namespace orvane {

class DskNewFriendsController;

// The card of one friend request over the new-friends pane: a 40 % scrim (a click on it
// closes) and, at the right, the card with the name, remark, source, time and, for a pending
// request, "拒绝" and "通过". It takes the keyboard focus; Esc closes it.
class DskNewFriendsDrawer final : public QWidget
{
public:
    static constexpr int kCardWidth = 320;

    DskNewFriendsDrawer(DskNewFriendsController *controller, const FriendRequestItem &item, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    DskNewFriendsController *controller_;
    QWidget *card_;
};

} // namespace orvane
