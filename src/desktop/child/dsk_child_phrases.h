#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>

class QWidget;

namespace orvane {

class DskChildController;

// The composer's "常用话术" in a child window: the picker over the window lists the phrases the
// main window keeps for its account; a text phrase goes as typed text does, a picture through
// the main window's picture road. Failures show as the window's error; nothing happens once
// the window or its controller is gone.
QCoro::Task<void> openDskChildPhrases(QPointer<DskChildController> controller, QPointer<QWidget> anchor);

} // namespace orvane
