#pragma once

#include "core/base/json.h"
#include "desktop/child/dsk_child_line.h"
#include "phrases/common_phrase.h"

#include <QByteArray>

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

    // The composer's common phrases, kept by the main window for its account. A link that
    // cannot ask for them refuses with "主窗不认识这个请求".
    virtual QCoro::Task<QList<CommonPhrase>> phrases();
    // A picture phrase's bytes; none when it is gone or cannot be had. Never fails.
    virtual QCoro::Task<std::optional<QByteArray>> phrasePicture(QString id);
    // Sends a picture into the conversation through the main window; the sent line.
    virtual QCoro::Task<DskChildLine> sendPicture(QByteArray bytes, QString name);
};

// Asks the main window: (method, payload) yielding its answer map; never fails.
using DskParentAsk = std::function<QCoro::Task<Json>(QString method, Json payload)>;

std::shared_ptr<DskChildLink> remoteDskChildLink(DskParentAsk ask, QString windowId);

// The lines of a snapshot answer; elements that are not lines are dropped.
QList<DskChildLine> dskChildLinesFrom(const Json &answer);
// The sent line of a send answer.
DskChildLine dskChildSentFrom(const Json &answer);
// The sound phrases of a phrase-list answer.
QList<CommonPhrase> dskChildPhrasesFrom(const Json &answer);

} // namespace orvane
