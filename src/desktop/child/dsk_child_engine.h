#pragma once

#include "core/base/json.h"
#include "desktop/child/dsk_child_launch.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

namespace orvane {

class DskWindowChannel;

// One child window's engine: its launch, its end of the method channel (none when it was
// started outside the window host) and its own flags. It reaches the main window only by
// asking through the channel.
class DskChildEngine : public std::enable_shared_from_this<DskChildEngine>
{
public:
    DskChildEngine(DskChildLaunch launch, std::shared_ptr<DskWindowChannel> channel);

    const DskChildLaunch &launch() const { return launch_; }
    // Whether the window can ever reach the main window: on the desktop host, with a channel.
    bool reachable() const;
    bool closing() const { return closing_; }
    bool linked() const { return linked_; }

    // Answers the main window's focus and close requests for this window; once per engine.
    void armClose(QWidget *window);
    // Prepares the window (title, size), shows it and links it to the main window, unless
    // the main window asked it to close meanwhile.
    QCoro::Task<void> bindWindow(QWidget *window);

    // Asks the main window; the answer map, or a refusal with the child's own text.
    QCoro::Task<Json> askParent(QString method, Json payload);

private:
    DskChildLaunch launch_;
    std::shared_ptr<DskWindowChannel> channel_;
    QPointer<QWidget> window_;
    bool armed_ = false;
    bool closing_ = false;
    bool linked_ = false;
};

// The window title of a launch: its title trimmed, or the brand's Chinese name.
QString dskChildWindowTitle(const DskChildLaunch &launch);

} // namespace orvane
