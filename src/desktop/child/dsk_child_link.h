#pragma once

#include "core/base/json.h"
#include "desktop/child/dsk_child_line.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace orvane {

// A child window's two requests to the main window, bound to its window id. Both fail with
// DskChildFailure carrying the text to show.
class DskChildLink
{
public:
    virtual ~DskChildLink() = default;
    virtual QCoro::Task<QList<DskChildLine>> snapshot() = 0;
    virtual QCoro::Task<DskChildLine> send(QString text) = 0;
};

// Asks the main window: (method, payload) yielding its answer map; never fails.
using DskParentAsk = std::function<QCoro::Task<Json>(QString method, Json payload)>;

std::shared_ptr<DskChildLink> remoteDskChildLink(DskParentAsk ask, QString windowId);

// The lines of a snapshot answer; elements that are not lines are dropped.
QList<DskChildLine> dskChildLinesFrom(const Json &answer);
// The sent line of a send answer.
DskChildLine dskChildSentFrom(const Json &answer);

} // namespace orvane
