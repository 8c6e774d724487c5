#include "core/async/drain_posted_work.h"

#include <QCoreApplication>
#include <QEvent>

namespace orvane {

void drainPostedWork()
{
    // Each round can post the next step of a chain of waits; a handful covers the chains the
    // program builds without looping forever on work that keeps posting itself.
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace orvane
