#pragma once

#include "home_api/home_pages.h"
#include "chat/screens/chat_face_links.h"
#include "core/api/live_link.h"
#include "core/records/conversation_summary.h"
#include "desktop/live/dsk_incoming_hub.h"
#include "desktop/shell/dsk_boards_people.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvane {

class AppVisibility;

class ChatPage;
class Clock;
class TimerSource;
struct ConversationActivity;

// What the embedded chat page is tied to on the desktop.
struct DskLiveChatDeps
{
    std::function<void(const ConversationActivity &)> onActivity;
    // A person card from the chat page (account id, shown name, avatar address).
    std::function<void(DskPerson person)> openPerson;
    // A shared card of the user's own team: its full profile over the window, giving the result
    // the page closes with; none opens the shell's team card instead.
    std::function<QCoro::Task<QVariant>(QWidget *from, QString teamId)> openTeamProfile;
    // A contact card carried by a message: its preview (account id, name, avatar address).
    std::function<void(const QString &accid, const QString &name, const QString &avatar)> openContactCard;
    // A team's card from the chat page (a shared team card): team id and the name looked up.
    std::function<void(const QString &teamId, const QString &name)> openTeam;
    // The display-size address of an avatar path; none when blank.
    std::function<std::optional<QString>(const std::optional<QString> &)> face;
    std::function<bool()> mounted;
    // The home's timers and clock, which the page's polls, receipts and recall window follow;
    // the system's when none.
    TimerSource *timers = nullptr;
    const Clock *clock = nullptr;
    // The main window's foreground, which decides when the page marks messages read; the
    // application's state alone when none.
    AppVisibility *foreground = nullptr;
};

// The person card of a chat member: the trimmed name, or the account id when it is blank.
DskPerson dskChatPerson(const QString &accid, const QString &name, const QString &avatar,
                        const std::function<std::optional<QString>(const std::optional<QString> &)> &face);

// The chat page of the opened conversation, kept per desktop peer key: opening another
// conversation makes a fresh page, rebuilds of the same one keep it. Pages attach themselves
// to the drop hub when they start and detach when they go.
class DskLiveChat final : public QObject
{
public:
    explicit DskLiveChat(DskLiveChatDeps deps, QObject *parent = nullptr);
    ~DskLiveChat() override;

    // The page for the opened row under the current inputs; none without an opened row.
    QWidget *pageFor(const std::optional<ConversationSummary> &opened, const LiveHomeArgs &args);
    ChatPage *page() const;
    const QString &pageKey() const { return key_; }
    DskIncomingHub &hub() { return *hub_; }
    std::shared_ptr<DskIncomingHub> sharedHub() const { return hub_; }

private:
    void retire();
    ChatFaceLinks stageLinks(const LiveHomeArgs &args) const;

    DskLiveChatDeps deps_;
    std::shared_ptr<DskIncomingHub> hub_ = std::make_shared<DskIncomingHub>();
    HeldLiveLink relay_;
    QPointer<ChatPage> page_;
    QString key_;
    // Outside the widget tree: replaced pages wait here for their deferred deletion and go
    // with this object when no event loop runs again.
    std::unique_ptr<QWidget> retired_;
};

} // namespace orvane
