#pragma once

#include "friends/friend_screens.h"

#include <QPointer>
#include <QString>
#include <memory>

namespace orvane {

class NimSession;
class NimUploader;
class SensitiveRuntime;
class TeamEventSource;
class TimerSource;

// What the members page is opened with (the console gives it). Only `screens` and `teamId`
// are needed; a member's profile opens through `screens.openPerson`.
struct TeamMembersInputs
{
    FriendScreens screens; // client, session, theme, the person opener, the push hook, faces
    QString teamId;
    // Handed on to the member's profile by the host's person opener; the page uses neither.
    std::shared_ptr<NimSession> nim;
    std::shared_ptr<NimUploader> uploader;
    // The team profile page's live team events; none: the page hears none.
    QPointer<TeamEventSource> teamEvents;
    // Where the retry pause is timed; the system's timers when none.
    TimerSource *timers = nullptr;
    // The sensitive-word runtime of the nickname dialog; the process's when none.
    SensitiveRuntime *sensitive = nullptr;
};

} // namespace orvane
