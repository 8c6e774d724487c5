#pragma once

#include "core/records/conversation_summary.h"
#include "friends/friend_screens.h"
#include "im/teams/team_directory.h"
#include "teams/team_card_join.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvane {

class ChatReadProvider;
class LiveLink;
class NimSession;
class NimUploader;
class TeamEventSource;

// What the team directory page is opened with. Only `screens` is needed; a seam left empty is
// made over `nim` (or, without one, leaves its part out).
struct TeamDirectoryInputs
{
    FriendScreens screens; // client, session, theme, push hook, faces
    std::shared_ptr<NimSession> nim;
    std::shared_ptr<NimUploader> uploader;
    ChatReadProvider *reads = nullptr;
    // The run's link: signing in again takes its client and offline flag at that moment; none:
    // the screens' client, online.
    QPointer<LiveLink> link;
    // The live team events; none: liveTeamEvents of `nim`'s SDK, or none at all without it.
    QPointer<TeamEventSource> teamEvents;

    // The joined teams as the IM service knows them; none: NimTeamOps over `nim`'s SDK.
    std::function<QCoro::Task<QList<TeamDirectoryEntry>>(QString token, std::shared_ptr<CoreClient> client)>
        loadTeams;
    // Signs in to the IM service again after a token outage; none: `nim`'s ensureLoggedIn.
    std::function<QCoro::Task<void>()> signInAgain;
    // The IM conversation id of a team (id, conversation type); none: `nim`'s official ids.
    std::function<QCoro::Task<std::optional<QString>>(QString teamId, int type)> nimConversationId;
    // The IM side of an application from the lookup page; none: over `nim`'s SDK.
    TeamApplyOnCloud applyOnCloud;
    // Shows an opened team's conversation (the desktop selects it in its messages pane); none
    // pushes a chat page over the directory.
    std::function<void(const ConversationSummary &conversation)> enterChat;
};

// The seams left empty, filled from `nim` where there is one.
TeamDirectoryInputs withTeamDirectoryDefaults(TeamDirectoryInputs inputs);

} // namespace orvane
