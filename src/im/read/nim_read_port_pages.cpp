/*
 * Gathers a conversation table through the reader it is given, following the offset each page
 * names.
 */
#include "im/read/nim_read_port_pages.h"

#include "im/read/nim_read_port_support.h"

namespace orvane {

QCoro::Task<QList<NimConversation>> readNimConversationPages(NimConversationPageReader read)
{
    QList<NimConversation> all;
    qint64 offset = 0;
    // A longer table is cut: of 1,050 conversations in full pages, the first 1,000 are answered.
    for (int page = 0; page < kNimConversationPageCount; ++page) {
        const NimResult<NimConversationPage> result = co_await read(offset, kNimConversationPageSize);
        // Throwing here also discards the rows of earlier pages.
        nim_read::ensure(result.ok(), nim_step::kConversationList, result.code, result.desc);
        if (!result.data)
            break;
        all.append(result.data->conversationList);
        if (result.data->finished || result.data->conversationList.isEmpty())
            break;
        if (result.data->offset == offset)
            break;
        offset = result.data->offset;
    }
    co_return all;
}

} // namespace orvane
