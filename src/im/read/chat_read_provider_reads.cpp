#include "core/api/core_client.h"
#include "im/read/chat_read_provider.h"
#include "im/read/nim_read_port.h"
#include "im/read/nim_read_port_support.h"
#include "im/session/nim_session_support.h"
#include "im/read/nim_startup_grace.h"
#include "im/stores/notify_runtime_books.h"
#include "im/read/read_model_diagnostics.h"
#include "im/read/read_model_fallback.h"
#include "im/read/read_model_peer_names.h"

#include <algorithm>

namespace orvane {
namespace {

// The readers below are free coroutines that own what they use: a read cut off by its time
// limit goes on by itself after the provider may be gone.

QCoro::Task<QList<ConversationSummary>> providerLocalList(std::shared_ptr<NimReadPort> port, QString accid)
{
    co_return co_await port->listConversations(true, accid);
}

// The cloud list, and whether the listing that produced it could check its team rows
// against a confirmed list of joined teams.
QCoro::Task<QList<ConversationSummary>> providerCloudList(std::shared_ptr<NimReadPort> port, QString accid,
                                                          std::shared_ptr<bool> basis)
{
    NimListReconcileMark &mark = NimListReconcileMark::instance();
    const quint64 before = mark.count();
    QList<ConversationSummary> rows = co_await port->listConversations(false, accid);
    if (mark.count() != before && mark.basis())
        *basis = true;
    co_return rows;
}

QCoro::Task<QList<ConversationSummary>> providerCoreList(std::shared_ptr<CoreClient> core, QString token)
{
    co_return co_await core->listConversations(token);
}

QCoro::Task<MessagesPage> providerPortPage(std::shared_ptr<NimReadPort> port, std::optional<Instant> before,
                                           ConversationSummary conversation, int limit, bool localOnly,
                                           ChatHistory held)
{
    co_return co_await port->listMessages(before, conversation, limit, localOnly, held);
}

QCoro::Task<MessagesPage> providerCorePage(std::shared_ptr<CoreClient> core, QString token, qint64 conversationId,
                                           std::optional<qint64> beforeId, std::optional<qint64> afterId,
                                           std::optional<int> limit)
{
    co_return co_await core->listMessages(token, conversationId, beforeId, afterId, limit);
}

QCoro::Task<int> providerPortUnread(std::shared_ptr<NimReadPort> port, bool localOnly)
{
    co_return co_await port->unreadTotal(localOnly);
}

QCoro::Task<int> providerCoreUnread(std::shared_ptr<CoreClient> core, QString token)
{
    co_return co_await core->unreadTotal(token);
}

// Every IM SDK read of the provider waits 3 s at most.
template<typename T>
QCoro::Task<T> providerBounded(bool localOnly, QCoro::Task<T> read, TimerSource *timers)
{
    if (localOnly)
        return capNimLocal(std::move(read), *timers);
    return capNimCloud(std::move(read), *timers);
}

DataSourceNoteSink providerNoteSink(std::shared_ptr<ReadModelDiagnostics> diagnostics)
{
    return [diagnostics](const DataSourceNote &entry) { diagnostics->note(entry); };
}

// The readers and tests are made outside the coroutines below: a lambda kept in a coroutine
// frame has a type without linkage.

DataSourceReaders<QList<ConversationSummary>> providerListReaders(std::shared_ptr<NimReadPort> port,
                                                                  std::shared_ptr<CoreClient> core, QString token,
                                                                  QString accid, std::shared_ptr<bool> basis,
                                                                  TimerSource *timers)
{
    DataSourceReaders<QList<ConversationSummary>> readers;
    readers.local = [port, accid, timers] { return providerBounded(true, providerLocalList(port, accid), timers); };
    readers.nim = [port, accid, basis, timers] {
        return providerBounded(false, providerCloudList(port, accid, basis), timers);
    };
    readers.core = [core, token] { return providerCoreList(core, token); };
    return readers;
}

DataSourceReaders<MessagesPage> providerPageReaders(std::shared_ptr<NimReadPort> port, std::shared_ptr<CoreClient> core,
                                                    QString token, ConversationSummary conversation,
                                                    MessagePageQuery query, int limit, TimerSource *timers)
{
    DataSourceReaders<MessagesPage> readers;
    readers.local = [port, query, conversation, limit, timers] {
        return providerBounded(true, providerPortPage(port, query.before, conversation, limit, true, query.held),
                               timers);
    };
    readers.nim = [port, query, conversation, limit, timers] {
        return providerBounded(false, providerPortPage(port, query.before, conversation, limit, false, query.held),
                               timers);
    };
    readers.core = [core, token, query, conversation] {
        return providerCorePage(core, token, conversation.id, query.beforeId, query.afterId, query.limit);
    };
    return readers;
}

DataSourceReaders<int> providerUnreadReaders(std::shared_ptr<NimReadPort> port, std::shared_ptr<CoreClient> core,
                                             QString token, TimerSource *timers)
{
    DataSourceReaders<int> readers;
    readers.local = [port, timers] { return providerBounded(true, providerPortUnread(port, true), timers); };
    readers.nim = [port, timers] { return providerBounded(false, providerPortUnread(port, false), timers); };
    readers.core = [core, token] { return providerCoreUnread(core, token); };
    return readers;
}

std::function<bool(const QList<ConversationSummary> &)> providerNoRows()
{
    return [](const QList<ConversationSummary> &rows) { return rows.isEmpty(); };
}

std::function<bool(const MessagesPage &)> providerNoItems()
{
    return [](const MessagesPage &page) { return page.items.isEmpty(); };
}

ReadFallbackOptions providerListOptions(std::shared_ptr<NimStartupGrace> grace)
{
    ReadFallbackOptions options;
    options.degradeOnEmpty = true;
    options.holdCoreOnNotReady = [grace] { return grace->open(); };
    return options;
}

ReadFallbackOptions providerOptions(bool degradeOnEmpty)
{
    ReadFallbackOptions options;
    options.degradeOnEmpty = degradeOnEmpty;
    return options;
}

bool providerAnyNameMissing(const QList<ConversationSummary> &rows)
{
    return std::any_of(rows.cbegin(), rows.cend(),
                       [](const ConversationSummary &row) { return conversationPeerNameMissing(row); });
}

} // namespace

QCoro::Task<QList<ConversationSummary>> ChatReadProvider::listConversations(QString token, QString accid)
{
    armStartupGrace();
    QPointer<ChatReadProvider> self(this);
    auto basis = std::make_shared<bool>(false);
    const DataSourceHit<QList<ConversationSummary>> hit = co_await readWithFallback<QList<ConversationSummary>>(
        providerNoteSink(diagnostics_), providerNoRows(), mode(),
        providerListReaders(readPort_, coreClient_, token, accid, basis, &timers_), providerListOptions(grace_));
    if (!self)
        co_return QList<ConversationSummary>(hit.value);

    cachedSource_ = hit.source;
    cachedSnapshot_ = ConversationListSnapshot{hit.source == OvixDataSource::Nim && *basis};
    const QList<ConversationSummary> rows = co_await repairMissingPeerNames(token, hit.value);
    rememberNotifyTitles(rows);
    co_return QList<ConversationSummary>(rows);
}

QCoro::Task<QList<ConversationSummary>> ChatReadProvider::repairMissingPeerNames(QString token,
                                                                                QList<ConversationSummary> rows)
{
    if (cachedSource_ == OvixDataSource::Core || !providerAnyNameMissing(rows))
        co_return QList<ConversationSummary>(rows);

    auto core = coreClient_;
    auto diagnostics = diagnostics_;
    std::exception_ptr failure;
    QList<ConversationSummary> coreRows;
    try {
        coreRows = co_await core->listConversations(token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        diagnostics->noteLine(QStringLiteral("name chain skip: ") + clipFailure(failure));
        co_return QList<ConversationSummary>(rows);
    }
    co_return fillPeerNamesFromCore(coreRows, rows);
}

QCoro::Task<MessagesPage> ChatReadProvider::listMessages(QString token, ConversationSummary conversation,
                                                         MessagePageQuery query)
{
    const QString key = readModelConversationKey(conversation);
    const std::optional<OvixDataSource> remembered = stickySourceOf(key);
    const bool paged = query.beforeId || query.afterId || query.before;
    const bool withoutImId = conversation.nimConversationId.value_or(QString()).isEmpty();

    OvixDataSource start = mode();
    if (paged)
        start = remembered.value_or(cachedSource_.value_or(mode()));
    if (withoutImId && conversation.id > 0) {
        // Only the product server knows this conversation.
        start = OvixDataSource::Core;
        if (NimSyncStatus::instance().conversationSync403())
            diagnostics_->markNimSyncDegraded();
    }

    QPointer<ChatReadProvider> self(this);
    const DataSourceReaders<MessagesPage> readers = providerPageReaders(
        readPort_, coreClient_, token, conversation, query, query.limit.value_or(kDefaultPageLimit), &timers_);
    const DataSourceNoteSink note = providerNoteSink(diagnostics_);

    std::exception_ptr failure;
    std::optional<DataSourceHit<MessagesPage>> hit;
    try {
        hit = co_await readWithFallback<MessagesPage>(note, providerNoItems(), start, readers, providerOptions(!paged));
    } catch (...) {
        failure = std::current_exception();
    }
    if (hit) {
        if (self && (!paged || !remembered))
            stickySources_.insert(key, hit->source);
        const int limit = query.limit.value_or(kDefaultPageLimit);
        if (paged && hit->source == OvixDataSource::Local && self && mode() == OvixDataSource::Auto
            && hit->value.items.size() < limit) {
            // The local database holds only what the sync brought; where it ends, the cloud
            // still has the older history. Left at the local answer, paging would stop there.
            std::optional<MessagesPage> cloud;
            try {
                cloud = co_await readers.nim();
            } catch (...) {
                const std::exception_ptr cloudFailure = std::current_exception();
                note({QStringLiteral("data-source skip nim: ") + clipFailure(cloudFailure), OvixDataSource::Nim,
                      cloudFailure});
            }
            if (cloud && cloud->items.size() > hit->value.items.size()) {
                note({QStringLiteral("data-source hit nim"), OvixDataSource::Nim, nullptr});
                co_return MessagesPage(*cloud);
            }
        }
        co_return MessagesPage(hit->value);
    }

    // A first page that failed everywhere gets one more try from the source that served the
    // conversation (or the list) before.
    if (!self || withoutImId || paged)
        std::rethrow_exception(failure);
    const std::optional<OvixDataSource> alternative = remembered ? remembered : cachedSource_;
    if (!alternative || *alternative == start)
        std::rethrow_exception(failure);
    const DataSourceHit<MessagesPage> second =
        co_await readWithFallback<MessagesPage>(note, providerNoItems(), *alternative, readers, providerOptions(false));
    co_return MessagesPage(second.value);
}

QCoro::Task<int> ChatReadProvider::unreadTotal(QString token)
{
    const DataSourceHit<int> hit = co_await readWithFallback<int>(
        providerNoteSink(diagnostics_), {}, cachedSource_.value_or(mode()),
        providerUnreadReaders(readPort_, coreClient_, token, &timers_), providerOptions(false));
    co_return hit.value;
}

} // namespace orvane
