/*
 * Defines the plus menu's rows and carries out the chosen one: a one-to-one chat, a new team,
 * adding a friend or the hidden chats. showHomePlusMenu() awaits the chosen row's string value and
 * hands over to the matching coroutine, which builds its page from the same HomePlusMenuArgs. The
 * arguments travel by value so that they outlast each wait, while the host page is held by
 * QPointer and checked again after waits, as it may be destroyed meanwhile.
 */
#include "phone/plus/home_plus_menu.h"

#include "core/api/core_client.h"
#include "core/base/redact.h"
#include "core/transport/core_exception.h"
#include "core/transport/core_failures.h"
#include "core/transport/errors.h"
#include "friends/add_friend_page.h"
#include "friends/forward_target_picker_page.h"
#include "im/session/nim_session.h"
#include "people/friend_profile_page.h"
#include "phone/inbox/conversation_glyphs.h"
#include "qr/my_qr_page.h"
#include "radar/radar_page.h"
#include "teams/create/create_team_page.h"
#include "ui/kit/home_top_actions.h"
#include "ui/kit/ovix_color_icon.h"

#include <QPainter>
#include <QPointer>

namespace orvane {

namespace {

// Serves twice: as the text a refusal must carry to be recognised in peerChatFailureText(), and as
// the snack shown for it. Changing it changes which failures lead to the profile page.
const QString kNeedFriendText = QStringLiteral("请先添加对方为好友");

// The hidden chats' mark, stroked in white like the panel's text.
class HiddenChatsIcon final : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // The inset of 1 leaves room for the outer half of the stroke, 0.9 of its 1.8 width, which
        // the widget's edge would otherwise cut.
        painter.drawPath(conversationGlyphPath(ConversationGlyph::kHide, QRectF(rect()).adjusted(1, 1, -1, -1)));
    }
};

HomePlusFloatItem<QString> plusItem(QString value, QString label, std::function<QWidget *()> icon, QString key)
{
    HomePlusFloatItem<QString> item;
    item.value = std::move(value);
    item.label = std::move(label);
    item.icon = std::move(icon);
    item.key = std::move(key);
    return item;
}

// Returns a factory, not a widget, so a fresh icon is made on each call and the row that asks for
// it can become its parent.
std::function<QWidget *()> colourIcon(OvixColorGlyph glyph)
{
    return [glyph] { return new OvixColorIcon(glyph); };
}

// Starts from the face's own screens and overrides only the client, session and theme, so the
// callbacks already set there stay in place.
FriendScreens plusScreens(const HomePlusMenuArgs &args)
{
    FriendScreens screens = args.screens;
    screens.client = args.client;
    screens.session = args.account;
    screens.theme = args.theme;
    return screens;
}

FriendProfileInputs profileInputs(const HomePlusMenuArgs &args, FriendOpening opening)
{
    FriendProfileInputs inputs;
    inputs.screens = plusScreens(args);
    inputs.opening = std::move(opening);
    inputs.nim = args.nim;
    inputs.uploader = args.uploader;
    inputs.reads = args.reads;
    inputs.stickTops = args.stickTop;
    return inputs;
}

// The add-friend page's screens: a found person opens their profile; the radar row and the
// own card lead to their pages (which get the screens without these entries: neither leads back).
FriendScreens addFriendScreens(const HomePlusMenuArgs &args, QPointer<QWidget> host)
{
    FriendScreens screens = plusScreens(args);
    // This copy has to be taken before the entries below are assigned; the radar and own-card
    // callbacks capture it.
    const FriendScreens base = screens;
    // The callback outlives this function, so it holds its own copy of the arguments and only a
    // weak pointer to the host. It starts the push without waiting for the profile page to be
    // left.
    screens.openPerson = [args, host](const FriendOpening &opening) {
        if (!host)
            return;
        const FriendProfileInputs inputs = profileInputs(args, opening);
        pushFriendPage(inputs.screens, host, new FriendProfilePage(inputs), QStringLiteral("friendProfile"));
    };
    screens.openRadar = [base](QWidget *from) { openRadarPage(base, from); };
    screens.openMyQr = [base](QWidget *from, const QString &name, const std::optional<QString> &accountLine) {
        openMyQrPage(base, from, name, accountLine);
    };
    return screens;
}

QCoro::Task<void> openCreateTeam(QPointer<QWidget> host, HomePlusMenuArgs args)
{
    CreateTeamInputs inputs;
    inputs.screens = plusScreens(args);
    inputs.nim = args.nim;
    inputs.uploader = args.uploader;
    // Copied out first because `inputs` is moved in the call below, and the order in which
    // arguments are evaluated is not fixed.
    const FriendScreens screens = inputs.screens;
    co_await pushFriendPage(screens, host, new CreateTeamPage(std::move(inputs)), QStringLiteral("createTeam"));
    // Runs whatever the team page answered, since its result is not looked at, but not when the
    // host has gone in the meantime.
    if (host && args.onAfterChat)
        co_await args.onAfterChat();
}

QCoro::Task<void> openAddFriend(QPointer<QWidget> host, HomePlusMenuArgs args)
{
    const FriendScreens screens = addFriendScreens(args, host);
    co_await pushFriendPage(screens, host, new AddFriendPage(screens), QStringLiteral("addFriend"));
}

// The one the user picked from their contacts, trimmed; empty when nothing (or a team) was picked.
QCoro::Task<QString> pickPeer(QPointer<QWidget> host, HomePlusMenuArgs args)
{
    ForwardPickerArgs pick;
    pick.client = args.client;
    pick.session = args.account;
    // A raw pointer into the session object. `args` lives in this coroutine's frame until the
    // picker has answered, and its shared pointer keeps the session alive that long.
    pick.sdk = args.nim ? &args.nim->sdk() : nullptr;
    pick.friendsOnly = true;
    const FriendScreens screens = plusScreens(args);
    const QVariant answer = co_await pushFriendPage(
        screens, host, new ForwardTargetPickerPage(std::move(pick), args.theme), QStringLiteral("forwardTargetPicker"));
    // Leaving the picker without a choice gives a variant that holds no target; the empty string
    // returned here is what openPeerChat() takes as "stop".
    if (!answer.canConvert<ForwardTarget>())
        co_return QString();
    const ForwardTarget target = answer.value<ForwardTarget>();
    co_return target.contact ? target.contact->accid.trimmed() : QString();
}

// The snack text of a failed open; none for the refusal that leads to the person's profile.
std::optional<QString> peerChatFailureText(const std::exception_ptr &failure)
{
    // Rethrowing lets the handlers sort the stored failure by type, with CoreException first so
    // that its status can be read.
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &core) {
        // Both the status and the text must match: a 403 with another message, or this message
        // under another status, still gives a snack text.
        if (core.status() == 403 && presentError(core) == kNeedFriendText)
            return std::nullopt;
        return redact(core.textForm());
    } catch (const std::exception &other) {
        return redact(failureText(other));
    } catch (...) {
        return redact(failureText(failure));
    }
}

} // namespace

// Leaves onAfterChat and onOpenHidden empty. A caller that wants a reload or the hidden row has to
// set them on the result.
HomePlusMenuArgs homePlusMenuArgsOf(const ChatPageKit &kit, FriendScreens screens)
{
    HomePlusMenuArgs plus;
    plus.client = kitClient(kit);
    plus.account = kit.session;
    plus.nim = kit.nim;
    plus.uploader = kit.uploader;
    plus.reads = kit.reads;
    plus.theme = kit.theme;
    plus.chat = kit.run;
    plus.stickTop = kit.stickTop;
    plus.screens = std::move(screens);
    return plus;
}

QList<HomePlusFloatItem<QString>> homePlusMenuItems(bool withHidden)
{
    // The first string of each row is the value showHomePlusMenu() compares; one changed here
    // alone would make its row do nothing. The last becomes the row's object name.
    QList<HomePlusFloatItem<QString>> items{
        plusItem(QStringLiteral("friend"), QStringLiteral("添加朋友/群"), colourIcon(OvixColorGlyph::personAdd),
                 QStringLiteral("plusMenu-friend")),
        plusItem(QStringLiteral("chat"), QStringLiteral("单聊"), colourIcon(OvixColorGlyph::chat),
                 QStringLiteral("plusMenu-chat")),
        plusItem(QStringLiteral("team"), QStringLiteral("建群（及邀请联络人参与）"), colourIcon(OvixColorGlyph::groupAdd),
                 QStringLiteral("plusMenu-team")),
    };
    if (withHidden)
        items.append(plusItem(QStringLiteral("hidden"), QStringLiteral("会话（隐藏）"),
                              [] { return static_cast<QWidget *>(new HiddenChatsIcon); },
                              QStringLiteral("plusMenu-hidden")));
    return items;
}

QCoro::Task<void> showHomePlusMenu(QWidget *anchor, QWidget *host, HomePlusMenuArgs args)
{
    const QPointer<QWidget> page(host);
    // The hidden row is offered only when there is an action behind it: three rows without
    // onOpenHidden, four with it.
    const std::optional<QString> chosen =
        co_await showHomePlusFloatMenu(anchor, host, args.theme, homePlusMenuItems(bool(args.onOpenHidden)));
    if (!page || !chosen)
        co_return;
    if (*chosen == QLatin1String("chat")) {
        co_await openPeerChat(page, std::move(args));
    } else if (*chosen == QLatin1String("team")) {
        co_await openCreateTeam(page, std::move(args));
    } else if (*chosen == QLatin1String("hidden")) {
        if (args.onOpenHidden)
            args.onOpenHidden();
    } else if (*chosen == QLatin1String("friend")) {
        co_await openAddFriend(page, std::move(args));
    }
}

QCoro::Task<void> openPeerChat(QWidget *host, HomePlusMenuArgs args)
{
    const QPointer<QWidget> page(host);
    // The arguments are copied here, not moved, because the client, token and screens are still
    // needed after the picker closes.
    const QString accid = co_await pickPeer(page, args);
    if (accid.isEmpty() || !page || !args.client)
        co_return;
    // The failure is stored and dealt with after the handler, since co_await is not allowed inside
    // a catch block.
    std::exception_ptr failure;
    try {
        const ConversationSummary opened = co_await args.client->openConversation(args.account.token, accid);
        if (!page)
            co_return;
        // Still inside the try, so an exception from opening the chat page is reported like one
        // from the request.
        co_await openChatFrom(plusScreens(args), page, ChatOpening{opened, std::nullopt, {}});
    } catch (...) {
        failure = std::current_exception();
    }
    // The reload runs outside the try: an exception from it goes to the caller and is not shown as
    // a failed chat.
    if (!failure) {
        if (page && args.onAfterChat)
            co_await args.onAfterChat();
        co_return;
    }
    if (!page)
        co_return;
    // No text means the server refused because the two are not friends; the code below then shows
    // the snack and opens the profile.
    const std::optional<QString> text = peerChatFailureText(failure);
    if (text) {
        showFriendSnack(page, *text, args.theme);
        co_return;
    }
    showFriendSnack(page, kNeedFriendText, args.theme);
    FriendInfo person;
    // The id is all that is kept from the picker, so the profile opens with little more than that
    // and is marked as not yet a friend.
    person.accid = accid;
    person.starred = false;
    person.sortKey = QString();
    FriendOpening opening(std::move(person));
    opening.initiallyFriend = false;
    opening.shareCard = true;
    const FriendProfileInputs inputs = profileInputs(args, std::move(opening));
    co_await pushFriendPage(inputs.screens, page, new FriendProfilePage(inputs), QStringLiteral("friendProfile"));
}

// The closure keeps the arguments and copies them for each call, so the button can open the menu
// again and again. The menu's task is not awaited.
std::function<void(QWidget *anchor)> homePlusMenuOpener(HomePlusMenuArgs args)
{
    // The button's own page holds it for as long as the menu can matter: it stands for the page.
    return [args = std::move(args)](QWidget *anchor) { showHomePlusMenu(anchor, anchor, args); };
}

HomeTopActions *buildHomeTopActions(const QString &prefix, std::function<void()> onSearch, HomePlusMenuArgs args,
                                    QWidget *parent)
{
    // Copied before `args` is moved in the next statement, where the order of evaluating the
    // arguments is not fixed.
    const OvixTheme theme = args.theme;
    return new HomeTopActions(theme, prefix, std::move(onSearch), homePlusMenuOpener(std::move(args)), parent);
}

} // namespace orvane
