/*
 * Reads a newest-first listing's cursor and limit from the query string, and throws on a malformed
 * value, so callers get either a usable page or none.
 */
#include "devserver/server/routes_paging.h"

#include "devserver/server/dev_reply.h"
#include "devserver/server/dev_request.h"
#include "devserver/server/routes_conversations_records.h"

#include <algorithm>

namespace orvane {

DevIdPage devIdPage(const DevRequest &request, qint64 fallbackLimit, qint64 maxLimit)
{
    const auto positive = [&request](const QString &key) {
        const auto value = devPositiveId(request.queryText(key));
        if (!value)
            throw DevRefusal(devBadInput());
        return *value;
    };
    DevIdPage page;
    page.limit = fallbackLimit;
    if (request.query.hasQueryItem(QStringLiteral("cursor")))
        page.before = positive(QStringLiteral("cursor"));
    // With maxLimit 100, limit=500 becomes 100 and limit=20 stays 20; fallbackLimit is used
    // unclamped.
    if (request.query.hasQueryItem(QStringLiteral("limit")))
        page.limit = std::min(positive(QStringLiteral("limit")), maxLimit);
    return page;
}

} // namespace orvane
