#pragma once

#include "chat/settings/chat_settings_state.h"
#include "desktop/shell/dsk_boards_people.h"
#include "core/records/team_directory_faces.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvane {

// The chat settings of the conversation row a card is about: stick-top, do-not-disturb and the
// alert switches of that row, and whether it is hidden.
struct DskCardChat
{
    QString rowKey; // the row's key in the list
    ChatSettingsParams settings;
    bool hidden = false;
    // Hides (and mutes) or unhides (and unmutes) the conversation; false when it did not hold,
    // the host having said why.
    std::function<QCoro::Task<bool>(bool hidden)> setHidden;
};

// What a person card offers; an absent action hides or disables its control.
struct DskPersonCardActions
{
    std::function<QCoro::Task<DskPerson>(DskPerson person)> resolve;
    std::function<QCoro::Task<QString>(DskPerson person, QString remark)> saveRemark;
    // The person's contact tags chosen and saved over the window of `from`; gives the names of
    // the visible tags afterwards. None: the tags line is edited on this card only.
    std::function<QCoro::Task<QString>(QWidget *from, DskPerson person)> editTags;
    // None: the person has no conversation row here, and the card has no chat settings.
    std::optional<DskCardChat> chat;
    std::function<void()> clearHistory;
    std::function<QCoro::Task<void>()> message;
};

// What a team card shows and offers; an absent action hides its control.
struct DskTeamCardActions
{
    QString title;
    QList<TeamAvatarFace> faces;
    DskTeamSnapshot snapshot;
    // None: the team has no conversation row here, and the card has no chat settings.
    std::optional<DskCardChat> chat;
    std::function<void()> clearHistory;
    std::function<QCoro::Task<void>()> manage;
    std::function<QCoro::Task<DskTeamSnapshot>(QString name, QString announcement)> saveProfile;
    std::function<void()> message;
    // Pushes the team's full profile over the window of the widget given.
    std::function<void(QWidget *from)> openProfile;
};

// The card dialogs; each completes when its dialog closes.
using DskPersonCardDialog = std::function<QCoro::Task<void>(DskPerson person, DskPersonCardActions actions)>;
using DskTeamCardDialog = std::function<QCoro::Task<void>(DskTeamCardActions actions)>;

} // namespace orvane
