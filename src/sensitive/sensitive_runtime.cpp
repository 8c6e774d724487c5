/*
 * Keeps the compiled word list current. Starting loads the last verified pair from disk and runs a
 * fetch cycle; the timer then repeats the cycle, at the refresh interval after a success and along
 * the back-off steps after failures. Each start and stop raises the generation, and a coroutine
 * that resumes under an older one drops its result. The object may be destroyed during a wait, so
 * a QPointer is checked before members are used again.
 */
#include "sensitive/sensitive_runtime.h"

#include "core/transport/core_url.h"
#include "core/transport/errors.h"
#include "core/base/time_source.h"
#include "sensitive/sha256_hex.h"

#include <QPointer>
#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

namespace orvane {

SensitiveRuntime::SensitiveRuntime(SensitiveFileStore store, TimerSource &timers, Getter get)
    : store_(std::move(store)), get_(std::move(get))
{
    // The default getter keeps a reference to the timers, so they must outlive the runtime.
    if (!get_) {
        get_ = [&timers](QUrl uri, QString bearer, QString ifNoneMatch, std::chrono::milliseconds timeout) {
            return sensitiveGet(std::move(uri), std::move(bearer), std::move(ifNoneMatch), timeout, timers);
        };
    }
    // Nobody waits for a timed cycle; it checks its generation itself.
    timer_ = timers.createTimer([this] { cycle(generation_); });
}

SensitiveRuntime::~SensitiveRuntime() = default;

SensitiveRuntime &SensitiveRuntime::instance()
{
    static SensitiveRuntime runtime(SensitiveFileStore(SensitiveFileStore::defaultFolder()), systemTimers());
    return runtime;
}

void SensitiveRuntime::noteBlocked(qsizetype length)
{
    ++blockedCount_;
    blockedChars_ += length;
}

QCoro::Task<void> SensitiveRuntime::start(QString token, QString apiBase)
{
    // Makes whatever still runs for an earlier start stale before the new address and token are
    // set.
    const quint64 g = ++generation_;
    timer_->stop();
    apiBase_ = std::move(apiBase);
    token_ = std::move(token);
    QPointer<SensitiveRuntime> self(this);
    co_await hydrate(g);
    if (!self || !current(g))
        co_return;
    co_await cycle(g);
    if (!self || !current(g))
        co_return;
    // Neither the disk nor the cycle has given a list so far. A cycle that was only deferred
    // behind an older fetch may still bring one.
    if (!lexicon_)
        noteFailOpen();
}

void SensitiveRuntime::stop()
{
    // A request in the air is not cancelled; its result is dropped on return. The lexicon in force
    // stays.
    ++generation_;
    timer_->stop();
    apiBase_.reset();
    token_.reset();
}

QCoro::Task<void> SensitiveRuntime::hydrate(quint64 generation)
{
    QPointer<SensitiveRuntime> self(this);
    try {
        std::optional<SensitiveCache> cache = store_.load();
        // A commit cut off between its two renames leaves new words beside the old meta. That pair
        // fails its digest check, and the previous one is used.
        if (!cache)
            cache = store_.loadPrevious();
        if (!current(generation))
            co_return;
        // With the digest cleared as well, the next request carries no entity tag and asks for the
        // list unconditionally.
        if (!cache) {
            lexicon_.reset();
            sha256_.reset();
            co_return;
        }
        const std::optional<QString> text = strictUtf8(cache->bytes);
        if (!text)
            throw FormatException(QStringLiteral("the stored word list is not UTF-8"));
        auto lexicon = co_await compileSensitiveLexicon(parseSensitiveWords(*text), cache->meta.version);
        // Compiling waits once, so a stop, a new start or the end of the runtime may have come in
        // between.
        if (self && current(generation)) {
            lexicon_ = std::move(lexicon);
            sha256_ = cache->meta.sha256;
        }
    } catch (const std::exception &) {
        if (self)
            lexicon_.reset();
    }
}

QCoro::Task<void> SensitiveRuntime::cycle(quint64 generation)
{
    if (!current(generation))
        co_return;
    // One fetch at a time. A call for the same generation is already served by the running fetch;
    // one for another generation is remembered and run when that fetch returns.
    if (busy_) {
        if (busyGeneration_ != generation)
            deferredCycle_ = generation;
        co_return;
    }
    QPointer<SensitiveRuntime> self(this);
    busy_ = true;
    busyGeneration_ = generation;
    bool succeeded = false;
    try {
        succeeded = co_await fetch(generation);
    } catch (const std::exception &) {
        succeeded = false;
    }
    if (!self)
        co_return;
    busy_ = false;
    // A stale fetch neither counts as a failure nor arms the timer. If generation 1 was fetching
    // when a start made it 2, cycle(2) was deferred and runs now.
    if (!current(generation)) {
        if (deferredCycle_ && current(*deferredCycle_))
            cycle(*std::exchange(deferredCycle_, std::nullopt));
        co_return;
    }
    deferredCycle_.reset();
    if (succeeded) {
        failures_ = 0;
        arm(kRefreshInterval);
    } else {
        // The index stops at the last step, which then repeats for as long as fetches fail.
        const auto step = std::min<std::size_t>(std::size_t(failures_), std::size(kBackOff) - 1);
        ++failures_;
        arm(kBackOff[step]);
    }
}

void SensitiveRuntime::arm(std::chrono::milliseconds delay)
{
    timer_->stop();
    timer_->start(delay);
}

// True means there is nothing to retry: the list is new, unchanged, or no longer wanted by this
// generation. False or an exception leads to the back-off.
QCoro::Task<bool> SensitiveRuntime::fetch(quint64 generation)
{
    QPointer<SensitiveRuntime> self(this);
    const QString apiBase = apiBase_.value_or(QString());
    const QString token = token_.value_or(QString());
    const QUrl metaUrl = buildCoreUrl(apiBase, QStringLiteral("/api/v1/sensitive/words/meta"), {});
    const QUrl wordsUrl = buildCoreUrl(apiBase, QStringLiteral("/api/v1/sensitive/words"), {});

    const SensitiveHttpResult metaReply = co_await get_(metaUrl, token, sha256_.value_or(QString()), kFetchLimit);
    if (!self)
        co_return false;
    if (!current(generation) || metaReply.status == 304)
        co_return true;
    if (metaReply.status != 200)
        co_return false;
    const std::optional<QString> metaText = strictUtf8(metaReply.body);
    const std::optional<SensitiveMeta> meta = metaText ? SensitiveMeta::tryParseEnvelope(*metaText) : std::nullopt;
    if (!meta)
        co_return false;
    // The same digest needs no download, even when the answer was 200 and not 304.
    if (sha256_ && *sha256_ == meta->sha256 && lexicon_)
        co_return true;

    const SensitiveHttpResult wordsReply = co_await get_(wordsUrl, token, sha256_.value_or(QString()), kFetchLimit);
    if (!self)
        co_return false;
    if (!current(generation) || wordsReply.status == 304)
        co_return true;
    // The digest ties the two replies together: if the server publishes another list between them,
    // the words do not match this meta and the cycle fails, to be tried again after the back-off.
    if (wordsReply.status != 200 || wordsReply.body.size() > SensitiveFileStore::kMaxListBytes
        || sha256Hex(wordsReply.body) != meta->sha256)
        co_return false;
    // Checked before the commit: a list that cannot be read is never stored.
    const std::optional<QString> words = strictUtf8(wordsReply.body);
    if (!words)
        co_return false;
    // If the commit throws, the fetch ends here and the lexicon in force is unchanged. Once
    // stored, the pair stays on disk even if the generation has moved on.
    store_.commit(wordsReply.body, *meta);
    auto lexicon = co_await compileSensitiveLexicon(parseSensitiveWords(*words), meta->version);
    if (self && current(generation)) {
        lexicon_ = std::move(lexicon);
        sha256_ = meta->sha256;
    }
    co_return true;
}

QCoro::Task<bool> SensitiveRuntime::refreshNow(std::optional<QString> version)
{
    // Declined when not started, while a cycle runs and after a failure, so that a request from
    // outside cannot cut the back-off short.
    if (!apiBase_ || !token_ || busy_ || failures_ > 0)
        co_return false;
    const QString wanted = version.value_or(QString()).trimmed().toLower();
    // A version is matched as a prefix of the digest: " AB12" becomes "ab12", and if the digest in
    // force starts with it nothing is fetched. No version at all asks for a cycle in any case.
    if (!wanted.isEmpty() && sha256_ && lexicon_ && sha256_->startsWith(wanted))
        co_return false;
    timer_->stop();
    co_await cycle(generation_);
    // Says that a cycle was run, not that it brought a list.
    co_return true;
}

} // namespace orvane

#include "moc_sensitive_runtime.cpp"
