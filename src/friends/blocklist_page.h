#pragma once

#include "friends/friend_screens.h"
#include "ui/theme/ovix_scaffold.h"

#include <QCoro/QCoroTask>
#include <QPointer>


namespace orvane {

class BlocklistState;
class FriendFailedPane;
class FriendListBody;
class FriendPageStack;
class NimUserService;

// "黑名单": the blocked accounts, the next page read as the end of the list comes into view,
// "移出" after a confirmation. It loads when it is built, on "重试" and on every block-list
// event of the IM service.
class BlocklistPage final : public OvixScaffold
{
public:
    explicit BlocklistPage(FriendScreens screens, QPointer<NimUserService> events = {}, QWidget *parent = nullptr);
    ~BlocklistPage() override;

    BlocklistState *state() const { return state_; }
    FriendListBody *list() const { return list_; }

    // Asks before taking the account out of the blocklist.
    QCoro::Task<void> confirmUnblock(BlockedContact contact);

private:
    void render();
    void fillList(QVBoxLayout *column);
    QWidget *footer();
    // Asks for the next page once the list's last row is in view (after the layout settles).
    void watchFooter();
    void askWhenFooterShows();

    FriendScreens screens_;
    BlocklistState *state_;
    FriendPageStack *body_;
    FriendFailedPane *failed_;
    QWidget *empty_;
    FriendListBody *list_;
    QPointer<QWidget> footer_;
    bool footerCheckQueued_ = false;
};

} // namespace orvane
