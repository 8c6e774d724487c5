#include "desktop/live/dsk_live_chat.h"

#include "ui/theme/ovix_theme.h"
#include "chat/rows/chat_row_delegate.h"
#include "chat/screens/chat_page.h"
#include "chat/screens/chat_page_state.h"
#include "chat_open/chat_page_builder.h"
#include "home_api/home_link.h"
#include "desktop/live/dsk_live_team_profile.h"
#include "ui/window/app_visibility.h"
#include "desktop/live/dsk_peer_key.h"
#include "desktop/shell/dsk_framed_page.h"
#include "desktop/shell/dsk_pictures.h"
#include "im/session/nim_session.h"
#include "phrases/common_phrases_chat.h"
#include "teams/team_card_join.h"
#include "teams/team_card_join_sheet.h"
#include "teams/profile/team_profile_rules.h"

#include <QListView>
#include <QWidget>

namespace orvane {

DskPerson dskChatPerson(const QString &accid, const QString &name, const QString &avatar,
                        const std::function<std::optional<QString>(const std::optional<QString> &)> &face)
{
    DskPerson person;
    person.accid = accid;
    const QString trimmed = name.trimmed();
    person.name = trimmed.isEmpty() ? accid : trimmed;
    if (face)
        person.avatarUrl = face(avatar.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(avatar));
    person.hasSession = true;
    return person;
}


DskLiveChat::DskLiveChat(DskLiveChatDeps deps, QObject *parent) : QObject(parent), deps_(std::move(deps)) {}

DskLiveChat::~DskLiveChat()
{
    retire();
}

ChatPage *DskLiveChat::page() const
{
    return page_;
}

void DskLiveChat::retire()
{
    if (!page_)
        return;
    ChatPage *old = page_;
    page_.clear();
    key_.clear();
    hub_->detach(old);
    // The stage may be inside one of the page's events right now: it goes once that returns.
    if (!retired_)
        retired_ = std::make_unique<QWidget>();
    old->hide();
    old->setParent(retired_.get());
    old->deleteLater();
}

namespace {

// The team's profile over the window and how the user left the team there; none when there is
// nothing to open.
QCoro::Task<std::optional<TeamExitKind>> dskTeamProfileFromChat(
    std::function<QCoro::Task<QVariant>(QWidget *, QString)> open, QWidget *from, QString teamId)
{
    if (!open || !from)
        co_return std::nullopt;
    const QVariant result = co_await open(from, std::move(teamId));
    co_return teamProfileExitOf(result);
}

} // namespace

ChatFaceLinks DskLiveChat::stageLinks(const LiveHomeArgs &args) const
{
    ChatFaceLinks links;
    links.onActivity = deps_.onActivity;
    auto mounted = deps_.mounted;
    if (std::function<void(DskPerson)> openPerson = deps_.openPerson) {
        auto face = deps_.face;
        auto openCard = deps_.openContactCard;
        links.openPerson = [openPerson, face, openCard, mounted](QWidget *, ChatPersonOpening opening) {
            if (mounted && !mounted())
                return;
            if (opening.contactCard && openCard)
                openCard(opening.accid, opening.name, opening.avatar);
            else
                openPerson(dskChatPerson(opening.accid, opening.name, opening.avatar, face));
        };
    }
    // A shared card of the user's own team opens its profile; what the user did there (left,
    // say) reaches the chat when the page closes.
    if (auto openProfile = deps_.openTeamProfile) {
        links.openTeam = [openProfile, mounted](QWidget *from, ChatTeamOpening opening) {
            return dskTeamProfileFromChat(mounted && !mounted() ? nullptr : openProfile, from, opening.teamId);
        };
    } else if (std::function<void(const QString &, const QString &)> openTeam = deps_.openTeam) {
        links.openTeam = [openTeam, mounted](QWidget *, ChatTeamOpening opening) {
            if (!mounted || mounted())
                openTeam(opening.teamId, QString());
            return dskTeamProfileFromChat(nullptr, nullptr, QString());
        };
    }
    // A stranger to the team gets the join sheet over the window.
    TeamApplyOnCloud applyOnCloud;
    if (args.nim)
        applyOnCloud = teamApplyOnCloudWith(args.nim->sdk());
    links.showJoinSheet = [mounted, core = args.core, session = args.session, applyOnCloud](QWidget *from, TeamLookup lookup) {
        if (mounted && !mounted())
            return;
        showTeamCardJoin(from, dskFriendScreens(core, session), std::move(lookup), applyOnCloud);
    };
    return links;
}

QWidget *DskLiveChat::pageFor(const std::optional<ConversationSummary> &opened, const LiveHomeArgs &args)
{
    if (!opened) {
        retire();
        return nullptr;
    }
    const QString key = winPeerKey(*opened);
    if (page_ && key == key_) {
        // The open page keeps running: it follows the link and sends through the newest client
        // as soon as the link is back.
        relay_.setCoreClient(args.core);
        relay_.setOffline(args.offline);
        return page_;
    }
    retire();

    ChatPageKit kit;
    kit.session = args.session;
    // The page follows the home's link; a home that gives none (a page built on its own) is
    // followed through this stage's relay of the inputs it was handed.
    relay_.setCoreClient(args.core);
    relay_.setOffline(args.offline);
    kit.link = args.home ? static_cast<LiveLink *>(args.home) : &relay_;
    kit.nim = args.nim;
    kit.uploader = args.uploader;
    kit.reads = args.reads;
    kit.stickTop = args.stickTop;
    kit.run = args.chat;
    kit.foreground = deps_.foreground ? deps_.foreground : &AppVisibility::instance();
    kit.faces = &DskFriendFaces::instance();
    kit.timers = deps_.timers;
    kit.clock = deps_.clock;
    // The forward picker is framed over the window like the other pushed pages.
    kit.push = &dskPushFramedPage;
    auto *page = buildChatPage(kit, stageLinks(args), ChatOpening{*opened, std::nullopt, {}}, ChatPageFace::DesktopStage);
    page_ = page;
    key_ = key;
    std::weak_ptr<DskIncomingHub> hub = hub_;
    QPointer<ChatPage> guard(page);
    hub_->attach(page, [guard](DskDrop drop) -> QCoro::Task<void> {
        if (!guard || !guard->state().hooks().acceptDrop)
            co_return;
        auto accept = guard->state().hooks().acceptDrop;
        auto accepted = accept(drop.paths);
        co_await accepted;
    });
    connect(page, &QObject::destroyed, this, [hub, page] {
        if (const auto held = hub.lock())
            held->detach(page);
    });
    return page;
}

} // namespace orvane
