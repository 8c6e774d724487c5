#include "core/api/core_client.h"
#include "im/read/chat_read_provider.h"
#include "im/read/nim_read_port.h"
#include "im/read/nim_read_port_support.h"
#include "im/read/nim_startup_grace.h"
#include "im/read/read_model_diagnostics.h"
#include "im/read/read_model_fallback.h"
#include "im/session/nim_session_support.h"

namespace orvane {
namespace {

// Like the provider's other readers, these own what they use: a read cut off by its time
// limit goes on by itself after the provider may be gone.

// A listing of the local database reconciles its team rows against the joined teams exactly as
// a cloud listing does: once the session's team sync has landed, either one is a basis for
// telling the teams the user is in from the ones left behind.
QCoro::Task<ListedConversationTable> tableListing(std::shared_ptr<NimReadPort> port, bool localOnly, QString accid)
{
    NimListReconcileMark &mark = NimListReconcileMark::instance();
    const quint64 before = mark.count();
    ListedConversationTable table;
    table.items = co_await port->listConversations(localOnly, accid);
    table.teamReconcileBasis = mark.count() != before && mark.basis();
    co_return table;
}

QCoro::Task<ListedConversationTable> tableReadCloud(std::shared_ptr<NimReadPort> port, QString accid,
                                                    TimerSource *timers)
{
    co_return co_await capNimCloud(tableListing(std::move(port), false, std::move(accid)), *timers);
}

std::optional<ConversationTableShot> tableSyncShot(qint64 seq, QList<ConversationSummary> rows)
{
    return ConversationTableShot{seq, ConversationTableRole::Sync, std::move(rows)};
}

QCoro::Task<QList<ConversationSummary>> tableCoreList(std::shared_ptr<CoreClient> core, QString token)
{
    co_return co_await core->listConversations(token);
}

} // namespace

void ChatReadProvider::noteTableSource(bool weak, OvixDataSource source, bool teamReconcileBasis)
{
    if (weak && cachedSource_ && *cachedSource_ != OvixDataSource::Local)
        return;
    cachedSource_ = source;
    cachedSnapshot_ = ConversationListSnapshot{teamReconcileBasis};
}

QCoro::Task<LocalConversationRows> ChatReadProvider::fetchLocalConversationRows(QString accid)
{
    armStartupGrace();
    const qint64 seq = takeTableSeq();
    const OvixDataSource source = mode();
    if (source == OvixDataSource::Core)
        co_return LocalConversationRows{false, std::nullopt, seq};

    QPointer<ChatReadProvider> self(this);
    auto diagnostics = diagnostics_;
    auto grace = grace_; // the provider may go with its session while the read waits
    std::optional<ListedConversationTable> local;
    std::exception_ptr failure;
    try {
        local = co_await capNimLocal(tableListing(readPort_, true, accid), timers_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (local) {
        if (self && !local->items.isEmpty())
            noteTableSource(true, OvixDataSource::Local, local->teamReconcileBasis);
        co_return LocalConversationRows{false, std::move(local->items), seq};
    }

    diagnostics->note({QStringLiteral("data-source skip local: ") + clipFailure(failure), OvixDataSource::Local,
                       failure});
    if (source == OvixDataSource::Local) {
        // The only source is the IM database, which opens with the IM sign-in: right after a
        // sign-in the list waits for it (the poll asks again) instead of showing the SDK's code.
        if (isNimNotReadyError(failure) && grace->open()) {
            diagnostics->note({QStringLiteral("data-source pending: startup grace"), OvixDataSource::Local, {}});
            throw NimStartupPending();
        }
        std::rethrow_exception(failure);
    }
    co_return LocalConversationRows{!isNimNotReadyError(failure), std::nullopt, seq};
}

QCoro::Task<std::optional<ConversationTableShot>>
ChatReadProvider::fetchRemoteConversationShot(QString token, bool hasLocalRows, bool localBlocked, QString accid)
{
    armStartupGrace();
    const OvixDataSource source = mode();
    if (source == OvixDataSource::Local)
        co_return std::nullopt;
    const qint64 seq = takeTableSeq();

    QPointer<ChatReadProvider> self(this);
    auto diagnostics = diagnostics_;
    auto grace = grace_;
    auto core = coreClient_;

    if (source == OvixDataSource::Auto || source == OvixDataSource::Nim) {
        std::optional<ListedConversationTable> cloud;
        std::exception_ptr failure;
        try {
            cloud = co_await tableReadCloud(readPort_, accid, &timers_);
        } catch (...) {
            failure = std::current_exception();
        }
        if (cloud && !cloud->items.isEmpty()) {
            if (!self)
                co_return tableSyncShot(seq, std::move(cloud->items));
            // Noted before the repair: the repair asks where the rows came from, and a
            // product-server read before this one would otherwise leave the cloud rows unnamed.
            noteTableSource(false, OvixDataSource::Nim, cloud->teamReconcileBasis);
            co_return tableSyncShot(seq, co_await repairMissingPeerNames(token, std::move(cloud->items)));
        }
        if (cloud) {
            diagnostics->note({QStringLiteral("data-source skip nim: empty"), OvixDataSource::Nim, {}});
            if (source == OvixDataSource::Nim) {
                if (self)
                    noteTableSource(false, OvixDataSource::Nim, false);
                co_return tableSyncShot(seq, {});
            }
        } else {
            diagnostics->note({QStringLiteral("data-source skip nim: ") + clipFailure(failure), OvixDataSource::Nim,
                               failure});
            if (source == OvixDataSource::Nim)
                std::rethrow_exception(failure);
            if (!hasLocalRows && isNimNotReadyError(failure) && !localBlocked && grace->open()) {
                diagnostics->note({QStringLiteral("data-source pending: startup grace"), OvixDataSource::Nim, {}});
                throw NimStartupPending();
            }
        }
    }

    if (hasLocalRows)
        co_return std::nullopt;
    QList<ConversationSummary> rows = co_await tableCoreList(core, token);
    if (self)
        noteTableSource(false, OvixDataSource::Core, false);
    co_return tableSyncShot(seq, std::move(rows));
}

} // namespace orvane
