#pragma once

#include "core/base/time_source.h"
#include "desktop/shell/dsk_card_actions.h"
#include "desktop/shell/dsk_shell_inputs.h"

#include <functional>
#include <optional>

namespace orvane {

class BootTraceRing;

// What the shell's controller reaches beyond its inputs; each has the program's default.
struct DskShellDeps
{
    // Tells the update controller that the visible page changed; none tells nobody.
    std::function<void()> pageChanged;
    // Whether an update is held (the rail's "版本更新" button); none: never.
    std::function<bool()> updateHeld;
    std::function<DskPorts()> createPorts; // a fresh in-memory bundle when none
    BootTraceRing *trace = nullptr;        // the main engine's ring when none
    const Clock *clock = nullptr;          // the system clock when none
    // The card dialogs; none shows no dialog.
    DskPersonCardDialog showPersonCard;
    DskTeamCardDialog showTeamCard;
};

// What every part of the shell reads: the live home's latest inputs, what the program lends
// the shell, the port bundle and whether the shell is shown. It keeps no view state.
class DskShellContext
{
public:
    DskShellContext(DskDesktopShell inputs, DskShellDeps deps);

    const DskDesktopShell &inputs() const { return inputs_; }
    void setInputs(DskDesktopShell inputs) { inputs_ = std::move(inputs); }
    const DskShellDeps &deps() const { return deps_; }
    // The port bundle, fixed at first use.
    const DskPorts &ports();

    // Between start and stop. Answers that arrive while the shell is not shown change nothing.
    bool shown() const { return shown_; }
    void setShown(bool shown) { shown_ = shown; }

    BootTraceRing &ring() const;
    Instant now() const;
    void notifyPageChanged() const;
    bool updateHeld() const { return deps_.updateHeld && deps_.updateHeld(); }

private:
    DskDesktopShell inputs_;
    DskShellDeps deps_;
    std::optional<DskPorts> ports_;
    bool shown_ = false;
};

} // namespace orvane
