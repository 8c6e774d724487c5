/*
 * Answers what a child chat window asks of the main window, reaching rows, history and sending
 * only through the DskChildServeOps it is given. dskServeChild reads the peer key from "windowId",
 * finds its row, then hands over to the snapshot, the text send or the phrase road. Snapshot and
 * text send first try to make the row openable and go on only with a positive id. Both answer with
 * a JSON map whose "ok" tells success from refusal, and an exception inside them becomes a refusal
 * too.
 */
#include "desktop/child/dsk_child_serve.h"

#include "core/records/client_msg_id.h"

#include "core/base/time_source.h"
#include "desktop/child/dsk_child_line.h"
#include "desktop/child/dsk_child_phrase_serve.h"

namespace orvane {

Json dskChildRefusal(const QString &error)
{
    Json out = Json::object();
    out["ok"] = false;
    out["error"] = utf8(error);
    return out;
}

// "chat:42" gives "42", while "chat:" alone gives none, so a key that comes back is never empty.
std::optional<QString> dskWindowPeerKey(const Json &arguments)
{
    if (!arguments.is_object())
        return std::nullopt;
    const auto id = arguments.find("windowId");
    if (id == arguments.end() || !id->is_string())
        return std::nullopt;
    const QString windowId = jsonText(*id);
    static const QString kPrefix = QStringLiteral("chat:");
    if (!windowId.startsWith(kPrefix) || windowId.size() == kPrefix.size())
        return std::nullopt;
    return windowId.mid(kPrefix.size());
}

bool isDskChildRequest(const QString &method)
{
    return method == kDskChildSnapshot || method == kDskChildSend || method == kDskChildPhrases
           || method == kDskChildPhraseImage || method == kDskChildSendImage;
}

// Without ensureRow the row comes back as it was, perhaps still without a positive id, so callers
// test the id again. The parameters are taken by value because they must outlast the suspension.
QCoro::Task<ConversationSummary> dskOpenableChildRow(ConversationSummary row, DskChildServeOps ops)
{
    if (row.id > 0 || !ops.ensureRow)
        co_return row;
    co_return co_await ops.ensureRow(row);
}

namespace {

QCoro::Task<Json> serveChildSnapshot(ConversationSummary row, DskChildServeOps ops)
{
    try {
        const ConversationSummary opened = co_await dskOpenableChildRow(row, ops);
        if (opened.id <= 0)
            co_return dskChildRefusal(QStringLiteral("这个会话还打不开，看不到消息"));
        const ChatHistory history = chronologicalChatMessages(co_await ops.readHistory(opened));
        Json lines = Json::array();
        for (const SharedChatMessage &message : history) {
            // A message that yields no text is left out, so the child may get fewer lines than the
            // history has messages.
            const QString text = dskChildLineText(*message);
            if (text.isEmpty())
                continue;
            // The client id comes first, as serveChildSend names its line the same way; the
            // numeric id only stands in when it is empty.
            const QString id = message->clientMsgId.isEmpty() ? QString::number(message->id) : message->clientMsgId;
            lines.push_back(DskChildLine{id, text, message->senderAccid == ops.ownAccid}.toJson());
        }
        Json out = Json::object();
        out["ok"] = true;
        out["lines"] = std::move(lines);
        co_return out;
    } catch (...) {
    }
    co_return dskChildRefusal(QStringLiteral("消息没有取到"));
}

QCoro::Task<Json> serveChildSend(ConversationSummary row, Json arguments, DskChildServeOps ops)
{
    const auto found = arguments.find("text");
    const QString raw = found != arguments.end() ? jsonText(*found) : QString();
    const QString text = raw.trimmed();
    if (text.isEmpty())
        co_return dskChildRefusal(QStringLiteral("没有要发送的文字"));
    // The untrimmed text counts too: 4990 letters followed by 20 spaces make 5010 and are refused,
    // though the trimmed text would fit.
    if (raw.size() > kDskChildTextLimit || text.size() > kDskChildTextLimit)
        co_return dskChildRefusal(QStringLiteral("文本消息上限 5000 字符"));
    try {
        const ConversationSummary opened = co_await dskOpenableChildRow(row, ops);
        if (opened.id <= 0)
            co_return dskChildRefusal(QStringLiteral("这个会话还打不开，发不出去"));
        // Chosen before sending, so the answered line has an id even when the sent message comes
        // back without one.
        const QString clientMsgId = ops.newClientMsgId ? ops.newClientMsgId() : newClientMsgId(systemClock());
        const ChatMessage sent = co_await ops.sendText(opened, text, clientMsgId);
        const QString lineText = dskChildLineText(sent);
        const DskChildLine line{sent.clientMsgId.isEmpty() ? clientMsgId : sent.clientMsgId,
                                lineText.isEmpty() ? text : lineText, true};
        if (ops.noteSent)
            ops.noteSent(opened, line.text);
        Json out = Json::object();
        out["ok"] = true;
        out["sent"] = line.toJson();
        co_return out;
    } catch (...) {
    }
    co_return dskChildRefusal(QStringLiteral("没有发出去"));
}

} // namespace

QCoro::Task<Json> dskServeChild(QString method, Json arguments, DskChildServeOps ops)
{
    const std::optional<QString> key = dskWindowPeerKey(arguments);
    if (!key)
        co_return dskChildRefusal(QStringLiteral("没有指明是哪个会话"));
    // An unset findRow counts as no row, which ends in the refusal below.
    const std::optional<ConversationSummary> row = ops.findRow ? ops.findRow(*key) : std::nullopt;
    if (!row)
        co_return dskChildRefusal(QStringLiteral("主窗里没有这个会话"));
    if (method == kDskChildSnapshot)
        co_return co_await serveChildSnapshot(*row, std::move(ops));
    if (method == kDskChildSend)
        co_return co_await serveChildSend(*row, std::move(arguments), std::move(ops));
    if (method == kDskChildPhrases || method == kDskChildPhraseImage || method == kDskChildSendImage)
        co_return co_await dskServeChildPhrases(std::move(method), *row, std::move(arguments), std::move(ops));
    co_return dskChildRefusal(QStringLiteral("主窗不认识这个请求"));
}

} // namespace orvane
