#pragma once

#include "core/records/speak_span.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>

namespace orvane {

class CoreClient;

// Stores a team's whole list of daily speaking windows, in the order given, then reads the
// team again and answers its effective windows. Failures of either call pass on unchanged.
QCoro::Task<QList<SpeakSpan>> dskCommitSpeakWindows(QString token, std::shared_ptr<CoreClient> client,
                                                    QString teamId, QList<SpeakSpan> windows);

} // namespace orvane
