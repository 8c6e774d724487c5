#pragma once

#include "desktop/ports/dsk_ports.h"
#include "desktop/shell/dsk_boards.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace orvane {

// Makes a page for the shell to place; the shell owns what it gets.
using DskPageBuilder = std::function<QWidget *()>;

// What the live home hands the shell on every rebuild. A shell given no boards is a preview
// of the screen: it lists the fixed sample rows and keeps its selection to itself.
struct DskDesktopShell
{
    std::optional<DskPorts> ports; // none: the shell makes a bundle once, at first use
    std::optional<DskThreadBoard> threads;
    std::optional<DskContactBoard> contacts;
    std::optional<DskMessageSearchBoard> messageSearch;
    std::optional<DskTeamBoard> teams;
    std::optional<DskTeamEntries> teamEntries;
    std::optional<DskSettingsBoard> settings;
    std::function<void(const DskDrop &drop)> onDrop;
    DskPageBuilder favoritesBuilder;
    // The me pane's "常用话术" page of the signed-in account.
    DskPageBuilder phrasesBuilder;
    std::optional<DskMomentsBoard> moments;
    DskPageBuilder notices;
    DskPageBuilder newFriendsBuilder;
    // Raised by the live home each time the user asks to see the friend requests.
    int friendRequestOpens = 0;
    // Pushes a team's full profile (team id, shown name) over the window of `from`; none: the
    // team cards offer no "群资料".
    std::function<void(QWidget *from, const QString &teamId, const QString &title)> openTeamProfile;
    // Pushes a team's management console over the window of `from`; none: the team panel offers
    // no "群管理控制台".
    std::function<void(QWidget *from, const QString &teamId)> openTeamConsole;
    // Pushes "新动态" over the window of `from`; none: the news body offers no "查看新动态".
    std::function<void(QWidget *from)> openTeamNews;
};

} // namespace orvane
