#pragma once

#include "desktop/shell/dsk_boards_people.h"
#include "core/records/team_directory_faces.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

// What a person card offers; an absent action hides or disables its control.
struct DskPersonCardActions
{
    bool muted = false;
    bool pinned = false;
    std::function<QCoro::Task<DskPerson>(DskPerson person)> resolve;
    std::function<QCoro::Task<QString>(DskPerson person, QString remark)> saveRemark;
    std::function<void(bool muted)> mute;
    std::function<void()> clearHistory;
    std::function<QCoro::Task<void>()> message;
};

// What a team card shows and offers; an absent action hides its control.
struct DskTeamCardActions
{
    QString title;
    bool muted = false;
    bool pinned = false;
    QList<TeamAvatarFace> faces;
    DskTeamSnapshot snapshot;
    std::function<QCoro::Task<void>(bool muted)> mute;
    std::function<void()> clearHistory;
    std::function<QCoro::Task<void>()> manage;
    std::function<QCoro::Task<DskTeamSnapshot>(QString name, QString announcement)> saveProfile;
    std::function<void()> message;
};

// The card dialogs; each completes when its dialog closes.
using DskPersonCardDialog = std::function<QCoro::Task<void>(DskPerson person, DskPersonCardActions actions)>;
using DskTeamCardDialog = std::function<QCoro::Task<void>(DskTeamCardActions actions)>;

} // namespace orvane
