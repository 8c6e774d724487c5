#pragma once

#include "imsdk/nim_conversation.h"
#include "imsdk/nim_result.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <functional>

namespace orvane {

inline constexpr int kNimConversationPageSize = 100;
inline constexpr int kNimConversationPageCount = 10;

// One page of a conversation table from `offset`, `limit` rows at most.
using NimConversationPageReader = std::function<QCoro::Task<NimResult<NimConversationPage>>(qint64 offset, int limit)>;

// Reads the table page by page, 100 rows a page and at most 10 pages. It stops at a page
// without data, a finished page, an empty page or a page whose next offset is the one just
// read (an SDK that makes no progress). A page that does not succeed fails the whole read
// with the "会话列表" step failure.
QCoro::Task<QList<NimConversation>> readNimConversationPages(NimConversationPageReader read);

} // namespace orvane
