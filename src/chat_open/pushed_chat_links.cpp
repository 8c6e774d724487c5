/*
 * Fills in the navigation links a face left empty, so that profiles, team pages and the join sheet
 * open over the widget they are called from. One shared record holds the kit and a copy of the
 * links; the openers build their page's inputs from it and hand the page screens whose chat opener
 * carries the same links onward. The links returned to the caller own the record, while the copy
 * inside it refers to it weakly, so those inner links act only as long as an owning copy lives.
 */
#include "chat_open/pushed_chat_links.h"

#include "chat_open/chat_page_builder.h"
#include "core/records/friend_records.h"
#include "im/read/chat_read_provider.h"
#include "im/session/nim_session.h"
#include "im/teams/team_events.h"
#include "people/friend_profile_page.h"
#include "teams/profile/team_profile_page.h"
#include "teams/profile/team_profile_rules.h"
#include "teams/team_card_join_sheet.h"
#include "ui/nav/page_stack.h"

#include <memory>
#include <type_traits>

namespace orvane {

namespace {

// Links handed on to the pages that the links themselves open: made once, shared.
struct PushedLinks
{
    ChatPageKit kit;
    ChatFaceLinks links;
};

void openPersonPage(std::shared_ptr<const PushedLinks> held, QWidget *from, ChatPersonOpening opening)
{
    // The id is trimmed before the check, so an id of blanks opens nothing, just like a missing
    // widget or client.
    const QString accid = opening.accid.trimmed();
    if (!from || accid.isEmpty() || !kitClient(held->kit))
        return;
    const ChatPageKit &kit = held->kit;
    FriendInfo person;
    person.accid = accid;
    const QString name = opening.name.trimmed();
    // A blank name or picture leaves the field unset instead of storing an empty string, so the
    // profile can tell "not given" from a value.
    if (!name.isEmpty())
        person.nickname = name;
    if (!opening.avatar.trimmed().isEmpty())
        person.avatarUrl = opening.avatar.trimmed();
    FriendOpening friendOpening(person);
    friendOpening.shareCard = opening.contactCard;
    FriendProfileInputs inputs;
    inputs.screens = chatScreensOf(kit, held->links);
    inputs.opening = std::move(friendOpening);
    inputs.sourceTeamId = opening.sourceTeamId;
    inputs.nim = kit.nim;
    inputs.uploader = kit.uploader;
    inputs.reads = kit.reads;
    inputs.conversation = opening.conversation;
    inputs.readPort = kit.reads ? kit.reads->readPort() : nullptr;
    inputs.localSource = kit.reads && kit.reads->mode() == OvixDataSource::Local;
    inputs.stickTops = kit.stickTop;
    inputs.clearServices = kit.clearServices;
    inputs.onFlagsChanged = opening.onFlagsChanged;
    // The callback below needs the page, but the page is built from inputs that already contain
    // the callback. The shared slot breaks that circle: it is filled right after construction, and
    // its QPointer turns null when the page is destroyed, so a late call does nothing.
    auto page = std::make_shared<QPointer<QWidget>>();
    if (opening.conversation) {
        // "发送消息" on the peer of the chat under the profile goes back to that chat.
        inputs.openChat = [page](const ConversationSummary &) {
            if (*page)
                closeFriendPage(*page);
        };
    }
    auto *profile = new FriendProfilePage(std::move(inputs));
    *page = profile;
    // Nobody waits for a person's profile to close, unlike the team page, whose result tells the
    // caller how it was left.
    pushFriendPage(chatScreensOf(kit, held->links), from, profile, QStringLiteral("friendProfile"));
}

// The record is taken by value, so the coroutine keeps it alive while it waits and the kit
// reference below stays valid until the page closes. The result is none when nothing could be
// opened.
QCoro::Task<std::optional<TeamExitKind>> openTeamPage(std::shared_ptr<const PushedLinks> held, QWidget *from,
                                                      ChatTeamOpening opening)
{
    const QString teamId = opening.teamId.trimmed();
    if (!held || !from || teamId.isEmpty() || !kitClient(held->kit))
        co_return std::nullopt;
    const ChatPageKit &kit = held->kit;
    TeamProfileInputs inputs;
    inputs.screens = chatScreensOf(kit, held->links);
    inputs.teamId = teamId;
    inputs.nim = kit.nim;
    inputs.uploader = kit.uploader;
    if (kit.nim)
        inputs.teamEvents = &liveTeamEvents(kit.nim->sdk());
    inputs.readPort = kit.reads ? kit.reads->readPort() : nullptr;
    inputs.clearServices = kit.clearServices;
    inputs.clock = kit.clock;
    auto page = std::make_shared<QPointer<QWidget>>();
    // Only a team opened from a chat gets that chat's settings and a way back to it; otherwise the
    // page is built from the team id alone.
    if (opening.conversation) {
        ChatSettingsParams settings;
        settings.session = kit.session;
        settings.conversation = *opening.conversation;
        settings.readPort = inputs.readPort;
        settings.localSource = kit.reads && kit.reads->mode() == OvixDataSource::Local;
        settings.stickTops = kit.stickTop;
        settings.profileLayout = true;
        // The page reports only the switch that changed, while the list wants both values, so the
        // last known pair is kept in shared state. Starting with muted false and stuck true, a
        // report of mute = true alone calls flags(true, true). Mind the order: stick-top comes
        // first in the report, muted first in the call to the list.
        if (auto flags = opening.onFlagsChanged) {
            // The list follows each switch; what did not change keeps its value.
            auto muted = std::make_shared<bool>(opening.conversation->muted);
            auto stuck = std::make_shared<bool>(opening.conversation->stickTop);
            settings.onChanged = [flags, muted, stuck](std::optional<bool> stickTop, std::optional<bool> mute) {
                if (stickTop)
                    *stuck = *stickTop;
                if (mute)
                    *muted = *mute;
                flags(*muted, *stuck);
            };
        }
        inputs.chatSettings = settings;
        inputs.conversation = *opening.conversation;
        // "发送消息" on the team of the chat under it goes back to that chat.
        inputs.enterChat = [page](const ConversationSummary &) {
            if (*page)
                closeFriendPage(*page);
        };
    }
    auto *profile = new TeamProfilePage(std::move(inputs));
    *page = profile;
    const QVariant result =
        co_await pushFriendPage(chatScreensOf(kit, held->links), from, profile, QStringLiteral("teamProfile"));
    co_return teamProfileExitOf(result);
}

void openJoinSheet(std::shared_ptr<const PushedLinks> held, QWidget *from, TeamLookup lookup)
{
    if (!from)
        return;
    // Without a session the function stays empty, and the sheet is still shown with it.
    TeamApplyOnCloud applyOnCloud;
    if (held->kit.nim)
        applyOnCloud = teamApplyOnCloudWith(held->kit.nim->sdk());
    showTeamCardJoin(from, chatScreensOf(held->kit, held->links), std::move(lookup), std::move(applyOnCloud));
}

} // namespace

namespace {

// The links over the shared record: the face's own copy holds it, the copy inside the record
// (handed to the pages the links open) only refers to it, so the two never keep each other.
template<typename Held>
ChatFaceLinks linksOver(Held held, ChatFaceLinks links)
{
    // Gets the record when a link is used, not when it is made. The caller holds the result in a
    // local, so the record cannot vanish during the call; a weak reference whose record is gone
    // gives null.
    auto lock = [](const Held &ref) -> std::shared_ptr<const PushedLinks> {
        if constexpr (std::is_same_v<Held, std::weak_ptr<const PushedLinks>>)
            return ref.lock();
        else
            return ref;
    };
    if (!links.openPerson)
        links.openPerson = [held, lock](QWidget *from, ChatPersonOpening opening) {
        if (auto record = lock(held))
            openPersonPage(record, from, std::move(opening));
    };
    // The lambda is not a coroutine itself: it passes on the task of openTeamPage, whose own
    // parameters hold the record, so the wait does not depend on the lambda's captures.
    if (!links.openTeam)
        links.openTeam = [held, lock](QWidget *from, ChatTeamOpening opening) -> QCoro::Task<std::optional<TeamExitKind>> {
        if (auto record = lock(held))
            return openTeamPage(record, from, std::move(opening));
        // The null record makes openTeamPage finish at its first check with no exit kind, so the
        // caller still gets a task it can await.
        return openTeamPage(nullptr, nullptr, std::move(opening));
    };
    if (!links.showJoinSheet)
        links.showJoinSheet = [held, lock](QWidget *from, TeamLookup lookup) {
        if (auto record = lock(held))
            openJoinSheet(record, from, std::move(lookup));
    };
    // A null page, or one outside any page stack, makes back do nothing.
    if (!links.back)
        links.back = [](QWidget *page) {
        if (PageStack *stack = page ? PageStack::of(page) : nullptr)
            stack->maybePop();
    };
    return links;
}

} // namespace

ChatFaceLinks pushedChatLinks(ChatPageKit kit, ChatFaceLinks face)
{
    auto held = std::make_shared<PushedLinks>();
    held->kit = std::move(kit);
    // The record must exist before links can refer to it, and `face` is copied here because the
    // next step moves it away.
    held->links = linksOver(std::weak_ptr<const PushedLinks>(held), face);
    return linksOver(std::shared_ptr<const PushedLinks>(held), std::move(face));
}

FriendScreens chatScreensOf(const ChatPageKit &kit, const ChatFaceLinks &links)
{
    FriendScreens screens = friendScreensOfKit(kit);
    // The opener receives its own copies of the kit and links, so neither reference has to outlive
    // this call.
    screens.openChat = chatOpenerOf(kit, links);
    return screens;
}

FriendScreens chatScreensFinding(const ChatPageKit &kit, const ChatFaceLinks &links, QWidget *anchor)
{
    FriendScreens screens = chatScreensOf(kit, links);
    // The screens may be kept longer than the anchor; once it is destroyed, the callbacks below
    // open nothing.
    const QPointer<QWidget> over(anchor);
    if (auto open = links.openPerson) {
        screens.openPerson = [over, open](const FriendOpening &opening) {
            if (!over)
                return;
            const FriendInfo &person = opening.person;
            // No conversation is set here, because the person was found in a list and there is no
            // chat under the profile to go back to.
            ChatPersonOpening found;
            found.accid = person.accid;
            found.name = person.nickname.value_or(QString());
            found.avatar = person.avatarUrl.value_or(QString());
            found.contactCard = opening.shareCard;
            open(over, std::move(found));
        };
    }
    if (auto open = links.openTeam) {
        // Passing no conversation and no flags callback makes openTeamPage leave out the chat
        // settings.
        screens.openJoinedTeam = [over, open](const QString &teamId, const QString &) {
            if (over)
                open(over, ChatTeamOpening{teamId, std::nullopt, {}});
        };
    }
    return screens;
}

} // namespace orvane
