/*
 * Resolves what the shell borrows, taking the lent object first and the program's default
 * otherwise.
 */
#include "desktop/shell/dsk_shell_context.h"

#include "desktop/boot/boot_trace.h"

namespace orvane {

DskShellContext::DskShellContext(DskDesktopShell inputs, DskShellDeps deps)
    : inputs_(std::move(inputs)), deps_(std::move(deps))
{
}

const DskPorts &DskShellContext::ports()
{
    // The home's bundle wins, then createPorts, then createDskPortsFor(). The result is cached, so
    // ports arriving through a later setInputs() are ignored.
    if (!ports_)
        ports_ = inputs_.ports ? *inputs_.ports : (deps_.createPorts ? deps_.createPorts() : createDskPortsFor());
    return *ports_;
}

BootTraceRing &DskShellContext::ring() const
{
    return deps_.trace ? *deps_.trace : BootTraceRing::mainEngine();
}

Instant DskShellContext::now() const
{
    return (deps_.clock ? *deps_.clock : systemClock()).nowMicros();
}

void DskShellContext::notifyPageChanged() const
{
    if (deps_.pageChanged)
        deps_.pageChanged();
}

} // namespace orvane
