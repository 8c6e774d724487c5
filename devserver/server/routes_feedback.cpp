/*
 * Takes feedback from signed-in accounts, lists an account's own entries, and lets an
 * administrator set their status and note. A submission is checked in full, with its pictures
 * matched to files stored on this server, before one row goes in as 'pending'.
 * devSetFeedbackStatus is a plain function and not a route; what it writes shows up in the
 * account's next feedbackMine. Bad input ends a submission either as a returned reply or as a
 * thrown DevRefusal.
 */
#include "devserver/server/routes_operator.h"

#include "core/base/json_in.h"
#include "core/base/time_source.h"
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/dev_router.h"
#include "devserver/server/dev_routes.h"
#include "devserver/server/routes_conversations_records.h"
#include "devserver/server/routes_files.h"
#include "devserver/server/routes_paging.h"

#include <QSqlQuery>

namespace orvane {

namespace {

constexpr qsizetype kFeedbackContentMax = 2000;
constexpr qsizetype kFeedbackContactMax = 200;
constexpr qsizetype kFeedbackTagMax = 32; // platform and app version
constexpr qsizetype kFeedbackImagesMax = 9;
constexpr qsizetype kFeedbackImageNameMax = 200;
constexpr qsizetype kFeedbackNoteMax = 500;

// Counts code points, not UTF-16 units, so an emoji such as U+1F600 uses one character of a limit,
// where QString::size() would say two.
qsizetype feedbackLength(const QString &text) { return text.toUcs4().size(); }

// An optional text member, trimmed, of at most `max` characters; none when absent or empty.
std::optional<QString> feedbackOptional(const DevRequest &request, const char *key, qsizetype max,
                                        const QString &tooLong)
{
    const std::optional<QString> text = request.optionalText(key);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    // The limit applies to the trimmed text, so 200 characters with spaces around them still pass
    // as a contact.
    if (feedbackLength(text->trimmed()) > max)
        throw DevRefusal(400, tooLong);
    return text->trimmed();
}

// The pictures of a feedback: each must be a file uploaded to this server; the name and size
// kept are the server's own.
Json feedbackImages(DevContext &context, const DevRequest &request)
{
    // Absent and null both mean no pictures and give an empty array, which is what gets stored.
    Json images = Json::array();
    const auto given = request.body.find("images");
    if (given == request.body.end() || given->is_null())
        return images;
    if (!given->is_array())
        throw DevRefusal(400, kDevBadParameterText);
    if (qsizetype(given->size()) > kFeedbackImagesMax)
        throw DevRefusal(400, QStringLiteral("最多上传 9 张图片"));
    for (const Json &item : *given) {
        // The test for an object comes first in the condition below, so url is not read for an
        // item of another kind.
        const auto url = item.is_object() ? item.find("url") : item.end();
        if (!item.is_object() || url == item.end() || !url->is_string())
            throw DevRefusal(400, kDevBadParameterText);
        const auto name = item.find("name");
        const auto size = item.find("size");
        // A size that was sent is checked for its type only; the number stored further down comes
        // from the file's own row.
        if ((name != item.end() && !name->is_null() && !name->is_string())
            || (size != item.end() && !size->is_null() && !size->is_number()))
            throw DevRefusal(400, kDevBadParameterText);
        const QString address = jsonText(*url).trimmed();
        // The picture must be named by its full download address, as fileUpload returned it. One
        // that matches no stored file refuses the whole submission.
        const std::optional<DevStoredFile> file = devOwnFile(context, address);
        if (!file)
            throw DevRefusal(400, QStringLiteral("图片须先上传到本服务器"));
        const QString shownName = name != item.end() ? jsonText(*name).trimmed() : QString();
        Json image = Json::object();
        image["url"] = utf8(address);
        // A name sent with the picture is used first, and the stored file's name fills in when
        // that is blank or absent. Either is cut to 200 UTF-16 units.
        image["name"] = utf8((shownName.isEmpty() ? file->name : shownName).left(kFeedbackImageNameMax));
        image["size"] = file->sizeBytes;
        images.push_back(std::move(image));
    }
    return images;
}

// Checks and picture lookups come before the transaction, so a refusal thrown by them leaves
// nothing to undo.
DevReply feedbackSubmit(DevContext &context, DevRequest &request)
{
    if (!request.body.is_object())
        return devBadInput();
    const QString content = request.requireText("content").trimmed();
    // Length is taken after trimming, so content made only of spaces counts as 0 and is refused.
    const qsizetype length = feedbackLength(content);
    if (length < 1 || length > kFeedbackContentMax)
        return devBadInput(QStringLiteral("反馈内容须为 1 到 2000 个字"));
    const auto contact = feedbackOptional(request, "contact", kFeedbackContactMax, QStringLiteral("联系方式过长"));
    const auto platform = feedbackOptional(request, "platform", kFeedbackTagMax, kDevBadParameterText);
    const auto version = feedbackOptional(request, "app_version", kFeedbackTagMax, kDevBadParameterText);
    const Json images = feedbackImages(context, request);
    const auto orNull = [](const std::optional<QString> &text) { return text ? QVariant(*text) : QVariant(); };
    // Microseconds become milliseconds. Both time columns get this one value, so they stay equal
    // until devSetFeedbackStatus touches the row.
    const qint64 nowMs = context.clock.nowMicros() / 1000;

    DevDatabase::Transaction transaction(context.db);
    // The images column holds JSON text and is NOT NULL; a feedback without pictures stores "[]".
    context.db.run(QStringLiteral("INSERT INTO feedback_items (owner, content, contact, platform, app_version, images, "
                                  "status, created_ms, updated_ms) VALUES (?, ?, ?, ?, ?, ?, 'pending', ?, ?)"),
                   {request.account, content, orNull(contact), orNull(platform), orNull(version), qs(images.dump()),
                    nowMs, nowMs});
    // Read straight after the insert, because another insert on this connection would replace the
    // value.
    const qint64 id = context.db.scalar(QStringLiteral("SELECT last_insert_rowid()")).value_or(QVariant(0)).toLongLong();
    transaction.commit();
    // The administrator answers it by this number.
    context.log(QStringLiteral("feedback %1 from %2").arg(id).arg(request.account));
    return DevReply::ok(Json{{"id", id}});
}

// Sends the newest entries first and asks for one row beyond the page, so 21 rows found for a
// limit of 20 mean 20 sent and a next_cursor.
DevReply feedbackMine(DevContext &context, DevRequest &request)
{
    const DevIdPage page = devIdPage(request, 20, 50);
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT id, content, status, note, created_ms, updated_ms, images FROM feedback_items "
                       "WHERE owner = ? AND id < ? ORDER BY id DESC LIMIT ?"),
        {request.account, page.before, page.limit + 1});
    Json items = Json::array();
    qint64 lastId = 0;
    bool more = false;
    while (query.next()) {
        // The loop must stop before lastId is updated. If lastId took the extra row's id, the next
        // page's "id < ?" would skip that entry.
        if (qint64(items.size()) == page.limit) {
            more = true;
            break;
        }
        lastId = query.value(0).toLongLong();
        Json item = Json::object();
        item["id"] = lastId;
        item["content"] = utf8(query.value(1).toString());
        item["status"] = utf8(query.value(2).toString());
        if (!query.value(3).isNull())
            item["note"] = utf8(query.value(3).toString());
        item["created_at"] = utf8(devIsoTime(query.value(4).toLongLong()));
        item["updated_at"] = utf8(devIsoTime(query.value(5).toLongLong()));
        // Stored text that does not parse to an array is shown as no pictures, so one bad row does
        // not fail the list.
        const std::optional<Json> images = parseJsonIn(query.value(6).toString().toUtf8());
        item["images"] = images && images->is_array() ? *images : Json::array();
        items.push_back(std::move(item));
    }
    Json data = Json::object();
    data["items"] = std::move(items);
    if (more)
        data["next_cursor"] = lastId;
    return DevReply::ok(std::move(data));
}

} // namespace

// Success and refusal both come back as a sentence for a person to read, with no separate error
// value. Any listed status may follow any other. The note is replaced each time, so a blank one
// removes the earlier note.
QString devSetFeedbackStatus(DevContext &context, qint64 id, const QString &status, const QString &note)
{
    // The match is exact, and "pending" must stay the same word that feedbackSubmit writes in its
    // INSERT.
    static const QStringList statuses = {QStringLiteral("pending"), QStringLiteral("accepted"),
                                         QStringLiteral("fixed"), QStringLiteral("rejected")};
    if (!statuses.contains(status))
        return QStringLiteral("a status is one of %1").arg(statuses.join(QStringLiteral(", ")));
    const QString trimmed = note.trimmed();
    if (feedbackLength(trimmed) > kFeedbackNoteMax)
        return QStringLiteral("a note has at most %1 characters").arg(kFeedbackNoteMax);
    DevDatabase::Transaction transaction(context.db);
    // Checked first because an UPDATE that matches no row would pass silently and be reported as
    // done. Nothing has been written yet when this returns without a commit.
    if (!context.db.scalar(QStringLiteral("SELECT 1 FROM feedback_items WHERE id = ?"), {id}))
        return QStringLiteral("no feedback %1").arg(id);
    context.db.run(QStringLiteral("UPDATE feedback_items SET status = ?, note = ?, updated_ms = ? WHERE id = ?"),
                   {status, trimmed.isEmpty() ? QVariant() : QVariant(trimmed), context.clock.nowMicros() / 1000, id});
    transaction.commit();
    return QStringLiteral("feedback %1 is %2").arg(id).arg(status);
}

void addFeedbackRoutes(DevRouter &router, DevContext &context)
{
    context.db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS feedback_items (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                     "owner TEXT NOT NULL, content TEXT NOT NULL, contact TEXT, platform TEXT, "
                                     "app_version TEXT, images TEXT NOT NULL, status TEXT NOT NULL, note TEXT, "
                                     "created_ms INTEGER NOT NULL, updated_ms INTEGER NOT NULL)"));
    // Matches feedbackMine's filter and order: one owner's rows can be read in id order without a
    // separate sort.
    context.db.ensure(QStringLiteral("CREATE INDEX IF NOT EXISTS feedback_items_owner ON feedback_items (owner, id)"));
    // The stored lambda refers to context, so context must outlive the routes.
    const auto route = [&router, &context](const char *method, const char *pattern,
                                           DevReply (*handler)(DevContext &, DevRequest &)) {
        router.add(QString::fromLatin1(method), QString::fromLatin1(pattern), DevAuth::Bearer,
                   [&context, handler](DevRequest &request) { return handler(context, request); });
    };
    route("POST", "/api/v1/feedback", feedbackSubmit);
    route("GET", "/api/v1/feedback/mine", feedbackMine);
}

} // namespace orvane
