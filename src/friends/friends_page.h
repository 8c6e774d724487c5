#pragma once

#include "friends/friend_requests_state.h"
#include "friends/friend_screens.h"
#include "ui/theme/ovix_scaffold.h"

#include <functional>


namespace orvane {

class Clock;
class FriendFailedPane;
class FriendPageStack;
class FriendPageBar;

// What the requests page reaches beyond the friends screens.
struct FriendsPageLinks
{
    // Where the pending requests of every load count as seen; the process-wide friends badge
    // when none.
    FriendRequestsMarkRead markRead;
    const Clock *clock = nullptr; // the system clock when none
};

// "新的朋友": the requests the user received, newest first, by period, with "同意" and "拒绝"
// on the pending ones and a banner for the newest of them. A tap on a request opens its
// sender through the screens' person opener; the title's add button opens the add-friend
// page. It loads when it is built, on a pull of its list (or F5), on "重试" and after every
// answer.
class FriendsPage final : public OvixScaffold
{
public:
    explicit FriendsPage(FriendScreens screens, FriendsPageLinks links = {}, QWidget *parent = nullptr);
    ~FriendsPage() override;

    FriendRequestsState *state() const { return state_; }

    // Opens the sender of the request as a person; nothing for an account that cannot be one.
    void openRequest(const FriendRequestItem &item);
    void openAddFriend();

private:
    void render();
    void fillList(QVBoxLayout *column);
    QWidget *requestRow(const FriendRequestItem &item);

    FriendScreens screens_;
    FriendsPageLinks links_;
    FriendRequestsState *state_;
    FriendPageStack *body_;
    FriendFailedPane *failed_;
};

} // namespace orvane
