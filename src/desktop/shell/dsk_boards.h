#pragma once

#include "core/records/auth_records.h"
#include "core/records/profile_records.h"
#include "desktop/live/dsk_list_entry.h"
#include "desktop/shell/dsk_boards_people.h"
#include "desktop/shell/dsk_card_actions.h"
#include "search/message_search_box.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

struct DskMomentSlide;

class CoreClient;
class DskPrefStore;
class NimUploader;
class PushDesktopMutexPort;

// The choices of a conversation row's menu, in menu order.
enum class DskThreadMenu { stick, mute, remove, popout };

// "DskThreadMenu.stick", … ("delete" for remove, as the menu calls it).
QString dskThreadMenuName(DskThreadMenu choice);

// The boards are the live home's hand-over to the shell and its panes: data and actions,
// made anew on every build of the live home. An action the live home does not set is empty
// and disables what depends on it. Asynchronous actions report a failure by failing.

// The message list and the open conversation.
struct DskThreadBoard
{
    QList<DskListEntry> rows;
    std::optional<QString> selectedKey;
    std::function<void(const QString &key)> onOpen;
    // The embedded chat page of the opened row; the live home owns it, the stage only shows it.
    QPointer<QWidget> chat;
    std::function<void(const QString &key, DskThreadMenu choice)> onMenu;
    std::function<void()> onClose;
    bool loading = false; // loading with no rows yet
    QString emptyText;
    // The rows the list leaves out because they are hidden: the search box still finds them.
    QList<DskListEntry> hiddenRows;
    // Opens the conversation of a "p2p:" or "team:" key, listed, hidden or not yet listed;
    // the title names a conversation the list does not hold yet.
    std::function<void(const QString &conversationKey, const QString &title)> onOpenConversation;
    // The chat settings of the row of this key (hidden or not) for a card; none without one.
    std::function<std::optional<DskCardChat>(const QString &rowKey)> cardChat;
};

// The search box's message search: the box's text goes to `edit`, and `answer` is the newest
// search's answer (for the query it names).
struct DskMessageSearchBoard
{
    MessageSearchAnswer answer;
    std::function<void(const QString &text)> edit;
};

// Where the add-friend page sends a team the user already belongs to (its id and shown name);
// a found person opens their profile over the page.
struct DskAddFriendOpeners
{
    std::function<void(const QString &teamId, const QString &name)> team;
};

// The social pane's team entries: each pushes its page over the window of `from`; an entry left
// empty hides its control.
struct DskTeamEntries
{
    std::function<void(QWidget *from)> openCreate;    // "发起群聊"
    std::function<void(QWidget *from)> openDirectory; // "全部群聊"
    // The lookup page of a team number typed into the search.
    std::function<void(QWidget *from, const QString &teamId)> openLookup;
    // A pasted team join link: checks the id and opens the team's lookup page.
    std::function<void(QWidget *from, const QString &teamId)> joinByLink;
};

// The contacts pane and the person cards.
struct DskContactBoard
{
    QList<DskPerson> people;
    std::function<QCoro::Task<std::optional<QString>>(DskPerson person)> onMessage; // the peer key
    std::function<QCoro::Task<DskPerson>(DskPerson person)> resolve;
    std::function<QCoro::Task<QString>(DskPerson person, QString remark)> saveRemark; // the stored remark
    bool loading = false;
    QString emptyText;
    std::function<void()> onOpenFriendRequests;
    int pendingRequests = 0;
    // Pushes the contact tags page over the window of `from`; a tag member's row opens that
    // person's profile over it.
    std::function<void(QWidget *from)> openContactTags;
    // Pushes the add-friend page over the window of `from`; what it finds opens through the
    // openers.
    std::function<void(QWidget *from, DskAddFriendOpeners openers)> openAddFriend;
    // The person's contact tags chosen on a page over the window of `from` and saved on the
    // server; gives the names of the person's visible tags afterwards (saved or not), joined by
    // "、". Fails when the person's tags cannot be read.
    std::function<QCoro::Task<QString>(QWidget *from, DskPerson person)> editTags;
};

// Actions on the opened team conversation unless a team id or a person is passed.
struct DskTeamBoard
{
    std::function<QCoro::Task<DskTeamSnapshot>()> loadOpened;
    std::function<QCoro::Task<DskTeamSnapshot>(QString teamId)> loadById;
    std::function<QCoro::Task<void>(bool muted)> muteConversation;
    std::function<QCoro::Task<void>(int mode)> setChatBannedMode;
    std::function<QCoro::Task<QList<SpeakSpan>>(QList<SpeakSpan> windows)> setSpeakWindows; // the stored ones
    std::function<QCoro::Task<DskTeamSnapshot>(std::optional<QString> name, std::optional<QString> announcement)>
        editTeam;
    std::function<QCoro::Task<void>()> ownerSend;
    std::function<QCoro::Task<void>()> changeAvatar;
    std::function<QCoro::Task<void>()> invite;
    std::function<QCoro::Task<void>(DskPerson person, bool grant)> setManager;
    std::function<QCoro::Task<void>(DskPerson person)> removeMember;
    std::function<QCoro::Task<void>(DskPerson person, bool banned)> muteMember;
    std::function<QCoro::Task<void>(DskPerson person)> transferOwner;
    std::function<QCoro::Task<void>()> leaveTeam;
    std::function<QCoro::Task<void>()> dismissTeam;
    std::function<QCoro::Task<void>()> resignManager;
    std::function<void()> clearHistory; // not awaited
    std::function<QCoro::Task<std::optional<QString>>(DskPerson person)> messagePerson;
    std::function<QCoro::Task<DskPerson>(DskPerson person)> resolvePerson;
    std::function<QCoro::Task<QString>(DskPerson person, QString remark)> saveRemark;
    // Counts the live changes of the opened team (members in or out, roles): an open team
    // panel reads the team again when a new board carries another count.
    int openedTeamChanges = 0;
};

// The settings, me and about panes.
struct DskSettingsBoard
{
    SessionInfo session;
    std::function<QCoro::Task<void>()> endSession;
    std::function<QCoro::Task<ProfileInfo>()> loadProfile;
    std::function<QCoro::Task<std::optional<QString>>()> loadEmail;
    std::function<QCoro::Task<ProfileInfo>(std::optional<QString> nickname, std::optional<QString> signature)>
        saveProfile;
    std::function<QCoro::Task<QString>(QByteArray image)> uploadAvatar; // the stored address
    std::function<QCoro::Task<bool>()> loadRing;
    std::function<QCoro::Task<void>(bool ring)> setRing;
    std::shared_ptr<DskPrefStore> prefs;
    // Pushes the blocklist page over the window of `from`.
    std::function<void(QWidget *from)> openBlocklist;
    // Pushes the storage space page over the window of `from`.
    std::function<void(QWidget *from)> openStorage;
    // The push-while-desktop-online switch: a new port over the IM SDK for each use, and the
    // product server that takes the change when the SDK refuses it.
    std::function<std::shared_ptr<PushDesktopMutexPort>()> pushMutexPort;
    std::shared_ptr<CoreClient> core;
};

// The moments pane.
struct DskMomentsBoard
{
    std::shared_ptr<CoreClient> client;
    SessionInfo session;
    std::shared_ptr<NimUploader> uploader;
    std::function<QCoro::Task<QList<PickedLocalFile>>()> pickFiles;
    // The full-window image viewer over `from`'s window, from slide `start`.
    std::function<void(QWidget *from, QList<DskMomentSlide> slides, int start)> openImages;
    // The pictures of the own stickers page (which works with the same client and uploader),
    // through the run's sticker source.
    std::function<QCoro::Task<QImage>(QString url)> stickerPictures;
};

} // namespace orvane
