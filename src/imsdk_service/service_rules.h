#pragma once

#include "imsdk/nim_result.h"
#include "imsdk/nim_team.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace orvane {

struct NimMessage;

// The fields whose texts are bounded, whichever door a text comes in by.
enum class ServiceTextField {
    TeamName,        // one line
    TeamNickname,    // one line
    ApplicationNote, // a team application, its rejection, an upgrade reason
    FriendNote,      // a friend request's greeting
    TeamText,        // announcement and introduction
    MessageText,     // a message's text and its edits, in UTF-16 units
};

// What a post into a team is, for the rules that hold it.
enum class ServicePost {
    Message,  // a member's own message, whichever door it came by
    OnBehalf, // the owner's send in a member's name: held to the lock, not to the member's mute
    Edit,
    Recall,
};

// The changes of a team that need a role, and that a team's lock stops.
enum class ServiceTeamChange {
    Info,         // name, announcement, introduction, icon: staff
    Switches,     // invite, share and card switches: owner
    MuteMode,     // the team-wide mute: owner
    MemberMute,   // one member's mute: staff
    BatchMute,    // several members' mutes at once: owner
    SpeakWindows, // staff
    Invite,       // any member while the invite mode is 1, staff otherwise
    Apply,        // anyone outside the team
    Decide,       // an application: staff
    Kick,         // staff
    Nickname,     // a member's team nickname: members
    Managers,     // appoint or remove a manager: owner
    Transfer,     // owner
    Dismiss,      // owner
    Clear,        // everyone's history: owner
    Wipe,         // the memory wipe: staff
    Pin,          // owner
    OwnerSend,    // owner
    OwnerEdit,    // owner
    Upgrade,      // a paid upgrade request: staff
};

// The rules of who may do what, in one place that every door asks: the IM service for what
// its clients ask, and the product routes for theirs. The IM service asks for every actor that
// is not a system account; those speak for the service. A refusal carries the text the user
// sees.
class ServiceRules
{
public:
    virtual ~ServiceRules();

    // May `sender` message `receiver` one to one, or open a conversation with them? `message`,
    // when given, is what would be sent (a card it carries has rules of its own).
    virtual NimStatus mayMessage(const QString &sender, const QString &receiver, const NimMessage *message) const = 0;
    // Which of these accounts `actor` may bring into team `teamId` (empty: a team being made),
    // in the order given; the rest are passed over.
    virtual QStringList addableToTeam(const QString &actor, const QString &teamId,
                                      const QStringList &accounts) const = 0;
    // May `sender` post in the team (membership, mutes, speaking windows, lock, cards)?
    virtual NimStatus mayPost(const QString &sender, const QString &teamId, ServicePost post,
                              const NimMessage *message) const = 0;
    // May `actor` make this change to the team (role, lock)?
    virtual NimStatus mayChangeTeam(const QString &actor, const QString &teamId, ServiceTeamChange change) const = 0;
    // The user text of why the text does not fit the field; none when it does.
    virtual std::optional<QString> textRefusal(ServiceTextField field, const QString &text) const;
    // Whether `viewer` sees the whole team; `member` says whether they are in it now. Members
    // do; anyone else sees what the team's public lookup shows (outsiderTeamView).
    virtual bool seesWholeTeam(const QString &viewer, const QString &teamId, bool member) const;
    // Every road into a team ends here once accounts joined it, so records kept beside the
    // service (the product's applications) settle with it.
    virtual void joined(const QString &teamId, const QStringList &accounts);
};

// The one table of text limits (longest length, and whether the field is one line) and its
// user texts, for every door.
std::optional<QString> serviceTextRefusal(ServiceTextField field, const QString &text);
// The longest a field's text may be, in its unit (code points; UTF-16 units for messages).
qsizetype serviceTextLimit(ServiceTextField field);

// Rules that let every account do whatever the service's own checks allow (no friendship,
// lock or mute beside the service): for tests of the service alone and for stand-ins that
// host it without a product. The text table still holds.
std::shared_ptr<ServiceRules> permissiveServiceRules();

// What anyone outside a team sees of it: what the product's lookup gives (name, icon, owner,
// member count, join mode, whether it is in effect) and the ids that name it.
NimTeam outsiderTeamView(const NimTeam &team);

} // namespace orvane
