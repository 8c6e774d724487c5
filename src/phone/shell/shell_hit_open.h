#pragma once

#include "core/records/conversation_summary.h"
#include "core/records/team_profile.h"
#include "search/search_records.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace orvane {

// The server and IM calls that opening a search hit makes.
struct ShellHitPorts
{
    std::function<QCoro::Task<ConversationSummary>(QString peerAccid)> openConversation;
    std::function<QCoro::Task<TeamProfile>(QString teamId)> getTeam;
    // The official IM conversation id of a target (type 1 a person, 2 a team, 3 a super team).
    std::function<QCoro::Task<std::optional<QString>>(QString target, int type)> officialNimId;
};

// The person must become a friend before a conversation opens: their account and the title
// the hit showed.
struct AddFriendPrompt
{
    QString account;
    QString title;
    bool operator==(const AddFriendPrompt &) const = default;
};

// What a tapped hit leads to: a conversation to open, the add-friend prompt, or nothing.
struct ShellHitOpening
{
    std::optional<ConversationSummary> conversation;
    std::optional<AddFriendPrompt> prompt;
};

// Finds the conversation of a message hit: the server's for a person (with the scanned row's
// IM data when there is one), a row made from the hit when the server cannot say (a team whose
// fetch failed gets id 0). A refusal for a non-friend becomes the prompt.
QCoro::Task<ShellHitOpening> planMessageHitOpening(ShellHitPorts ports, MessageSearchHit hit);

// A team hit opens as a message hit with no text of that team.
MessageSearchHit messageHitForGroup(const GroupSearchHit &hit);

} // namespace orvane
