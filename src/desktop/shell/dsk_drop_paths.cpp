#include "desktop/shell/dsk_drop_paths.h"

#include "chat/composer/win_composer_draft.h"
#include "core/async/one_shot.h"

#include <memory>
#include <vector>

namespace orvane {

namespace dsk_drop_detail {

// Shared by the collection and every reader's callbacks: a reader may answer long after the
// collection returned (or never), so nothing here belongs to the awaiting frame.
struct DropCollection
{
    QStringList paths;
    std::vector<bool> settled;
    std::vector<std::unique_ptr<Timer>> limits;
    int open = 0;
    bool returned = false;
    OneShot allSettled;

    void settle(std::size_t entry)
    {
        if (settled[entry])
            return;
        settled[entry] = true;
        if (limits[entry])
            limits[entry]->stop();
        if (--open == 0)
            allSettled.settle();
    }
};

} // namespace dsk_drop_detail

QCoro::Task<QStringList> dskCollectDropPaths(QList<DskDropReader> readers, TimerSource &timers)
{
    auto state = std::make_shared<dsk_drop_detail::DropCollection>();
    std::vector<std::size_t> live;
    for (qsizetype i = 0; i < readers.size(); ++i) {
        if (readers[i])
            live.push_back(std::size_t(i));
    }
    if (live.empty())
        co_return QStringList();
    state->settled.assign(live.size(), false);
    state->limits.resize(live.size());
    state->open = int(live.size());
    std::weak_ptr<dsk_drop_detail::DropCollection> weak = state;
    for (std::size_t entry = 0; entry < live.size(); ++entry) {
        state->limits[entry] = timers.createTimer([weak, entry] {
            if (const auto s = weak.lock())
                s->settle(entry);
        });
        state->limits[entry]->start(kDskDropReadLimit);
    }
    for (std::size_t entry = 0; entry < live.size(); ++entry) {
        // The readers hold the state: a path that comes after the limit still counts while
        // the collection has not returned.
        DskDropPathSink onPath = [state, entry](std::optional<QString> path) {
            const QString trimmed = path.value_or(QString()).trimmed();
            if (!state->returned && !trimmed.isEmpty())
                state->paths.append(trimmed);
            state->settle(entry);
        };
        std::function<void()> onDone = [state, entry] { state->settle(entry); };
        readers[qsizetype(live[entry])](std::move(onPath), std::move(onDone));
    }
    // Readers that answered at once (Qt hands over the whole drag) need no turn of the loop.
    if (state->open > 0)
        co_await state->allSettled;
    state->returned = true;
    // The timers come from the caller's source, which need not outlive readers that never answer.
    state->limits.clear();
    QStringList collected = state->paths;
    co_return collected;
}

QString dskDropChipLabel(const QStringList &names)
{
    QStringList bases;
    for (const QString &name : names) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty())
            bases.append(dskBaseName(trimmed));
    }
    if (bases.isEmpty())
        return QStringLiteral("文件");
    if (bases.size() == 1)
        return bases.first();
    return bases.first() + QStringLiteral(" 等 ") + QString::number(bases.size()) + QStringLiteral(" 个文件");
}

} // namespace orvane
