/*
 * Pages a team's history from the server and switches to the ordinary history once the server
 * cannot serve. open(), older() and refresh() share one load(), differing in whether it starts at
 * the cursor and whether it may move it. Loads are static and work on a shared State, so they do
 * not touch the loader itself, and they compare the generation around the await to detect a
 * reopen. open() has to come first, since without a cursor older() goes straight to the ordinary
 * history. The free functions derive the time window and the hint, and wrap a single first page.
 */
#include "im/teams/team_roam_history.h"

#include "core/base/core_time.h"

namespace orvane {

struct TeamRoamLoader::State
{
    TeamHistoryPageReader pageReader;
    LegacyHistoryReader legacyReader;
    // Borrowed, so the clock must outlive the loads under way as well as the loader.
    const Clock *clock = nullptr;
    // The cursor.
    std::optional<QString> next;
    QString oldestAllowed;
    QString notice;
    bool legacy = false;
    bool exhausted = false;
    // Counts opens: an answer to a load started before the latest open belongs to the
    // conversation as it was and must not move the cursor of the fresh one.
    quint64 generation = 0;
};

TeamRoamLoader::TeamRoamLoader(TeamHistoryPageReader pageReader, LegacyHistoryReader legacyReader, const Clock &clock)
    : state_(std::make_shared<State>())
{
    state_->pageReader = std::move(pageReader);
    state_->legacyReader = std::move(legacyReader);
    state_->clock = &clock;
}

TeamRoamLoader::~TeamRoamLoader() = default;

bool TeamRoamLoader::legacy() const { return state_->legacy; }

QCoro::Task<TeamRoamShot> TeamRoamLoader::open()
{
    // Raised before the load starts, so that this load carries the new number and earlier ones no
    // longer match.
    ++state_->generation;
    state_->legacy = false;
    state_->next.reset();
    state_->exhausted = false;
    return load(state_, false, std::nullopt, std::nullopt, false);
}

QCoro::Task<TeamRoamShot> TeamRoamLoader::older(std::optional<Instant> before, std::optional<qint64> beforeId)
{
    return load(state_, true, before, beforeId, false);
}

QCoro::Task<TeamRoamShot> TeamRoamLoader::refresh() { return load(state_, false, std::nullopt, std::nullopt, true); }

QCoro::Task<TeamRoamShot> TeamRoamLoader::load(std::shared_ptr<State> state, bool olderPage,
                                               std::optional<Instant> before, std::optional<qint64> beforeId,
                                               bool keepCursor)
{
    // refresh() ends up here too after a fallback, and then reads the ordinary history without a
    // position.
    if (state->legacy)
        co_return co_await readLegacy(state, before, beforeId);
    const QString next = state->next.value_or(QString()).trimmed();
    if (olderPage && next.isEmpty()) {
        state->legacy = true;
        co_return co_await readLegacy(state, before, beforeId);
    }

    TeamHistoryQuery query;
    query.limit = kPageSize;
    if (olderPage) {
        query.before = next;
        // The window is sent as a pair or not at all: an oldest time that does not parse leaves
        // both ends unset.
        query.beginTime = teamHistoryBeginMs(state->oldestAllowed);
        if (query.beginTime)
            query.endTime = state->clock->nowMicros() / 1000;
    }

    const quint64 generation = state->generation;
    std::optional<TeamHistoryPage> page;
    try {
        page = co_await state->pageReader(query);
    } catch (...) {
        page.reset(); // any failure of the server's history: the ordinary history from now on
    }
    const bool current = state->generation == generation;
    if (!page) {
        // The failed call itself falls back in either case; a stale one just must not push the
        // reopened conversation off the server's history.
        if (current)
            state->legacy = true;
        co_return co_await readLegacy(state, before, beforeId);
    }
    TeamRoamShot shot;
    shot.items = page->items;
    shot.hasMore = page->hasMore;
    shot.fromServer = true;
    if (!current) {
        // Reopened meanwhile: the caller still gets its page, the cursor stays the new one's.
        shot.hint = teamHistoryWindowHint(page->notice, page->oldestAllowedAt);
        co_return shot;
    }
    // A blank time keeps the last known one, whereas the notice is replaced by each current page,
    // even with an empty one.
    const QString oldest = page->oldestAllowedAt.trimmed();
    if (!oldest.isEmpty())
        state->oldestAllowed = oldest;
    state->notice = page->notice.trimmed();
    if (keepCursor) {
        // The newest page's own hasMore would mislead after paging to the end: with 120 messages
        // in pages of 50, two older() calls exhaust them, yet the newest 50 would still report
        // more.
        shot.hasMore = !state->exhausted;
    } else {
        state->next = page->next;
        state->exhausted = !page->hasMore;
    }
    shot.hint = teamHistoryWindowHint(state->notice, state->oldestAllowed);
    co_return shot;
}

QCoro::Task<TeamRoamShot> TeamRoamLoader::readLegacy(std::shared_ptr<State> state, std::optional<Instant> before,
                                                     std::optional<qint64> beforeId)
{
    const MessagesPage page = co_await state->legacyReader(before, beforeId, std::nullopt);
    TeamRoamShot shot;
    shot.items = page.items;
    shot.hasMore = page.hasMore;
    shot.fromServer = false;
    co_return shot;
}

std::optional<qint64> teamHistoryBeginMs(const QString &text)
{
    const std::optional<Instant> at = parseCoreTimeText(text);
    if (!at)
        return std::nullopt;
    const Instant micros = *at;
    // Integer division truncates toward zero, so negative values need the correction: -1500 gives
    // -(2499 / 1000) = -2, where -1500 / 1000 would give -1.
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000); // rounded down
}

bool teamRoamApplies(bool isTeam, const QString &teamId) { return isTeam && !teamId.trimmed().isEmpty(); }

QString teamHistoryWindowHint(const QString &notice, const QString &oldestAllowed)
{
    const QString text = notice.trimmed();
    return text.isEmpty() ? teamHistoryOldestHint(oldestAllowed) : text;
}

QString teamHistoryOldestHint(const QString &oldestAllowed)
{
    const QString oldest = oldestAllowed.trimmed();
    if (oldest.isEmpty())
        return QString();
    return QStringLiteral("更早消息已过期，只能查看 ") + oldest + QStringLiteral(" 之后的记录，需要更早记录请升级");
}

QCoro::Task<MessagesPage> readOpenedHistory(TeamHistoryPageReader pageReader, bool isTeam,
                                            PlainHistoryReader plainReader, QString teamId)
{
    if (!teamRoamApplies(isTeam, teamId))
        co_return co_await plainReader();
    TeamRoamLoader loader(std::move(pageReader),
                          [plainReader](std::optional<Instant>, std::optional<qint64>, std::optional<int>) {
                              // The position can be ignored because open() passes none.
                              return plainReader();
                          });
    const TeamRoamShot shot = co_await loader.open();
    co_return MessagesPage{shot.hasMore, shot.items};
}

} // namespace orvane
