#pragma once

#include "core/speak_span.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// A person as the desktop panes show and hand around.
struct DskPerson
{
    QString accid;
    QString name;
    std::optional<QString> account; // the account line
    std::optional<QString> avatarUrl;
    QString sectionLetter;
    QString sortKey;
    bool starred = false;
    std::optional<int> gender;
    std::optional<QString> signature;
    std::optional<QString> remark;
    QString tags;
    bool hasSession = false;

    bool operator==(const DskPerson &) const = default;
};

// What the team panel shows of the opened team; the owner comes first among the members.
struct DskTeamSnapshot
{
    std::optional<QString> avatarUrl;
    QList<DskPerson> members;
    QString name;
    QString announcement;
    QString teamId;
    int memberCount = 0;
    bool viewerIsManager = false;
    bool viewerIsOwner = false;
    int chatBannedMode = 0;
    QString ownerAccid;
    QString ownAccid;
    int inviteMode = 0;
    QList<SpeakSpan> speakWindows;

    bool operator==(const DskTeamSnapshot &) const = default;
};

// A local file picked for upload; its bytes stay on disk unless a caller read them.
struct PickedLocalFile
{
    QString name;
    QString path;
    qint64 size = 0;
    std::optional<QByteArray> bytes;

    bool operator==(const PickedLocalFile &) const = default;
};

} // namespace orvane
