#pragma once

#include "core/records/contact_tag.h"
#include "friends/friend_screens.h"
#include "ui/theme/ovix_scaffold.h"

#include <QCoro/QCoroTask>
#include <QMenu>
#include <QPointer>


namespace orvane {

class ContactTagDetailState;
class FriendPageStack;
class FriendPageBar;
class OvixButton;

// One contact tag with its members: adding members through the friend picker, removing one,
// renaming and deleting the tag. It loads its members once, when it is built; adding and
// removing are offered only once they were loaded.
class ContactTagDetailPage final : public OvixScaffold
{
public:
    ContactTagDetailPage(FriendScreens screens, ContactTag tag, QWidget *parent = nullptr);
    ~ContactTagDetailPage() override;

    ContactTagDetailState *state() const { return state_; }
    // The title bar's menu, when it is open.
    QMenu *menu() const { return menu_; }

    QCoro::Task<void> addMembers();
    QCoro::Task<void> rename();
    QCoro::Task<void> deleteTag();

private:
    void render();
    void openMenu();

    FriendScreens screens_;
    ContactTagDetailState *state_;
    FriendPageBar *bar_;
    FriendPageStack *body_;
    QPointer<QMenu> menu_;
};

} // namespace orvane
