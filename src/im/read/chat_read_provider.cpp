#include "im/read/chat_read_provider.h"

#include "core/api/core_client.h"
#include "im/read/data_source_controller.h"
#include "im/read/nim_startup_grace.h"
#include "im/read/read_model_diagnostics.h"

namespace orvane {

ChatReadProvider::ChatReadProvider(std::shared_ptr<CoreClient> coreClient, std::shared_ptr<NimReadPort> readPort,
                                   DataSourceController *sources, ChatReadProviderOptions options)
    : coreClient_(std::move(coreClient)),
      readPort_(std::move(readPort)),
      sources_(sources),
      timers_(options.timers ? *options.timers : systemTimers()),
      grace_(std::make_shared<NimStartupGrace>(options.clock ? *options.clock : systemClock())),
      diagnostics_(std::make_shared<ReadModelDiagnostics>(std::move(options.diagnose)))
{
    if (sources_)
        connect(sources_, &DataSourceController::changed, this, &ChatReadProvider::onSources);
}

ChatReadProvider::~ChatReadProvider() = default;

OvixDataSource ChatReadProvider::mode() const
{
    if (sources_)
        return sources_->effective();
    return resolveOvixDataSource(false, std::nullopt).source;
}

std::optional<OvixDataSource> ChatReadProvider::stickySourceOf(const QString &conversationKey) const
{
    const auto found = stickySources_.constFind(conversationKey);
    if (found == stickySources_.cend())
        return std::nullopt;
    return *found;
}

bool ChatReadProvider::nimSyncDegraded() const { return diagnostics_->nimSyncDegraded(); }

std::optional<QString> ChatReadProvider::lastDiagnosticLine() const { return diagnostics_->lastLine(); }

void ChatReadProvider::invalidate()
{
    cachedSource_.reset();
    cachedSnapshot_.reset();
    stickySources_.clear();
}

void ChatReadProvider::noteSync()
{
    invalidate();
    // A listener may add or remove listeners, or even end this provider: the call works on a
    // copy and touches no member after the first listener.
    const QList<std::pair<ListenerId, RefreshListener>> listeners = refreshListeners_;
    for (const auto &entry : listeners)
        entry.second();
}

ChatReadProvider::ListenerId ChatReadProvider::addRefreshListener(RefreshListener listener)
{
    const ListenerId id = ++nextListenerId_;
    refreshListeners_.append({id, std::move(listener)});
    return id;
}

void ChatReadProvider::removeRefreshListener(ListenerId id)
{
    for (qsizetype i = 0; i < refreshListeners_.size(); ++i) {
        if (refreshListeners_[i].first == id) {
            refreshListeners_.removeAt(i);
            return;
        }
    }
}

void ChatReadProvider::dispose()
{
    if (sources_)
        disconnect(sources_, &DataSourceController::changed, this, &ChatReadProvider::onSources);
    refreshListeners_.clear();
}

void ChatReadProvider::armStartupGrace() { grace_->arm(); }

bool ChatReadProvider::startupGraceOpen() const { return grace_->open(); }

void ChatReadProvider::onSources() { noteSync(); }

} // namespace orvane

#include "moc_chat_read_provider.cpp"
