#pragma once

#include "core/base/json.h"
#include "core/records/conversation_summary.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace orvane {

struct DskChildServeOps;

// No picture came with a picture request, or it was not readable as one.
inline const QString kDskChildNoPicture = QStringLiteral("没有要发送的图片");

// Answers a child's common-phrase request for the row its window shows: the list, one
// picture's bytes (base64 under "data"), or a picture sent into the conversation ("sent" is
// its line). Never fails.
QCoro::Task<Json> dskServeChildPhrases(QString method, ConversationSummary row, Json arguments, DskChildServeOps ops);

} // namespace orvane
