/*
 * Runs one read against its sources in turn and hands back the first acceptable answer together
 * with the source that gave it. An explicit source makes a one-entry list, so its answer or
 * failure goes straight to the caller, while auto walks three. Skips are noted as they happen.
 * When the IM SDK is not ready, a caller's hook can stop the walk before the product server, which
 * surfaces as NimStartupPending.
 */
#include "im/read/read_model_fallback.h"

#include "core/api/conversation_api.h"
#include "core/records/conversation_summary.h"
#include "core/transport/errors.h"
#include "core/base/redact.h"
#include "im/session/nim_session_log.h"
#include "im/session/nim_session_support.h"
#include "im/read/nim_startup_grace.h"

#include <QList>

namespace orvane {
namespace {

QList<OvixDataSource> fallbackOrderOf(OvixDataSource source)
{
    if (source != OvixDataSource::Auto)
        return {source};
    return {OvixDataSource::Local, OvixDataSource::Nim, OvixDataSource::Core};
}

// Whether at least one entry follows `index` and all of them are the product server.
bool fallbackOnlyCoreRemains(const QList<OvixDataSource> &order, qsizetype index)
{
    if (index + 1 >= order.size())
        return false;
    for (qsizetype i = index + 1; i < order.size(); ++i) {
        if (order[i] != OvixDataSource::Core)
            return false;
    }
    return true;
}

void fallbackNote(const DataSourceNoteSink &note, DataSourceNote entry)
{
    if (note)
        note(entry);
}

} // namespace

template<typename T>
const std::function<QCoro::Task<T>()> &DataSourceReaders<T>::of(OvixDataSource source) const
{
    // A reference is returned, so the empty reader needs static storage; readWithFallback treats
    // it as a missing source.
    static const std::function<QCoro::Task<T>()> none;
    switch (source) {
    case OvixDataSource::Local: return local;
    case OvixDataSource::Nim: return nim;
    case OvixDataSource::Core: return core;
    case OvixDataSource::Auto: break;
    }
    return none;
}

template<typename T>
QCoro::Task<DataSourceHit<T>> readWithFallback(DataSourceNoteSink note, std::function<bool(const T &)> isEmpty,
                                               OvixDataSource source, DataSourceReaders<T> readers,
                                               ReadFallbackOptions options)
{
    const bool explicitOrder = source != OvixDataSource::Auto;
    const QList<OvixDataSource> order = fallbackOrderOf(source);
    QList<DataSourceSkip> skips;
    // Stays true while each failure so far was a not-ready error; an empty answer does not clear
    // it.
    bool allNotReady = true;
    for (qsizetype i = 0; i < order.size(); ++i) {
        const OvixDataSource current = order[i];
        const QString name = ovixDataSourceName(current);
        const bool last = i + 1 == order.size();
        const auto &reader = readers.of(current);
        // A missing reader ends the run at once, even under auto with later sources still
        // available.
        if (!reader)
            throw StateError(QStringLiteral("缺少数据源 ") + name);

        std::optional<T> value;
        std::exception_ptr failure;
        try {
            value = co_await reader();
        } catch (...) {
            failure = std::current_exception();
        }

        if (value) {
            const bool empty = isEmpty && isEmpty(*value);
            // Under auto with degradeOnEmpty, an empty list from local moves on to nim, but an
            // empty one from core is returned as the hit. A skipped empty answer is not kept: if
            // core then fails, the caller gets that failure.
            if (!empty || !options.degradeOnEmpty || explicitOrder || last) {
                if (!skips.isEmpty())
                    fallbackNote(note, {QStringLiteral("data-source hit ") + name, current, {}});
                co_return DataSourceHit<T>{std::move(*value), current};
            }
            skips.append({current});
            fallbackNote(note, {QStringLiteral("data-source skip %1: empty").arg(name), current, {}});
            continue;
        }

        skips.append({current});
        fallbackNote(note, {QStringLiteral("data-source skip %1: %2").arg(name, clipFailure(failure)), current, failure});
        if (explicitOrder || last)
            std::rethrow_exception(failure);
        if (!isNimNotReadyError(failure)) {
            allNotReady = false;
            continue;
        }
        // With the auto order this can hold only at nim, since after local nim is still to come.
        // If local failed with any other error, the flag is already false, so a nim that is not
        // ready goes on to core without asking the hook.
        if (allNotReady && fallbackOnlyCoreRemains(order, i) && options.holdCoreOnNotReady
            && options.holdCoreOnNotReady()) {
            fallbackNote(note, {QStringLiteral("data-source pending: startup grace"), current, {}});
            throw NimStartupPending();
        }
    }
    // The last source either returns or rethrows above, so only an empty order could lead here.
    throw StateError(QStringLiteral("data-source exhausted"));
}

QString clipFailure(const std::exception_ptr &failure)
{
    // Masking runs on the whole text, before shortening could cut a secret in two.
    return nimOneLine(redact(failureText(failure)));
}

// The three answers the read model reads.
template struct DataSourceReaders<QList<ConversationSummary>>;
template struct DataSourceReaders<MessagesPage>;
template struct DataSourceReaders<int>;
// The template bodies live in this .cpp, so a further answer type needs its own instantiations
// here or its callers fail to link.
template QCoro::Task<DataSourceHit<QList<ConversationSummary>>>
readWithFallback(DataSourceNoteSink, std::function<bool(const QList<ConversationSummary> &)>, OvixDataSource,
                 DataSourceReaders<QList<ConversationSummary>>, ReadFallbackOptions);
template QCoro::Task<DataSourceHit<MessagesPage>> readWithFallback(DataSourceNoteSink,
                                                                   std::function<bool(const MessagesPage &)>,
                                                                   OvixDataSource, DataSourceReaders<MessagesPage>,
                                                                   ReadFallbackOptions);
template QCoro::Task<DataSourceHit<int>> readWithFallback(DataSourceNoteSink, std::function<bool(const int &)>,
                                                          OvixDataSource, DataSourceReaders<int>, ReadFallbackOptions);

} // namespace orvane
