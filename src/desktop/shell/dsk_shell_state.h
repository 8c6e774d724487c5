#pragma once

#include "desktop/shell/dsk_shell_cards.h"
#include "desktop/shell/dsk_shell_context.h"
#include "desktop/shell/dsk_shell_list.h"
#include "desktop/shell/dsk_shell_search.h"
#include "desktop/shell/dsk_shell_team_panel.h"
#include "desktop/shell/dsk_shell_window.h"

#include <QObject>

namespace orvane {

// The view state of the signed-in desktop shell, in the parts the view binds: the list and
// its selection, the search, the cards, the team panel, and the window with its keys. It owns
// no conversation data; every data change goes through a board action and comes back as new
// inputs (setInputs). Results that arrive after stop() or after the object is gone change
// nothing.
class DskDesktopShellState final : public QObject
{
    Q_OBJECT
public:
    explicit DskDesktopShellState(DskDesktopShell inputs, DskShellDeps deps = {}, QObject *parent = nullptr);
    ~DskDesktopShellState() override;

    // A rebuild by the live home: new boards, then the friend-request and team-panel rules.
    void setInputs(DskDesktopShell inputs);
    const DskDesktopShell &inputs() const { return context_.inputs(); }

    DskShellList &list() { return list_; }
    DskShellSearch &search() { return search_; }
    DskShellCards &cards() { return cards_; }
    DskShellTeamPanel &teamPanel() { return teamPanel_; }
    DskShellWindow &window() { return window_; }

Q_SIGNALS:
    // Something shown changed in one of the parts; the view rebuilds.
    void changed();

private:
    DskShellContext context_;
    // Each part holds the few others it asks. The team panel is made before the cards, which
    // listen to it; no other part reaches another while it is made.
    DskShellList list_;
    DskShellTeamPanel teamPanel_;
    DskShellSearch search_;
    DskShellCards cards_;
    DskShellWindow window_;
};

} // namespace orvane
