/*
 * Defines the plain value records for teams, their members and join requests that the team service
 * returns, accepts and emits in its signals.
 */
#pragma once

#include <QString>
#include <optional>

namespace orvane {

// No enumerator is 0, so a value-initialised NimTeamType names no type; the records below
// therefore default to Normal explicitly.
enum class NimTeamType { Normal = 1, Super = 2 };
// The numbers do not follow rank: Manager (2) is greater than Owner (1), so compare roles by name
// and not with < or >.
enum class NimTeamMemberRole { Normal = 0, Owner = 1, Manager = 2 };
enum class NimTeamJoinMode { Free = 0, Apply = 1, Invite = 2 };

struct NimTeam
{
    QString teamId;
    NimTeamType teamType = NimTeamType::Normal;
    QString name;
    std::optional<QString> avatar;
    QString ownerAccountId;
    int memberCount = 0;
    int memberLimit = 200;
    std::optional<QString> intro;
    std::optional<QString> announcement;
    std::optional<QString> serverExtension;
    NimTeamJoinMode joinMode = NimTeamJoinMode::Apply;
    qint64 createTime = 0;
    qint64 updateTime = 0;
    bool isValidTeam = true; // false once the team is dismissed

    // Compares every field, so two copies of a team that differ just in updateTime are unequal.
    bool operator==(const NimTeam &) const = default;
};

struct NimTeamMember
{
    QString teamId;
    NimTeamType teamType = NimTeamType::Normal;
    QString accountId;
    NimTeamMemberRole memberRole = NimTeamMemberRole::Normal;
    std::optional<QString> teamNick;
    qint64 joinTime = 0;
    bool inTeam = true;

    bool operator==(const NimTeamMember &) const = default;
};

enum class NimTeamJoinActionType { Application = 0, Invitation = 1 };
enum class NimTeamJoinActionStatus { Initial = 0, Agreed = 1, Rejected = 2, Expired = 3 };

// A request to join a team, as an owner or manager accepts or rejects it.
struct NimTeamJoinAction
{
    NimTeamJoinActionType actionType = NimTeamJoinActionType::Application;
    QString teamId;
    NimTeamType teamType = NimTeamType::Normal;
    QString operatorAccountId;
    QString fromAccountId;
    NimTeamJoinActionStatus actionStatus = NimTeamJoinActionStatus::Initial;
    std::optional<QString> postscript;
    qint64 timestamp = 0;

    bool operator==(const NimTeamJoinAction &) const = default;
};

struct NimUpdateSelfMemberInfoParams
{
    // An unset optional and an empty string are different values here, so code that fills this in
    // must choose between them deliberately.
    std::optional<QString> teamNick;
    std::optional<QString> serverExtension;
};

} // namespace orvane
