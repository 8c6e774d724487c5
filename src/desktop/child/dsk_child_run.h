#pragma once

#include "desktop/child/dsk_child_host.h"
#include "desktop/child/dsk_child_launch.h"

#include <memory>

class QWidget;

namespace orvane {

class DskWindowChannel;

// Builds and starts the child chat window of a launch as its own engine over its channel
// end. Without a channel (a window started outside the window host) it runs unlinked and
// says so. The window deletes itself when closed; it shows itself once bound.
QWidget *runDskChildWindow(DskChildLaunch launch, std::shared_ptr<DskWindowChannel> channel);

// The window host's child engine: runDskChildWindow over the command line's launch.
DskWindowHost::ChildEngine dskChildEngine();

} // namespace orvane
