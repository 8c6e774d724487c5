#pragma once

#include "core/records/conversation_summary.h"
#include "core/records/team_side_records.h"
#include "im/teams/team_exit_records.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace orvane {

struct ConversationActivity;

// A person a chat opens: the peer from the title, a team member from their avatar, or the
// person of a shared contact card.
struct ChatPersonOpening
{
    QString accid;
    QString name;
    QString avatar;
    // The team the member was tapped in; empty elsewhere.
    QString sourceTeamId;
    // A shared contact card: its preview rather than the person as a contact.
    bool contactCard = false;
    // The peer of a one-to-one chat: the profile carries this chat and its settings.
    std::optional<ConversationSummary> conversation;
    // The chat's settings changed there (muted, stick-top).
    std::function<void(bool muted, bool stickTop)> onFlagsChanged;
};

// A team a chat opens: its own team from the title or "···", or a shared team card the user
// belongs to.
struct ChatTeamOpening
{
    QString teamId;
    // The chat's own team: the profile carries this chat and its settings.
    std::optional<ConversationSummary> conversation;
    std::function<void(bool muted, bool stickTop)> onFlagsChanged;
};

// What a face hands each chat page it opens. A link a face owes is never left empty.
struct ChatFaceLinks
{
    std::function<void(QWidget *from, ChatPersonOpening opening)> openPerson;
    // Completes once the team's profile closed: how the user left the team there, or none.
    std::function<QCoro::Task<std::optional<TeamExitKind>>(QWidget *from, ChatTeamOpening opening)> openTeam;
    // The join sheet of a shared card of a team the user is not in.
    std::function<void(QWidget *from, TeamLookup lookup)> showJoinSheet;
    // Leaves the chat (Esc, the back button) back to where it was opened from.
    std::function<void(QWidget *page)> back;
    // Read marks reported to the face's conversation list.
    std::function<void(const ConversationActivity &)> onActivity;
    // Changes made in the conversation's settings: IM conversation id, muted, stick-top.
    std::function<void(const QString &, bool, bool)> onSessionFlags;
};

} // namespace orvane
