#pragma once

#include "core/api/conversation_api.h"
#include "core/records/conversation_summary.h"
#include "core/base/time_source.h"
#include "im/read/conversation_table_shot.h"
#include "im/read/data_source.h"
#include "im/send/message_merge.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
class DataSourceController;
class NimReadPort;
class NimStartupGrace;
class ReadModelDiagnostics;

// What the last conversation-list read knew about its team rows.
struct ConversationListSnapshot
{
    // Only an IM read (cloud or local database) whose listing had a confirmed list of joined
    // teams; never the product server's list.
    bool teamReconcileBasis = false;

    bool operator==(const ConversationListSnapshot &) const = default;
};

// Which page of a conversation's messages to read. The ids are the product server's, the time
// is what the IM SDK pages by; all are optional.
struct MessagePageQuery
{
    std::optional<qint64> afterId;
    std::optional<Instant> before;
    std::optional<qint64> beforeId;
    std::optional<int> limit;
    // What the caller already shows: the IM SDK leaves those out of an older page, so paging
    // from the oldest shown time skips nothing.
    ChatHistory held;
};

// What a provider is built with besides its sources; the defaults are the program's own.
struct ChatReadProviderOptions
{
    const Clock *clock = nullptr;     // the system clock when none
    TimerSource *timers = nullptr;    // the system timers when none
    std::function<void(const QString &)> diagnose; // the debug log when none
};

// The one read path of conversation lists, message pages and the unread total: from the
// IM SDK's local database, the IM cloud or the product server, as the data-source choice says,
// trying all three in turn for auto. It remembers which source served the last list and each
// conversation's last page, so older pages stay on the same source, and forgets all of it on
// every IM change and choice change (noteSync).
class ChatReadProvider : public QObject
{
    Q_OBJECT
public:
    using RefreshListener = std::function<void()>;
    using ListenerId = quint64;

    // Every IM SDK read is cut off after this long and counts as failed.
    static constexpr std::chrono::milliseconds kSdkReadLimit{3000};
    // How many messages a page has when the caller names no limit.
    static constexpr int kDefaultPageLimit = 50;

    ChatReadProvider(std::shared_ptr<CoreClient> coreClient, std::shared_ptr<NimReadPort> readPort,
                     DataSourceController *sources = nullptr, ChatReadProviderOptions options = {});
    ~ChatReadProvider() override;

    const std::shared_ptr<CoreClient> &coreClient() const { return coreClient_; }
    const std::shared_ptr<NimReadPort> &readPort() const { return readPort_; }

    // The controller's effective choice; auto without a controller.
    OvixDataSource mode() const;
    const std::optional<OvixDataSource> &cachedSource() const { return cachedSource_; }
    const std::optional<ConversationListSnapshot> &cachedSnapshot() const { return cachedSnapshot_; }
    std::optional<OvixDataSource> stickySourceOf(const QString &conversationKey) const;
    bool nimSyncDegraded() const;
    std::optional<QString> lastDiagnosticLine() const;

    // Forgets the last list's source and snapshot and every conversation's page source.
    void invalidate();
    // invalidate(), then each listener registered at the start of the call, once, in order.
    void noteSync();
    ListenerId addRefreshListener(RefreshListener listener);
    void removeRefreshListener(ListenerId id);
    // Stops following the controller and drops the listeners; reads still work.
    void dispose();

    QCoro::Task<QList<ConversationSummary>> listConversations(QString token, QString accid);
    QCoro::Task<MessagesPage> listMessages(QString token, ConversationSummary conversation,
                                           MessagePageQuery query = {});
    QCoro::Task<int> unreadTotal(QString token);

    // The two reads of a conversation table that shows the local rows first and then the
    // remote ones. Each read takes the next table sequence number.
    // The IM SDK's local rows. Reads nothing in core mode; a failed read reaches the caller
    // only in local mode, otherwise it answers no rows.
    QCoro::Task<LocalConversationRows> fetchLocalConversationRows(QString accid);
    // The IM cloud's rows, or the product server's when the caller shows no local rows. None
    // in local mode, and when the local rows the caller shows stand. Fails with
    // NimStartupPending while a not-ready IM SDK is waited for within the start-up grace.
    QCoro::Task<std::optional<ConversationTableShot>> fetchRemoteConversationShot(QString token, bool hasLocalRows,
                                                                                  bool localBlocked, QString accid);
    // The last table sequence number handed out; 0 before the first table read.
    qint64 tableSeq() const { return tableSeq_; }

    // The start-up grace: armed by the first conversation-table read, open for 10 s after it.
    void armStartupGrace();
    bool startupGraceOpen() const;
    // Fills missing one-to-one peer names from the product server's list unless that list is
    // where the rows came from; never fails (a failed read leaves the rows as they are).
    QCoro::Task<QList<ConversationSummary>> repairMissingPeerNames(QString token, QList<ConversationSummary> rows);

private:
    void onSources();
    qint64 takeTableSeq() { return ++tableSeq_; }
    // Records where a table read came from. A weak (local) note never replaces a remote
    // source already noted.
    void noteTableSource(bool weak, OvixDataSource source, bool teamReconcileBasis);

    std::shared_ptr<CoreClient> coreClient_;
    std::shared_ptr<NimReadPort> readPort_;
    QPointer<DataSourceController> sources_;
    TimerSource &timers_;
    std::shared_ptr<NimStartupGrace> grace_;
    std::shared_ptr<ReadModelDiagnostics> diagnostics_;
    QList<std::pair<ListenerId, RefreshListener>> refreshListeners_;
    ListenerId nextListenerId_ = 0;
    std::optional<OvixDataSource> cachedSource_;
    std::optional<ConversationListSnapshot> cachedSnapshot_;
    QHash<QString, OvixDataSource> stickySources_;
    qint64 tableSeq_ = 0;
};

} // namespace orvane
