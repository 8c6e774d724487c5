#pragma once

#include "core/records/speak_span.h"
#include "media/files/picked_local_file.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// A person as the desktop panes show and hand around: a friend, a team member, a search
// hit, the subject of a person card.
struct DskPerson
{
    QString accid; // trimmed where the person is built
    QString name;
    std::optional<QString> account; // the account line shown after "账号："
    std::optional<QString> avatarUrl;
    QString sectionLetter; // the contact list's index letter; empty when unknown
    QString sortKey;
    bool starred = false;
    std::optional<QString> roleLabel; // team members only: "群主", "管理员" or "成员"
    QString role;                     // team members only: "owner", "manager" or "member"
    bool chatBanned = false;          // team members only: muted in the team
    std::optional<int> gender;        // 0 unknown, 1 male, 2 female
    std::optional<QString> signature;
    std::optional<QString> remark;
    QString tags;
    bool hasSession = false; // a conversation with this person exists

    // What a copy may replace; a field not given keeps its value, so none can be cleared.
    struct Changes
    {
        std::optional<QString> name;
        std::optional<QString> account;
        std::optional<QString> avatarUrl;
        std::optional<int> gender;
        std::optional<QString> signature;
        std::optional<QString> remark;
        std::optional<QString> tags;
        std::optional<bool> hasSession;
    };
    DskPerson copyWith(const Changes &changes) const
    {
        DskPerson copy = *this;
        if (changes.name)
            copy.name = *changes.name;
        if (changes.account)
            copy.account = changes.account;
        if (changes.avatarUrl)
            copy.avatarUrl = changes.avatarUrl;
        if (changes.gender)
            copy.gender = changes.gender;
        if (changes.signature)
            copy.signature = changes.signature;
        if (changes.remark)
            copy.remark = changes.remark;
        if (changes.tags)
            copy.tags = *changes.tags;
        if (changes.hasSession)
            copy.hasSession = *changes.hasSession;
        return copy;
    }

    bool operator==(const DskPerson &) const = default;
};

// One team as the desktop panes see it. The default value is the empty snapshot: the open
// conversation is not a team.
struct DskTeamSnapshot
{
    QString announcement; // trimmed
    QList<DskPerson> members; // in the profile's order
    QString name;             // as the server gives it
    QString levelName;        // trimmed
    QString teamId;
    int memberCount = 0;
    bool viewerIsManager = false; // the viewer is owner or manager
    bool viewerIsOwner = false;
    int chatBannedMode = 0; // 0 none, 1 ordinary members muted, 3 everyone muted
    QString avatarUrl;      // for display; empty when none
    QString ownerAccid;     // trimmed
    QString selfAccid;      // the viewer, trimmed
    int inviteMode = 1;     // 1: ordinary members may invite
    QList<SpeakSpan> speakWindows; // the effective daily windows

    // A copy showing a mode or a window list just applied; everything else is kept.
    DskTeamSnapshot copyWith(std::optional<int> mode, std::optional<QList<SpeakSpan>> windows) const
    {
        DskTeamSnapshot copy = *this;
        if (mode)
            copy.chatBannedMode = *mode;
        if (windows)
            copy.speakWindows = *windows;
        return copy;
    }

    bool operator==(const DskTeamSnapshot &) const = default;
};

} // namespace orvane
