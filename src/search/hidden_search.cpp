/*
 * Runs one query against four sources at once and joins the answers into one snapshot. Small
 * coroutines wrap the friend, group and cloud lookups and turn a throw into an empty or failed
 * result, so one broken source does not cost the others. The local scan has no such wrapper, and
 * its failure ends the search.
 */
#include "search/hidden_search.h"

#include "search/message_hits.h"
#include "search/search_directories.h"

#include <exception>

namespace orvane {
namespace {

QCoro::Task<QList<ContactSearchHit>> searchFriendHits(CoreClient &client, QString token, QString query,
                                                      SearchTicket ticket)
{
    try {
        co_return filterContacts(co_await loadFriendDirectory(client, token, ticket), query);
    } catch (...) {
        co_return QList<ContactSearchHit>();
    }
}

QCoro::Task<QList<GroupSearchHit>> searchGroupHits(CoreClient &client, QString accid, QString token, QString query,
                                                   SearchTicket ticket)
{
    try {
        co_return filterGroups(co_await loadGroupDirectory(accid, token, client, ticket), query);
    } catch (...) {
        co_return QList<GroupSearchHit>();
    }
}

QCoro::Task<CloudMessageSearch> searchCloud(CoreClient &client, QString token, QString query)
{
    try {
        co_return co_await client.searchCloudMessages(token, kSearchCloudLimit, query);
    } catch (...) {
        // The reason must differ from "tier", which runHiddenSearch reads as not applicable.
        CloudMessageSearch failed;
        failed.reason = QStringLiteral("error");
        co_return failed;
    }
}

} // namespace

QCoro::Task<SearchSnapshot> runHiddenSearch(QString token, CoreClient &client, NimReadPort &readPort, QString query,
                                            QString accid, SearchContext context)
{
    // The four start together; only the local scan's own failure may reach the caller.
    QCoro::Task<LocalMessageScan> local = scanLocalMessages(readPort, query, accid, context);
    QCoro::Task<QList<ContactSearchHit>> friends = searchFriendHits(client, token, query, context.ticket);
    QCoro::Task<QList<GroupSearchHit>> groups = searchGroupHits(client, accid, token, query, context.ticket);
    QCoro::Task<CloudMessageSearch> cloud = searchCloud(client, token, query);

    // Held until the other three are awaited: a QCoro task runs on after its handle is dropped, so
    // rethrowing at once would leave lookups using client after this call ended.
    std::exception_ptr localFailure;
    LocalMessageScan scan;
    try {
        scan = co_await std::move(local);
    } catch (...) {
        localFailure = std::current_exception();
    }
    SearchSnapshot snapshot;
    snapshot.friends = co_await std::move(friends);
    snapshot.groups = co_await std::move(groups);
    const CloudMessageSearch cloudResult = co_await std::move(cloud);
    if (localFailure)
        std::rethrow_exception(localFailure);
    // The directory wrappers swallow every exception and the cloud lookup gets no ticket, so an
    // overtaken search could otherwise still deliver a snapshot.
    context.ticket.ensureCurrent();

    const QList<MessageSearchHit> cloudHits = cloudResult.available ? cloudHitsFrom(cloudResult) : QList<MessageSearchHit>();
    snapshot.messages = mergeMessageHits(cloudHits, scan.hits);
    // With "tier" both flags end up false; with "error" the cloud stays applicable.
    const bool tier = cloudResult.reason == QStringLiteral("tier");
    snapshot.cloudApplicable = !tier;
    snapshot.cloudUnavailable = tier ? false : !cloudResult.available;
    co_return snapshot;
}

} // namespace orvane
