#pragma once

#include "chat/chat_clear_history.h"
#include "chat/settings/chat_settings_state.h"
#include "core/base/time_source.h"
#include "core/records/conversation_summary.h"
#include "core/records/team_directory_faces.h"
#include "friends/friend_screens.h"
#include "im/teams/team_exit_records.h"
#include "teams/console/team_console_seams.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvane {

class NimReadPort;
class NimSession;
class NimTeamOps;
class NimUploader;
class TeamEventSource;

// What the team QR page is opened with.
struct TeamQrOpening
{
    QString teamId;
    QString name;                        // trimmed; "群聊" when the team has none
    std::optional<QString> avatarImage;  // absolute, high-resolution
    QList<TeamAvatarFace> faces;
    std::optional<QString> rawAvatar;    // as the server gave it, for the shared card
    bool canShareCard = false;
};

// Which text page a row of the card opens.
enum class TeamTextPageKind {
    AnnouncementDetail, // a non-empty announcement
    AnnouncementEdit,   // staff, no announcement yet
    IntroEdit,          // staff
};
struct TeamTextPageOpening
{
    TeamTextPageKind kind = TeamTextPageKind::AnnouncementDetail;
    QString teamId;
    QString text; // trimmed
    bool staff = false;
};

// What the team profile page is opened with. Only `screens` and `teamId` are needed; the rest
// is handed on, or leaves the matching control without an effect when the host gives none.
struct TeamProfileInputs
{
    FriendScreens screens; // client, session, theme, the person opener, the push hook, faces
    QString teamId;        // as the opener knows it
    std::shared_ptr<NimSession> nim;
    std::shared_ptr<NimUploader> uploader;
    // The chat settings section of the team's conversation: given only when the team is the
    // open conversation's own team.
    std::optional<ChatSettingsParams> chatSettings;
    std::optional<ConversationSummary> conversation; // needed to clear the chat history
    std::function<void()> onCleared;
    std::shared_ptr<NimReadPort> readPort;
    // What a clear reaches beyond its arguments; none clears without the IM side.
    std::function<ChatClearServices()> clearServices;
    // The live team events (liveTeamEvents of the process); none: the page hears none.
    QPointer<TeamEventSource> teamEvents;
    // The IM side of the own nickname and the owner transfer; none: made over `nim`'s SDK.
    std::shared_ptr<NimTeamOps> teamOps;
    // The nickname goes to the product server only (a toolkit run without the IM service).
    bool skipImNick = false;

    // Seams the host fills.
    std::function<void(QWidget *from, const TeamQrOpening &opening)> openQr;
    // The management console; answers true when the user left the team from it.
    std::function<QCoro::Task<bool>(QWidget *from, QString teamId)> openConsole;
    // The announcement and introduction pages; answers whether the team changed.
    std::function<QCoro::Task<bool>(QWidget *from, TeamTextPageOpening opening)> openTextPage;
    // "发送消息": the host shows the team's conversation (the desktop pops this page and selects
    // it); none pushes a chat page over this one.
    std::function<void(const ConversationSummary &conversation)> enterChat;
    // Where the own leave is announced; none: TeamExitHub.
    std::function<void(const TeamExitNotice &notice)> noteExit;
    const Clock *clock = nullptr; // the system clock when none

    // The management console: the same page in its console mode, with what it reaches.
    bool console = false;
    TeamConsoleSeams consoleSeams;
};

} // namespace orvane
