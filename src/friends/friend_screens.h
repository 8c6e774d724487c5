#pragma once

#include "core/records/auth_records.h"
#include "core/records/conversation_summary.h"
#include "core/records/friend_records.h"
#include "friends/friend_faces.h"
#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvane {

class CoreClient;

// Pushes a page over the screen that holds `from` and gives the result it is closed with.
// It must not be a coroutine lambda: its captures would dangle while the page is open.
using FriendPagePush = std::function<QCoro::Task<QVariant>(QWidget *from, QWidget *page, QString name)>;

// A person to open, with what the screen that found them knows beyond the record. Made from a
// bare record where that is all there is.
struct FriendOpening
{
    FriendOpening(FriendInfo person = {}) : person(std::move(person)) {}

    FriendInfo person;
    bool initiallyFriend = false;
    // The person's page previews a card the user may share.
    bool shareCard = false;
    std::optional<QString> accountEmail;
    // How the person came, for their page to say ("对方通过搜索添加").
    std::optional<QString> sourceLabel;
};

// A conversation a page asks its face to open as a chat.
struct ChatOpening
{
    ConversationSummary conversation;
    // A server message id to reveal once after opening.
    std::optional<QString> focusMessageId;
    // What the chat's settings changed (IM conversation id, muted, stick-top), beyond what the
    // face itself follows; none when the opener has nothing to add.
    std::function<void(const QString &, bool, bool)> onSessionFlags;
};

// Opens a chat over the page that holds `from`, the way the face that built the screens does;
// completes when that chat is left.
using ChatOpener = std::function<QCoro::Task<void>(QWidget *from, ChatOpening opening)>;

// What the friends screens are opened with, handed on from page to page.
struct FriendScreens
{
    std::shared_ptr<CoreClient> client;
    SessionInfo session;
    // The directory's sort order ("zh" or "en"), passed to the server; empty sends none.
    QString collation;
    OvixTheme theme = ovixSnowTheme();
    // Opens a person (a tag's member, a person found by a search); none leaves member rows
    // without a tap and a found person unopened.
    std::function<void(const FriendOpening &opening)> openPerson;
    // Opens the conversation of a team the user already belongs to, by team id and shown name;
    // none leaves it closed.
    std::function<void(const QString &teamId, const QString &name)> openJoinedTeam;
    // Opens the lookup page of a team the user does not belong to, found by its number over
    // `from`; none: the add-friend page applies to it in place.
    std::function<void(QWidget *from, const QString &teamId)> openTeamLookup;
    // Opens the nearby-people radar over `from`; none: the add-friend page has no radar row.
    std::function<void(QWidget *from)> openRadar;
    // Opens the user's own QR card over `from` with the name and account line the add-friend
    // page shows; none: that page's card only shows.
    std::function<void(QWidget *from, const QString &name, const std::optional<QString> &accountLine)> openMyQr;
    // How a page is pushed (the desktop frames it first); none pushes it on the window's stack.
    FriendPagePush push;
    // Opens a conversation's chat (a profile's "发送消息", a team's, a tapped notification's).
    ChatOpener openChat;
    QPointer<FriendFaces> faces;
};

// Pushes `page` as the screens say; the page is dropped and the result is empty when there
// is nowhere to push it.
QCoro::Task<QVariant> pushFriendPage(const FriendScreens &screens, QWidget *from, QWidget *page,
                                     const QString &name);

// Opens the chat through the screens' opener; without one there is no chat to open here, which
// the face's composition must never leave so: it says so on the page instead of doing nothing.
QCoro::Task<void> openChatFrom(const FriendScreens &screens, QWidget *from, ChatOpening opening);

// Closes the page that holds `inside` with the result, wherever it is on its stack.
void closeFriendPage(QWidget *inside, const QVariant &result = {});

// A short message on the page of `from` that stays four seconds.
void showFriendSnack(QWidget *from, const QString &text, const OvixTheme &theme);

} // namespace orvane
