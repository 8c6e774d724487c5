#pragma once

#include "friends/contacts_state.h"
#include "friends/friend_screens.h"
#include "ui/theme/ovix_scaffold.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>

class QLabel;
class QListView;
class QStackedLayout;
class QVariantAnimation;

namespace orvane {

class ContactIndexBar;
class ContactIndexBubble;
class ContactIndexState;
class ContactLineModel;
class FriendRequestCountBadge;
class FriendTapRow;
class ScrollToTopButton;
class TimerSource;

// What the contacts directory is built with. The pages it opens that the friends screens do
// not hold are the host's: it passes how to open them.
struct ContactsPageArgs
{
    // Client, session, theme, faces and how pages are pushed; `openPerson` opens a friend.
    FriendScreens screens;
    // Whether the directory is the face the host shows now.
    bool active = true;
    // The user's text scale: friend rows grow with it above 1.
    double textScale = 1;
    // Opens the new friends ("新的朋友") over `from`; none leaves the entry without a tap.
    std::function<void(QWidget *from)> openRequests;
    // The top bar's search and plus buttons; the plus menu hangs under `anchor`.
    std::function<void()> search;
    std::function<void(QWidget *anchor)> plus;
    ContactsDeps deps;
    TimerSource *timers = nullptr; // the index bar's; the system's when none
};

// The contacts face of the phone layout ("通讯录"): the new friends entry with the count of
// unseen requests, the contact tags entry, and every friend in letter sections with a letter
// index at the right edge. It reads its friends again, quietly, after IM friend events, when
// it becomes the shown face again and when the user comes back from a friend or the new
// friends.
class ContactsPage final : public OvixScaffold
{
public:
    static constexpr int kJumpMillis = 200;

    explicit ContactsPage(ContactsPageArgs args, QWidget *parent = nullptr);
    ~ContactsPage() override;

    // The host shows this face (true) or another one.
    void setActive(bool active);

    ContactsState *state() const { return state_; }
    ContactIndexState *index() const { return index_; }
    ContactLineModel *model() const { return model_; }
    QListView *list() const { return list_; }
    ContactIndexBar *indexBar() const { return indexBar_; }
    ContactIndexBubble *bubble() const { return bubble_; }
    FriendTapRow *requestsEntry() const { return requests_; }
    // The running scroll to a section, if any.
    QVariantAnimation *jump() const { return jump_; }
    int rowHeight() const { return rowHeight_; }

    void openFriend(const FriendInfo &person);
    void openRequests();
    QCoro::Task<void> openTags();
    // A letter chosen on the index bar; then the list scrolls to its section.
    void pickLetter(const QString &letter, bool withBubble);
    // Scrolls the letter's header to the list's top over 200 ms; a letter without a section
    // scrolls nothing.
    void jumpTo(const QString &letter);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void renderIndex();
    void showUnread(int unread);
    void placeOverlays();
    // Opens something over this page; when it covered the page, the page reads its friends
    // again, quietly, once it is back on top.
    void reloadOnReturn(const std::function<void()> &open);

    ContactsPageArgs args_;
    ContactsState *state_;
    ContactIndexState *index_;
    int rowHeight_;
    QStackedLayout *whole_;
    QWidget *loading_;
    QWidget *content_;
    FriendTapRow *requests_;
    FriendRequestCountBadge *requestBadge_;
    QStackedLayout *body_;
    QWidget *failed_;
    QLabel *empty_;
    QWidget *listHost_;
    QListView *list_;
    ContactLineModel *model_;
    ContactIndexBar *indexBar_;
    ContactIndexBubble *bubble_;
    QPointer<QVariantAnimation> jump_;
};

} // namespace orvane
