/*
 * Keeps, per account, the set of hidden conversation keys and a mode, and lets several clients
 * merge their changes by time. Each key stores its latest state and when that was set; a change
 * applies only if it is newer than what is stored, and the mode follows the same rule. hiddenPut
 * checks the whole body first, then applies it in one transaction and answers with the same
 * snapshot that hiddenGet returns.
 */
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/dev_router.h"
#include "devserver/server/dev_routes.h"
#include "devserver/server/routes_conversations_records.h"

#include "core/base/time_source.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>
#include <algorithm>

namespace orvane {

namespace {

// The refusal text in hiddenPut spells out 500, so the two must change together.
constexpr qsizetype kHiddenChangesMax = 500;
// Counts keys that are hidden now; unhide marks have their own limit below.
constexpr qint64 kHiddenKeysMax = 2000;
// Unhides are kept as marks so that an older hide arriving late loses to them; only the newest
// of them are kept, as many as an account may hold keys.
constexpr qint64 kHiddenUnhideMarksMax = 2000;

bool hiddenKeyValid(const QString &key)
{
    static const QRegularExpression pattern(QStringLiteral("^(p2p|team):[A-Za-z0-9_.:@-]{1,128}$"));
    // In this pattern `$` also matches just before a final newline, so a key ending in one would
    // pass without the second test.
    return pattern.match(key).hasMatch() && !key.endsWith(QLatin1Char('\n'));
}

// A time text of the client: ISO-8601 with an offset or "Z". None when it does not parse.
std::optional<qint64> hiddenTimeMs(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    const QString text = jsonText(value).trimmed();
    const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    // A text without an offset parses as local time and would mean something else on each machine,
    // so it is refused. 10:00+08:00 is accepted and is the same instant as 02:00Z.
    if (!at.isValid() || at.timeSpec() == Qt::LocalTime)
        return std::nullopt;
    return at.toMSecsSinceEpoch();
}

struct HiddenModeRow
{
    // What an account that has never set a mode gets.
    QString mode = QStringLiteral("device");
    // None means no mode is stored yet, so any first mode wins whatever its time.
    std::optional<qint64> atMs;
};

HiddenModeRow hiddenMode(DevContext &context, const QString &owner)
{
    HiddenModeRow row;
    QSqlQuery query =
        context.db.run(QStringLiteral("SELECT mode, mode_at_ms FROM hidden_modes WHERE owner = ?"), {owner});
    if (query.next()) {
        row.mode = query.value(0).toString();
        row.atMs = query.value(1).toLongLong();
    }
    return row;
}

// Lists only keys with hidden = 1; unhide marks never reach the client. Sorting by key gives the
// same set the same order each time.
DevReply hiddenSnapshot(DevContext &context, const QString &owner)
{
    Json keys = Json::array();
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT key FROM hidden_records WHERE owner = ? AND hidden = 1 ORDER BY key"), {owner});
    while (query.next())
        keys.push_back(utf8(query.value(0).toString()));
    Json data = Json::object();
    data["mode"] = utf8(hiddenMode(context, owner).mode);
    data["keys"] = std::move(keys);
    return DevReply::ok(std::move(data));
}

DevReply hiddenGet(DevContext &context, DevRequest &request) { return hiddenSnapshot(context, request.account); }

struct HiddenChange
{
    QString key;
    bool hidden = true;
    qint64 atMs = 0;
};

// Nothing is written until every change, the mode and its time have been checked, so one bad item
// refuses the whole batch.
DevReply hiddenPut(DevContext &context, DevRequest &request)
{
    const Json &body = request.body;
    if (!body.is_object())
        return devBadInput();
    // Taken once, so all times in the request are capped against the same moment.
    const qint64 nowMs = context.clock.nowMicros() / 1000;
    const auto changesIt = body.find("changes");
    if (changesIt == body.end() || !changesIt->is_array())
        return devBadInput();
    if (qsizetype(changesIt->size()) > kHiddenChangesMax)
        return devBadInput(QStringLiteral("一次最多提交 500 条"));
    QList<HiddenChange> changes;
    changes.reserve(qsizetype(changesIt->size()));
    for (const Json &item : *changesIt) {
        if (!item.is_object())
            return devBadInput();
        const auto key = item.find("key");
        const auto hidden = item.find("hidden");
        const auto at = item.find("at");
        if (key == item.end() || !key->is_string() || !hiddenKeyValid(jsonText(*key)))
            return devBadInput();
        if (hidden == item.end() || !hidden->is_boolean())
            return devBadInput();
        // A change without a time is refused, since there would be nothing to weigh it by against
        // the stored state.
        const std::optional<qint64> atMs = at == item.end() ? std::nullopt : hiddenTimeMs(*at);
        if (!atMs)
            return devBadInput();
        // A clock ahead of the server's must not win over every later change.
        changes.append(HiddenChange{jsonText(*key), hidden->get<bool>(), std::min(*atMs, nowMs)});
    }
    std::optional<QString> mode;
    std::optional<qint64> modeAtMs;
    if (const auto given = body.find("mode"); given != body.end() && !given->is_null()) {
        const QString text = jsonText(*given);
        if (text != QLatin1String("cloud") && text != QLatin1String("device"))
            return devBadInput();
        mode = text;
    }
    // Checked even when no mode is given, but used only together with one.
    if (const auto given = body.find("mode_at"); given != body.end() && !given->is_null()) {
        modeAtMs = hiddenTimeMs(*given);
        if (!modeAtMs)
            return devBadInput();
        modeAtMs = std::min(*modeAtMs, nowMs);
    }

    const QString &owner = request.account;
    DevDatabase::Transaction tx(context.db);
    for (const HiddenChange &change : std::as_const(changes)) {
        const std::optional<QVariant> stored = context.db.scalar(
            QStringLiteral("SELECT at_ms FROM hidden_records WHERE owner = ? AND key = ?"), {owner, change.key});
        // Equal times keep what is stored, so sending the same batch twice changes nothing. With
        // 100 stored, a change at 90 or 100 is skipped and one at 101 applies. The same holds for
        // a key repeated within a batch: the latest time wins, and the first of two equal ones.
        if (stored && stored->toLongLong() >= change.atMs)
            continue;
        context.db.run(QStringLiteral("INSERT INTO hidden_records (owner, key, hidden, at_ms) VALUES (?, ?, ?, ?) "
                                      "ON CONFLICT (owner, key) DO UPDATE SET hidden = excluded.hidden, "
                                      "at_ms = excluded.at_ms"),
                       {owner, change.key, change.hidden ? 1 : 0, change.atMs});
    }
    // Counted after all changes are in, so hides and unhides in one batch offset each other: from
    // 1999 hidden keys, three new hides and two unhides end at 2000 and pass.
    const qint64 hiddenCount =
        context.db.scalar(QStringLiteral("SELECT COUNT(*) FROM hidden_records WHERE owner = ? AND hidden = 1"), {owner})
            .value_or(QVariant(0))
            .toLongLong();
    // Returns before tx.commit() is reached, unlike the refusals above, which come before any
    // write.
    if (hiddenCount > kHiddenKeysMax)
        return devBadInput(QStringLiteral("隐藏的会话太多了"));
    // The inner query picks the newest unhide marks of this owner, and the rest are deleted.
    // Hidden keys are not touched.
    context.db.run(QStringLiteral("DELETE FROM hidden_records WHERE owner = ? AND hidden = 0 AND key NOT IN "
                                  "(SELECT key FROM hidden_records WHERE owner = ? AND hidden = 0 "
                                  "ORDER BY at_ms DESC LIMIT ?)"),
                   {owner, owner, kHiddenUnhideMarksMax});
    if (mode) {
        // A mode sent without a time counts as set now.
        const qint64 atMs = modeAtMs.value_or(nowMs);
        const HiddenModeRow current = hiddenMode(context, owner);
        // Strictly newer, as for the keys, so a delayed request cannot bring back an older mode.
        if (!current.atMs || atMs > *current.atMs) {
            context.db.run(QStringLiteral("INSERT INTO hidden_modes (owner, mode, mode_at_ms) VALUES (?, ?, ?) "
                                          "ON CONFLICT (owner) DO UPDATE SET mode = excluded.mode, "
                                          "mode_at_ms = excluded.mode_at_ms"),
                           {owner, *mode, atMs});
        }
    }
    // Built before the commit, so the reply shows this request's own changes as the transaction
    // sees them.
    DevReply reply = hiddenSnapshot(context, owner);
    tx.commit();
    return reply;
}

} // namespace

void addHiddenRecordRoutes(DevRouter &router, DevContext &context)
{
    context.db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS hidden_records (owner TEXT NOT NULL, "
                                     "key TEXT NOT NULL, hidden INTEGER NOT NULL, at_ms INTEGER NOT NULL, "
                                     "PRIMARY KEY (owner, key))"));
    context.db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS hidden_modes (owner TEXT PRIMARY KEY, "
                                     "mode TEXT NOT NULL, mode_at_ms INTEGER NOT NULL)"));
    // As the closure holds the context by reference, the context has to live as long as the
    // router.
    const auto route = [&router, &context](const char *method, DevReply (*handler)(DevContext &, DevRequest &)) {
        router.add(QString::fromLatin1(method), QStringLiteral("/api/v1/me/hidden-records"), DevAuth::Bearer,
                   [&context, handler](DevRequest &request) { return handler(context, request); });
    };
    route("GET", hiddenGet);
    route("PUT", hiddenPut);
}

} // namespace orvane
