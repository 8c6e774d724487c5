#pragma once

#include "core/records/contact_tag.h"
#include "friends/friend_screens.h"
#include "ui/theme/ovix_scaffold.h"

#include <QCoro/QCoroTask>
#include <QPointer>


namespace orvane {

class ContactTagsState;
class FriendPageStack;
class FriendPageBar;

// The user's contact tags ("分组标签"): creating a tag and opening one. It loads when it is
// built and again after every return from a tag.
class ContactTagsPage final : public OvixScaffold
{
public:
    explicit ContactTagsPage(FriendScreens screens, QWidget *parent = nullptr);
    ~ContactTagsPage() override;

    ContactTagsState *state() const { return state_; }

    // Pushes the tag's page; loads again when it closes and this page is still there.
    QCoro::Task<void> openTag(ContactTag tag);
    QCoro::Task<void> create();

private:
    void render();

    FriendScreens screens_;
    ContactTagsState *state_;
    FriendPageStack *body_;
};

} // namespace orvane
