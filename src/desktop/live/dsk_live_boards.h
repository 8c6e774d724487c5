#pragma once

#include "desktop/shell/dsk_shell_inputs.h"
#include "friends/friend_screens.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

namespace orvane {

class DskLiveHome;
class DskLivePeople;
class DskLiveSearch;
class DskLiveSettings;
class DskFriendRequests;
class DskIncomingHub;
class DskPrefStore;

// What the boards are made of. A board action whose live home or people are gone does
// nothing (or fails, where its result is awaited); the boards share the settings.
struct DskLiveBoardSources
{
    DskLiveHome *home = nullptr;
    DskLivePeople *people = nullptr;
    std::shared_ptr<DskLiveSettings> settings;
    std::shared_ptr<DskPrefStore> prefs;
    std::optional<DskPorts> ports;
    // The chat page of the opened conversation, and where dropped files go.
    QPointer<QWidget> chat;
    std::shared_ptr<DskIncomingHub> drops;
    // The friend requests: the contact list's badge and entry, and the new-friends pane.
    DskFriendRequests *friends = nullptr;
    // The search box's message search.
    DskLiveSearch *search = nullptr;
    // Pushes a person's profile over the window of the widget given; none leaves the people of
    // the friends pages unopened.
    std::function<void(QWidget *from, FriendOpening opening)> openProfile;
};

inline const QString kDskNoThreadsText = QStringLiteral("还没有会话");
inline const QString kDskNoContactsText = QStringLiteral("还没有联络人");

// The shell's inputs from the live home's current state. Actions that come with later work
// (chat page, friend requests, team actions, drops, favourites) stay empty, and
// the shell disables what depends on them.
DskDesktopShell dskLiveShellInputs(const DskLiveBoardSources &sources);

} // namespace orvane
