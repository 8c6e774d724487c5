#pragma once

#include "contacts/friend_notice.h"
#include "desktop/live/dsk_message_alerts.h"
#include "friends/friend_screens.h"
#include "home_api/home_pages.h"
#include "notices/notify_switches.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace orvane {

class NoticeCenterSignals;
class OpsNoticeHost;
class OpsNoticeReadStore;
class OvixUpdateBanner;
class PersonNameBook;
class UpdateController;

// What one face of the signed-in window gives the home's services: where their overlays go,
// its list rows after each refresh, and its openers.
struct SignedInFace
{
    // The face's signed-in page: the notice dialog and the update banner lie over it, and the
    // services end with it.
    QWidget *page = nullptr;
    // The desktop shell: its own request poll tells friend notices.
    bool desktop = false;
    // A window without a tab bar: the banner sits at its bottom right, not above the tabs.
    bool cornerBanner = false;
    // The face's own openers: chats, people and the pages pushed over it.
    FriendScreens screens;
    // How a tapped message notification opens its chat here; none: as the screens open chats.
    MessageChatOpener openMessageChat;
    // How a tapped friend request opens the requests page here; none: the friends page pushed
    // with the screens.
    FriendRequestsOpener openFriendRequests;
    // How a tapped acceptance opens the person here; none: the screens' person opener.
    FriendProfileOpener openFriendProfile;
    // Subscribes to the face's conversation rows after each refresh of its list.
    std::function<void(QObject *context, std::function<void(const QList<ConversationSummary> &)> rows)> followRows;
    // How the face's message cues ring and where its notifications go. Unset members take the
    // services' own: the notification service, the home's sounds, the title of the peer.
    DskMessageAlertDeps alerts;
    // The face's list cues its own message sound (the phone list does, as it refreshes).
    bool listRings = false;
};

// What the home hands the services of one session.
struct SignedInServiceInputs
{
    LiveHomeArgs live;
    // The operator notices and where their read ids are kept.
    NoticeCenterSignals *notices = nullptr;
    std::function<std::shared_ptr<OpsNoticeReadStore>()> opsNoticeStore;
    // The optional-update banner's controller, asked for again when the page first shows (the
    // window's update scope may come after the page), and its install action; none: no banner.
    std::function<UpdateController *()> update;
    std::function<QCoro::Task<void>()> openUpdatePage;
    // Raises one system notification; none shows nothing.
    std::function<void(QString title, QString body, QVariantMap tap)> notify;
    SoundServicePort *sounds = nullptr; // the process's sound service when none
    NotifySwitches switches;
    std::function<bool()> foreground;
    // The account's names, bound for the session; the process's book when none.
    PersonNameBook *names = nullptr;
};

// The signed-in window's services, one set per session whichever face shows it: the operator
// notices' dialogs, the update banner, the cues and notifications of new messages, friend
// notices and their taps, and the account's name book. It lives on the face's page.
class SignedInServices final : public QObject
{
    Q_OBJECT
public:
    SignedInServices(SignedInServiceInputs inputs, SignedInFace face);
    ~SignedInServices() override;

    // The services of a signed-in page; none for any other page.
    static SignedInServices *of(QWidget *page);

    const SignedInFace &face() const { return face_; }
    OpsNoticeHost *opsNotices() const { return opsNotices_; }
    OvixUpdateBanner *updateBanner() const { return banner_; }
    DskMessageAlerts *alerts() const { return alerts_; }

    // A tapped notification, opened the way this face opens things.
    QCoro::Task<MessageChatOutcome> openMessageChat(MessageChatArgs args);
    void openFriendRequests(FriendPageArgs args);
    void openFriendProfile(FriendPageArgs args, const QString &accid);

    // Raises a friend notice, as the notification switches allow.
    void showFriendNotice(FriendNotice notice);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> raiseFriendNotice(FriendNotice notice);
    // The banner once the update controller is known; true when it is there.
    bool placeUpdateBanner();

    SignedInServiceInputs inputs_;
    SignedInFace face_;
    OpsNoticeHost *opsNotices_ = nullptr;
    OvixUpdateBanner *banner_ = nullptr;
    DskMessageAlerts *alerts_ = nullptr;
};

} // namespace orvane
