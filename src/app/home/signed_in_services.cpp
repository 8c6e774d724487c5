/*
 * Runs the services that accompany a signed-in page: name binding, operator notices, update
 * banner, message alerts and friend notices. The constructor wires them from two inputs, the
 * session's data and the face's own hooks, and where a hook is missing it falls back to the
 * session's. Later, notification taps enter through the open methods, which prefer the face's
 * opener and otherwise push pages over its window. The object is a child of the page and ends with
 * it, so callbacks that may outlast it hold a weak pointer.
 */
#include "app/home/signed_in_services.h"

#include "app/home/home_detached.h"
#include "contacts/friends_badge.h"
#include "contacts/person_name_book.h"
#include "desktop/live/dsk_live_notices.h"
#include "friends/friends_page.h"
#include "im/read/chat_read_provider.h"
#include "notices/notice_center.h"
#include "notices/ops/ops_notice_host.h"
#include "notices/sound_service.h"
#include "people/friend_profile_page.h"
#include "people/message_notify_chat.h"
#include "update/hosts/ovix_update_banner.h"

#include <QEvent>
#include <utility>

namespace orvane {
namespace {

// The constructor sets this object name and the lookup in of() searches for it, so both must use
// the same one.
inline const char *const kServicesName = "signed-in-services";

// A tapped conversation opened as pages over the face; the tap is done once they are up, while
// the pages stay until the user leaves them.
QCoro::Task<void> pushTappedChat(MessageNotifyChatArgs args, std::function<QCoro::Task<void>()> onUnauthorized)
{
    // The push is awaited first, whatever the callback; the callback runs just for an unauthorized
    // result and may be empty.
    if (co_await pushMessageNotifyChat(std::move(args)) == MessageNotifyPush::unauthorized && onUnauthorized)
        co_await onUnauthorized();
}

} // namespace

SignedInServices::SignedInServices(SignedInServiceInputs inputs, SignedInFace face)
    : QObject(face.page), inputs_(std::move(inputs)), face_(std::move(face))
{
    setObjectName(QString::fromLatin1(kServicesName));
    QWidget *page = face_.page;
    const LiveHomeArgs &live = inputs_.live;
    QPointer<SignedInServices> self(this);

    // Remarks and nicknames the user gave follow the account into every face's rows.
    PersonNameBook &names = inputs_.names ? *inputs_.names : PersonNameBook::instance();
    // A constructor cannot await, so the binding runs detached under a label.
    runHomeDetached(names.bindAccount(live.session.accid), QStringLiteral("name book"));

    // With no controller yet, the filter tries again when the page is shown. Without an update
    // callback there is nothing to wait for, and no filter is installed.
    if (!placeUpdateBanner() && inputs_.update)
        page->installEventFilter(this);

    if (inputs_.notices) {
        OpsNoticeHostInputs notices;
        notices.notices = inputs_.notices;
        notices.account = live.session.accid;
        notices.client = live.core;
        notices.token = live.session.token;
        notices.body = dskNoticeBodyServices(live, page);
        notices.makeStore = inputs_.opsNoticeStore;
        opsNotices_ = new OpsNoticeHost(page, std::move(notices));
    }

    // Works on a copy, so face() keeps returning the hooks as the face gave them, without the
    // fallbacks filled in below.
    DskMessageAlertDeps alerts = face_.alerts;
    alerts.account = live.session.accid;
    // A face whose list rings itself gets no fallback sound, or one message would ring twice.
    if (!alerts.playMessage && !face_.listRings) {
        alerts.playMessage = [sounds = inputs_.sounds ? inputs_.sounds : &SoundService::instance()](
                                 bool muted, ChatAlertPrefs prefs) { sounds->playMessage(muted, false, prefs); };
    }
    // The face's own notifier wins; if neither side has one, the hook stays empty.
    if (!alerts.notify && inputs_.notify) {
        alerts.notify = [notify = inputs_.notify](DskNotice notice) {
            notify(std::move(notice.title), std::move(notice.body), std::move(notice.tap));
        };
    }
    if (!alerts.foreground)
        alerts.foreground = inputs_.foreground;
    alerts.switches = inputs_.switches;
    alerts_ = new DskMessageAlerts(std::move(alerts), this);
    // Subscribed after the alerts exist, because the callback passes rows straight to them.
    // Passing this object as context ties the subscription to its lifetime.
    if (face_.followRows) {
        face_.followRows(this, [self](const QList<ConversationSummary> &rows) {
            if (self)
                self->alerts_->noteRows(rows);
        });
    }

    // The desktop's request poll tells its own friend notices; on the other faces the friends
    // badge's pushes and the acceptances the consent watch finds come here.
    if (!face_.desktop) {
        // The badge is shared by the whole process and can keep this handler after the session's
        // services are gone; the weak pointer then makes it do nothing.
        FriendsBadge::instance().setShowNotice([self](FriendNotice notice) {
            if (self)
                self->showFriendNotice(std::move(notice));
        });
    }
}

SignedInServices::~SignedInServices() = default;

bool SignedInServices::placeUpdateBanner()
{
    // Safe to call repeatedly: a banner already placed is kept, so there is at most one.
    if (banner_)
        return true;
    UpdateController *update = inputs_.update ? inputs_.update() : nullptr;
    if (!update)
        return false;
    banner_ = new OvixUpdateBanner(update, inputs_.openUpdatePage, face_.cornerBanner, face_.page);
    return true;
}

bool SignedInServices::eventFilter(QObject *watched, QEvent *event)
{
    // The filter stays until a controller turns up, so a page hidden and shown again gets another
    // try. The event itself is passed on.
    if (watched == face_.page && event->type() == QEvent::Show && placeUpdateBanner())
        face_.page->removeEventFilter(this);
    return QObject::eventFilter(watched, event);
}

SignedInServices *SignedInServices::of(QWidget *page)
{
    if (!page)
        return nullptr;
    // Searching direct children alone keeps a signed-in page nested deeper from being mistaken for
    // this one.
    return page->findChild<SignedInServices *>(QString::fromLatin1(kServicesName), Qt::FindDirectChildrenOnly);
}

QCoro::Task<MessageChatOutcome> SignedInServices::openMessageChat(MessageChatArgs args)
{
    if (face_.openMessageChat)
        co_return co_await face_.openMessageChat(std::move(args));
    MessageNotifyChatArgs push;
    push.context = face_.page;
    push.client = args.core;
    push.nim = args.nim;
    push.offline = args.offline;
    push.reads = args.reads;
    push.session = args.session;
    push.stickTop = args.stickTop;
    push.target = args.target;
    push.uploader = args.uploader;
    push.screens = face_.screens;
    // Not awaited, so the caller hears Opened at once; a sign-in found expired later goes to the
    // session's onUnauthorized callback instead.
    pushTappedChat(std::move(push), inputs_.live.onUnauthorized);
    co_return MessageChatOutcome::Opened;
}

void SignedInServices::openFriendRequests(FriendPageArgs args)
{
    if (face_.openFriendRequests) {
        face_.openFriendRequests(std::move(args));
        return;
    }
    // Its rows open the person the way this face opens people.
    pushFriendPage(face_.screens, face_.page, new FriendsPage(face_.screens), QStringLiteral("friendRequests"));
}

void SignedInServices::openFriendProfile(FriendPageArgs args, const QString &accid)
{
    // An id of " ab " opens "ab", while one of blanks alone opens nothing.
    const QString peer = accid.trimmed();
    if (peer.isEmpty())
        return;
    if (face_.openFriendProfile) {
        face_.openFriendProfile(std::move(args), peer);
        return;
    }
    // The new friend's page, opened as a friend's, over the face with its screens.
    FriendInfo person;
    person.accid = peer;
    FriendOpening opening(std::move(person));
    opening.initiallyFriend = true;
    FriendProfileInputs profile;
    profile.screens = face_.screens;
    profile.opening = std::move(opening);
    profile.nim = inputs_.live.nim;
    profile.uploader = inputs_.live.uploader;
    profile.reads = inputs_.live.reads;
    pushFriendPage(face_.screens, face_.page, new FriendProfilePage(std::move(profile)), QStringLiteral("friendProfile"));
}

// Starts the coroutine without waiting, so callers need not be coroutines themselves.
void SignedInServices::showFriendNotice(FriendNotice notice) { raiseFriendNotice(std::move(notice)); }

QCoro::Task<void> SignedInServices::raiseFriendNotice(FriendNotice notice)
{
    QPointer<SignedInServices> self(this);
    const NotifyAllowance allowed = co_await inputs_.switches.allowance();
    // The wait for the switches can outlast this object, so the weak pointer is tested before any
    // member is read again. The notice was taken by value and survives the wait.
    if (!self || !allowed.notification || !inputs_.notify)
        co_return;
    inputs_.notify(notice.title, notice.body, friendNoticeTap(notice.kind, notice.accid));
}

} // namespace orvane

#include "moc_signed_in_services.cpp"
