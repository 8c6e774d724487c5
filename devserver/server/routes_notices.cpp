/*
 * Publishes operator notices and serves them to signed-in clients as a paged list and as single
 * entries. Publishing checks a JSON text, stores the notice and then pushes it to clients; its
 * result, success or complaint, is a sentence for the caller to show. A plain text broadcast goes
 * out from the official account and is not added to the notice table. The list and detail routes
 * read the same columns through one writer, so column order and writer must change together.
 */
#include "devserver/server/routes_operator.h"

#include "core/base/json_in.h"
#include "core/base/time_source.h"
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/dev_official.h"
#include "devserver/server/dev_router.h"
#include "devserver/server/dev_routes.h"
#include "devserver/server/routes_conversations_records.h"
#include "devserver/server/routes_paging.h"

#include <QSqlQuery>
#include <QUrl>

namespace orvane {

namespace {

constexpr qsizetype kNoticeTitleMax = 100;
constexpr qsizetype kNoticeSummaryMax = 200;
constexpr qsizetype kNoticeImagesMax = 9;
constexpr qsizetype kNoticeBodyMax = 20000;

// noticeJson reads these columns by position, 0 for the id up to 6 for "body_html", so a column
// can be added only at the end unless the indexes there change too.
const QString kNoticeColumns = QStringLiteral("id, title, summary, images, published_ms, body_text, body_html");

// The list passes false for `detail` and so leaves out the bodies, which may run to 20000
// characters each.
Json noticeJson(const QSqlQuery &row, bool detail)
{
    Json out = Json::object();
    out["id"] = row.value(0).toLongLong();
    out["title"] = utf8(row.value(1).toString());
    out["summary"] = utf8(row.value(2).toString());
    out["published_at"] = utf8(devIsoTime(row.value(4).toLongLong()));
    // Stored text that does not parse to an array gives an empty list, so clients can count on
    // "images" being an array.
    const std::optional<Json> images = parseJsonIn(row.value(3).toString().toUtf8());
    out["images"] = images && images->is_array() ? *images : Json::array();
    if (detail) {
        out["body_text"] = utf8(row.value(5).toString());
        // The column is NULL when the notice was published without "body_html"; the member is then
        // left out rather than sent as null.
        if (!row.value(6).isNull())
            out["body_html"] = utf8(row.value(6).toString());
    }
    return out;
}

// Pages from the newest notice to the oldest by id, asking for one row beyond the limit to see
// whether more follow.
DevReply noticesList(DevContext &context, DevRequest &request)
{
    const DevIdPage page = devIdPage(request, 20, 50);
    QSqlQuery query = context.db.run(QStringLiteral("SELECT ") + kNoticeColumns
                                         + QStringLiteral(" FROM ops_notices WHERE id < ? ORDER BY id DESC LIMIT ?"),
                                     {page.before, page.limit + 1});
    Json items = Json::array();
    qint64 lastId = 0;
    bool more = false;
    while (query.next()) {
        // The extra row only sets `more`; `lastId` stays at the last notice written out, and the
        // next page asks for ids below it.
        if (qint64(items.size()) == page.limit) {
            more = true;
            break;
        }
        lastId = query.value(0).toLongLong();
        items.push_back(noticeJson(query, false));
    }
    Json data = Json::object();
    data["items"] = std::move(items);
    // On the last page the member is absent, not null.
    if (more)
        data["next_cursor"] = lastId;
    return DevReply::ok(std::move(data));
}

// An id that devPositiveId does not accept and an id without a notice end in the same 404.
DevReply noticesGet(DevContext &context, DevRequest &request)
{
    if (const auto id = devPositiveId(request.args.value(0))) {
        QSqlQuery query = context.db.run(
            QStringLiteral("SELECT ") + kNoticeColumns + QStringLiteral(" FROM ops_notices WHERE id = ?"), {*id});
        if (query.next())
            return DevReply::ok(noticeJson(query, true));
    }
    return DevReply::fail(404, 404, QStringLiteral("公告不存在"));
}

// A text member of the notice: absent gives an empty text; the wrong type or more than `max`
// characters after trimming gives none.
std::optional<QString> noticeText(const Json &notice, const char *key, qsizetype max)
{
    const auto it = notice.find(key);
    if (it == notice.end())
        return QString();
    if (!it->is_string())
        return std::nullopt;
    const QString text = jsonText(*it).trimmed();
    // Counts whole code points, not UTF-16 units: 100 emoji of one code point each fit a title of
    // 100, though QString::size() would give 200.
    if (text.toUcs4().size() > max)
        return std::nullopt;
    return text;
}

// Strict parsing makes QUrl reject malformed addresses instead of repairing them. The comparison
// with the trimmed text refuses outer blanks, since the address is stored and pushed just as it
// was given.
bool noticeImageUrl(const Json &value)
{
    if (!value.is_string())
        return false;
    const QString text = jsonText(value);
    const QUrl url(text, QUrl::StrictMode);
    return text.size() <= 1024 && text == text.trimmed() && url.isValid() && !url.host().isEmpty()
           && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

// Returns a sentence in every case: what is wrong with the input, or the new id and how many
// clients the push reached. Nothing is stored or pushed until all members have passed.
QString devPublishNotice(DevContext &context, const QString &json)
{
    const std::optional<Json> parsed = parseJsonIn(json.toUtf8());
    if (!parsed || !parsed->is_object())
        return QStringLiteral("a notice is a JSON object: {\"title\": …, \"summary\": …, \"body_text\": …, "
                              "\"body_html\": …, \"images\": [addresses]}");
    const Json &notice = *parsed;
    static const QStringList known = {QStringLiteral("title"), QStringLiteral("summary"), QStringLiteral("body_text"),
                                      QStringLiteral("body_html"), QStringLiteral("images")};
    // A misspelt member is reported instead of being dropped, so "sumary" stops the notice rather
    // than publishing it without a summary.
    for (auto it = notice.begin(); it != notice.end(); ++it) {
        if (!known.contains(qs(it.key())))
            return QStringLiteral("unknown notice member \"%1\"").arg(qs(it.key()));
    }
    const auto title = noticeText(notice, "title", kNoticeTitleMax);
    // noticeText gives an empty text for an absent title, so the second test is what makes the
    // title required; the other texts may be empty.
    if (!title || title->isEmpty())
        return QStringLiteral("title: a text of 1 to %1 characters").arg(kNoticeTitleMax);
    const auto summary = noticeText(notice, "summary", kNoticeSummaryMax);
    if (!summary)
        return QStringLiteral("summary: a text of at most %1 characters").arg(kNoticeSummaryMax);
    const auto bodyText = noticeText(notice, "body_text", kNoticeBodyMax);
    const auto bodyHtml = noticeText(notice, "body_html", kNoticeBodyMax);
    if (!bodyText || !bodyHtml)
        return QStringLiteral("body_text and body_html are texts");
    // Only an absent member means no images. An explicit null is copied as it is and fails the
    // array test below.
    Json images = notice.contains("images") ? notice.at("images") : Json::array();
    if (!images.is_array() || qsizetype(images.size()) > kNoticeImagesMax
        || !std::all_of(images.begin(), images.end(), noticeImageUrl))
        return QStringLiteral("images: at most %1 http or https addresses").arg(kNoticeImagesMax);

    // The insert keeps an absent "body_html" as NULL, apart from the empty text noticeText returns
    // for it, so the detail view can leave the member out. The clock counts microseconds, hence
    // the division by 1000 for a column in milliseconds.
    DevDatabase::Transaction transaction(context.db);
    context.db.run(QStringLiteral("INSERT INTO ops_notices (title, summary, body_text, body_html, images, published_ms) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                   {*title, *summary, *bodyText, notice.contains("body_html") ? QVariant(*bodyHtml) : QVariant(),
                    qs(images.dump()), context.clock.nowMicros() / 1000});
    // SQLite keeps this value per connection and overwrites it on each insert, so it must be read
    // before anything else is inserted.
    const qint64 id = context.db.scalar(QStringLiteral("SELECT last_insert_rowid()")).value_or(QVariant(0)).toLongLong();
    // Committed before the push, so a client that opens the notice as soon as it hears of it finds
    // the row.
    transaction.commit();

    // Signed-in clients learn of it at once; the others find it in the list.
    Json push = Json::object();
    push["kind"] = "notice";
    push["notice_id"] = id;
    push["title"] = utf8(*title);
    // The summary is optional, so the full body text takes its place when it is empty.
    push["text"] = utf8(summary->isEmpty() ? *bodyText : *summary);
    if (!bodyHtml->isEmpty())
        push["html"] = utf8(*bodyHtml);
    push["images"] = images;
    const int reached = devNotifyEveryone(*context.im, qs(push.dump()));
    return QStringLiteral("published notice %1, pushed to %2 clients").arg(id).arg(reached);
}

QString devBroadcastText(DevContext &context, const QString &text)
{
    const Json content{{"text", utf8(text)}};
    const int reached = devBroadcastFromOfficial(*context.im, qs(content.dump()));
    return QStringLiteral("broadcast pushed to %1 clients").arg(reached);
}

// The table is created before the routes that read it. Only GET routes are added here; publishing
// has no route of its own in this function.
void addNoticeRoutes(DevRouter &router, DevContext &context)
{
    context.db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS ops_notices (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                     "title TEXT NOT NULL, summary TEXT NOT NULL, body_text TEXT NOT NULL, "
                                     "body_html TEXT, images TEXT NOT NULL, published_ms INTEGER NOT NULL)"));
    // The handlers keep a reference to the context, which must therefore outlive the router's
    // routes.
    const auto route = [&router, &context](const char *pattern, DevReply (*handler)(DevContext &, DevRequest &)) {
        router.add(QStringLiteral("GET"), QString::fromLatin1(pattern), DevAuth::Bearer,
                   [&context, handler](DevRequest &request) { return handler(context, request); });
    };
    route("/api/v1/notices", noticesList);
    route("/api/v1/notices/{}", noticesGet);
}

} // namespace orvane
