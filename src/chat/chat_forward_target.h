#pragma once

#include <QList>
#include <QString>

namespace orvane {

// A conversation a message can be forwarded to: a friend or a team of the user.
struct ChatForwardTarget
{
    bool team = false;
    QString id; // the friend's account id or the team id
    QString name;
    QString avatar;

    bool operator==(const ChatForwardTarget &) const = default;
};

// What the picker leaves out: the open conversation's peer (1:1) or team.
struct ChatForwardExclusion
{
    QString accid;
    QString teamId;

    bool operator==(const ChatForwardExclusion &) const = default;
};

} // namespace orvane
