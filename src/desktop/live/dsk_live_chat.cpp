#include "desktop/live/dsk_live_chat.h"

#include "ui/theme/ovix_theme.h"
#include "chat/rows/chat_row_delegate.h"
#include "chat/screens/chat_page.h"
#include "chat/screens/chat_page_state.h"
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

namespace {

QCoro::Task<void> dskShowTeamProfileFromChat(QPointer<ChatPage> page,
                                             std::function<QCoro::Task<QVariant>(QWidget *, QString)> open,
                                             QString teamId)
{
    if (!page)
        co_return;
    const QVariant result = co_await open(page, std::move(teamId));
    if (page)
        page->state().teamCardClosed(teamProfileExitOf(result));
}

} // namespace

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

QWidget *DskLiveChat::pageFor(const std::optional<ConversationSummary> &opened, const LiveHomeArgs &args)
{
    if (!opened) {
        retire();
        return nullptr;
    }
    const QString key = winPeerKey(*opened);
    if (page_ && key == key_) {
        // The open page keeps running: it sends through the newest client as soon as the link is back.
        page_->state().setLinkInputs(args.core, args.offline);
        return page_;
    }
    retire();

    ChatPageParams params;
    params.client = args.core;
    params.session = args.session;
    params.conversation = *opened;
    params.poll = true;
    params.nim = args.nim;
    params.uploader = args.uploader;
    params.reads = args.reads;
    params.offline = args.offline;
    params.stickTopStore = args.stickTop;
    params.onActivity = deps_.onActivity;
    params.desktop = true;
    params.desktopComposer = true;
    params.openCommonPhrases = [](ChatPageState &state, QWidget *anchor) {
        openCommonPhrasesForChat(&state, anchor);
    };
    // The forward picker is framed over the window like the other pushed pages.
    params.pushPage = &dskPushFramedPage;
    params.friendFaces = &DskFriendFaces::instance();
    std::function<void(DskPerson)> openPerson = deps_.openPerson;
    auto face = deps_.face;
    auto mounted = deps_.mounted;
    params.onOpenPerson = [openPerson, face, mounted](const QString &accid, const QString &name, const QString &avatar) {
        if (openPerson && (!mounted || mounted()))
            openPerson(dskChatPerson(accid, name, avatar, face));
    };
    if (auto openCard = deps_.openContactCard) {
        params.onOpenContactCard = [openCard, mounted](const QString &accid, const QString &name, const QString &avatar) {
            if (!mounted || mounted())
                openCard(accid, name, avatar);
        };
    }
    ChatPageServices services;
    services.timers = deps_.timers;
    services.clock = deps_.clock;
    services.foreground = deps_.foreground;
    services.run = args.chat;
    auto *page = new ChatPage(std::move(params), ovixSnowTheme(), std::move(services));
    page->setObjectName(QStringLiteral("dsk-chat-page"));
    page->setAvatarPictures([](const QString &url) { return DskPictures::instance().picture(url); });
    dskRepaintOnPictures(page->list()->viewport());
    // A shared card of the user's own team opens its profile; what the user did there (left,
    // say) reaches the chat when the page closes.
    if (auto openProfile = deps_.openTeamProfile) {
        connect(&page->state(), &ChatPageState::openTeamCard, page, [page, openProfile, mounted](const QString &teamId) {
            if (!mounted || mounted())
                dskShowTeamProfileFromChat(page, openProfile, teamId);
        });
    } else if (std::function<void(const QString &, const QString &)> openTeam = deps_.openTeam) {
        connect(&page->state(), &ChatPageState::openTeamCard, page,
                [openTeam, mounted](const QString &teamId) {
                    if (!mounted || mounted())
                        openTeam(teamId, QString());
                });
    }
    // A stranger to the team gets the join sheet over the window.
    TeamApplyOnCloud applyOnCloud;
    if (args.nim)
        applyOnCloud = teamApplyOnCloudWith(args.nim->sdk());
    connect(&page->state(), &ChatPageState::joinTeamCard, page,
            [page, mounted, core = args.core, session = args.session, applyOnCloud](const TeamLookup &lookup) {
                if (mounted && !mounted())
                    return;
                FriendScreens screens = dskFriendScreens(core, session);
                showTeamCardJoin(page, std::move(screens), lookup, applyOnCloud);
            });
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
