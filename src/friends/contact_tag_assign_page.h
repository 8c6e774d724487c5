#pragma once

#include "friends/contact_tag_assign_state.h"
#include "friends/friend_screens.h"
#include "ui/theme/ovix_scaffold.h"

#include <QCoro/QCoroTask>


namespace orvane {

class FriendPageStack;
class OvixButton;

// The tags of one friend as checkboxes, with creating a tag; "保存" hands the ticked ids to
// the caller's save and closes the page with true. Opened with the ids of the friend's
// visible tags; it loads the user's tags once, and offers "保存" only after they loaded.
class ContactTagAssignPage final : public OvixScaffold
{
public:
    ContactTagAssignPage(FriendScreens screens, QList<qint64> currentIds, ContactTagAssignSave save,
                         QWidget *parent = nullptr);
    ~ContactTagAssignPage() override;

    ContactTagAssignState *state() const { return state_; }
    OvixButton *saveButton() const { return save_; }

    QCoro::Task<void> create();
    QCoro::Task<void> save();

private:
    void render();

    FriendScreens screens_;
    ContactTagAssignState *state_;
    OvixButton *save_;
    FriendPageStack *body_;
};

} // namespace orvane
