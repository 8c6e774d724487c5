/*
 * Assembles a chat page from the shared kit, the face's links and one opening, and pushes it as a
 * page when asked. The builder fills the parameters and services first, because the page takes
 * them in its constructor, then adds what needs a finished page: its name, avatar pictures and
 * links. Callbacks made before the page reach it through a shared guarded pointer that is filled
 * in right after construction. The opener wraps the push in a function that can be called for one
 * chat after another.
 */
#include "chat_open/chat_page_builder.h"

#include "chat/screens/chat_page.h"
#include "chat/screens/chat_page_state.h"
#include "ui/window/app_visibility.h"
#include "friends/friend_faces.h"
#include "phrases/common_phrases_chat.h"
#include "ui/nav/page_stack.h"

#include <QListView>
#include <memory>

namespace orvane {


ChatPage *buildChatPage(const ChatPageKit &kit, const ChatFaceLinks &links, ChatOpening opening, ChatPageFace face)
{
    const ConversationSummary conversation = opening.conversation;
    // Stays empty for a chat that is not a team's, so profiles opened from it name no team.
    const QString teamId = conversation.peer.isTeam() ? conversation.peer.teamId.value_or(QString()).trimmed() : QString();
    // The page's own pointer, for the links its callbacks run (they are made before the page).
    auto self = std::make_shared<QPointer<ChatPage>>();

    ChatPageParams params;
    params.link = kit.link;
    params.session = kit.session;
    params.conversation = conversation;
    params.poll = true;
    params.nim = kit.nim;
    params.uploader = kit.uploader;
    params.reads = kit.reads.data();
    params.stickTopStore = kit.stickTop;
    params.onActivity = links.onActivity;
    // The callback is set only when someone listens. With both present, the face's handler runs
    // before the opening's own.
    if (links.onSessionFlags || opening.onSessionFlags) {
        auto faceFlags = links.onSessionFlags;
        auto extra = opening.onSessionFlags;
        params.onSessionFlags = [faceFlags, extra](const QString &id, bool muted, bool stickTop) {
            if (faceFlags)
                faceFlags(id, muted, stickTop);
            if (extra)
                extra(id, muted, stickTop);
        };
    }
    params.focusMessageId = opening.focusMessageId;
    // A legacy stage counts as desktop but does not get the desktop composer or the common
    // phrases; a pushed page gets none of the three.
    params.desktop = face != ChatPageFace::Pushed;
    params.desktopComposer = face == ChatPageFace::DesktopStage;
    if (face == ChatPageFace::DesktopStage) {
        params.openCommonPhrases = [](ChatPageState &state, QWidget *anchor) { openCommonPhrasesForChat(&state, anchor); };
    }
    params.pushPage = kit.push;
    params.friendFaces = kit.faces;
    if (auto open = links.openPerson) {
        // A member's avatar: that member's profile, opened from this team.
        params.onOpenPerson = [self, open, teamId](const QString &accid, const QString &name, const QString &avatar) {
            // The test covers a page that has been destroyed: the link is then not run, because it
            // would have no page to open from.
            if (*self)
                open(*self, ChatPersonOpening{accid, name, avatar, teamId, false, std::nullopt, {}});
        };
        // A contact card differs from an avatar in two values: it passes no team id, and the flag
        // after it is true instead of false.
        params.onOpenContactCard = [self, open](const QString &accid, const QString &name, const QString &avatar) {
            if (*self)
                open(*self, ChatPersonOpening{accid, name, avatar, QString(), true, std::nullopt, {}});
        };
    }

    ChatPageServices services;
    services.timers = kit.timers;
    services.clock = kit.clock;
    services.foreground = kit.foreground.data();
    services.run = kit.run;
    auto *page = new ChatPage(std::move(params), kit.theme, std::move(services));
    *self = page;
    switch (face) {
    case ChatPageFace::DesktopStage: page->setObjectName(QStringLiteral("dsk-chat-page")); break;
    case ChatPageFace::LegacyStage: page->setObjectName(QStringLiteral("win-live-chat-page")); break;
    case ChatPageFace::Pushed: page->setObjectName(QStringLiteral("phoneChatPage")); break;
    }

    if (FriendFaces *faces = kit.faces) {
        // The picture lookup may run after the faces object is gone; it then gives no picture
        // instead of following a dead pointer.
        QPointer<FriendFaces> source(faces);
        page->setAvatarPictures([source](const QString &url) -> std::optional<QPixmap> {
            return source ? source->picture(url) : std::nullopt;
        });
        QWidget *viewport = page->list()->viewport();
        // Pictures can arrive after the rows were painted, so each arrival repaints the list. The
        // viewport is the connection's context, so the connection ends when the viewport is
        // destroyed.
        QObject::connect(faces, &FriendFaces::arrived, viewport, [viewport] { viewport->update(); });
    }

    page->useFaceLinks(links, face == ChatPageFace::Pushed);
    // A pushed chat takes the keyboard from the page under it, so Esc and typing reach the
    // chat rather than, say, the search field it was opened from.
    if (face == ChatPageFace::Pushed)
        page->setFocusPolicy(Qt::StrongFocus);
    return page;
}

QCoro::Task<void> pushChatPage(QWidget *from, ChatPageKit kit, ChatFaceLinks links, ChatOpening opening)
{
    if (!from)
        co_return;
    // Checked before the page is built: with neither a push function nor a page stack around the
    // widget, there is nowhere to put it.
    if (!kit.push && !PageStack::of(from))
        co_return;
    ChatPage *page = buildChatPage(kit, links, std::move(opening), ChatPageFace::Pushed);
    const FriendScreens screens = friendScreensOfKit(kit);
    co_await pushFriendPage(screens, from, page, QStringLiteral("chat"));
}

ChatOpener chatOpenerOf(ChatPageKit kit, ChatFaceLinks links)
{
    // The opener keeps its own kit and links and hands copies to each push, so it can be called
    // repeatedly; only the opening is moved on.
    return [kit = std::move(kit), links = std::move(links)](QWidget *from, ChatOpening opening) {
        return pushChatPage(from, kit, links, std::move(opening));
    };
}

} // namespace orvane
