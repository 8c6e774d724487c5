/*
 * Answers three requests of a child window on the main window's side: listing the common phrases,
 * reading one picture phrase and sending a picture. dskServeChildPhrases picks the branch by
 * method name and by whether the needed operation is set, and the branch works through the
 * operations in ops. An answer is a map with "ok" true plus a payload key, or a refusal with a
 * text; the branches catch what the operations throw, so the child gets a map in those cases too.
 */
#include "desktop/child/dsk_child_phrase_serve.h"

#include "core/records/client_msg_id.h"
#include "core/transport/core_failures.h"
#include "desktop/child/dsk_child_line.h"
#include "desktop/child/dsk_child_serve.h"
#include "media/media_limits.h"

#include <variant>

namespace orvane {

namespace {

Json childPhrasesOk()
{
    Json out = Json::object();
    out["ok"] = true;
    return out;
}

QString childArgumentText(const Json &arguments, const char *key)
{
    // find() gives end() on a Json that is not an object, so null arguments read as an empty text.
    const auto found = arguments.find(key);
    return found != arguments.end() && found->is_string() ? jsonText(*found) : QString();
}

QCoro::Task<Json> serveChildPhraseList(DskChildServeOps ops)
{
    try {
        const QList<CommonPhrase> phrases = co_await ops.listPhrases();
        Json items = Json::array();
        for (const CommonPhrase &phrase : phrases)
            items.push_back(phrase.toJson());
        Json out = childPhrasesOk();
        out["items"] = std::move(items);
        co_return out;
    } catch (...) {
        co_return dskChildRefusal(presentError(std::current_exception()));
    }
}

QCoro::Task<Json> serveChildPhrasePicture(QString id, DskChildServeOps ops)
{
    try {
        // Only a picture of the account's own book is read: the id names one, never a file.
        std::optional<QByteArray> bytes;
        const QList<CommonPhrase> phrases = co_await ops.listPhrases();
        for (const CommonPhrase &phrase : phrases) {
            // Without a phrasePicture operation no phrase matches, and the request ends in the
            // same refusal as an unknown id.
            if (phrase.id == id && phrase.kind == CommonPhraseKind::image && ops.phrasePicture) {
                bytes = co_await ops.phrasePicture(phrase);
                break;
            }
        }
        if (bytes && !bytes->isEmpty()) {
            Json out = childPhrasesOk();
            out["data"] = bytes->toBase64().toStdString();
            co_return out;
        }
    } catch (...) {
    }
    co_return dskChildRefusal(kCommonPhraseImageGone);
}

// The picture of a send request within the original-image limit, or the refusal's text.
std::variant<QByteArray, QString> childPictureOf(const Json &arguments)
{
    const auto found = arguments.find("data");
    if (found == arguments.end() || !found->is_string())
        return kDskChildNoPicture;
    const std::string &data = found->get_ref<const std::string &>();
    // Judged by its encoded length before anything is decoded: base64 carries 3 bytes in 4
    // characters, less up to 2 of padding.
    const qint64 decodedAtLeast = qint64(data.size()) / 4 * 3 - 2;
    // For 8 characters the estimate is 8 / 4 * 3 - 2 = 4 bytes, the fewest they can hold with
    // padding, so a picture within the limit is not refused here. One over it by a byte or two may
    // pass and meets the exact check after decoding. The dereference relies on checkMediaLimit
    // refusing sizes above this constant.
    if (decodedAtLeast > media::kOriginalImageMaxBytes)
        return media::checkMediaLimit(QStringLiteral("image"), decodedAtLeast, true)->message();
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(data),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return kDskChildNoPicture;
    if (const auto hit = media::checkMediaLimit(QStringLiteral("image"), decoded.decoded.size(), true))
        return hit->message();
    return decoded.decoded;
}

QCoro::Task<Json> serveChildPicture(ConversationSummary row, Json arguments, DskChildServeOps ops)
{
    // Judged before the row is opened, so an unusable picture is refused without opening the
    // conversation.
    std::variant<QByteArray, QString> picture = childPictureOf(arguments);
    if (const QString *refusal = std::get_if<QString>(&picture))
        co_return dskChildRefusal(*refusal);
    QString name = childArgumentText(arguments, "name").trimmed();
    if (name.isEmpty())
        name = QStringLiteral("image.jpg");
    try {
        const ConversationSummary opened = co_await dskOpenableChildRow(row, ops);
        if (opened.id <= 0)
            co_return dskChildRefusal(QStringLiteral("这个会话还打不开，发不出去"));
        const ChatMessage sent = co_await ops.sendImage(opened, std::get<QByteArray>(std::move(picture)), name);
        const QString lineText = dskChildLineText(sent);
        // A line needs a non-empty id, so the message's number stands in when there is no client
        // id: id 42 gives "42".
        const DskChildLine line{sent.clientMsgId.isEmpty() ? QString::number(sent.id) : sent.clientMsgId,
                                lineText.isEmpty() ? QStringLiteral("[图片]") : lineText, true};
        if (ops.noteSent)
            ops.noteSent(opened, line.text);
        Json out = childPhrasesOk();
        out["sent"] = line.toJson();
        co_return out;
    } catch (const DskChildFailure &failure) {
        // This failure carries text meant for the child window and keeps it; other exceptions get
        // the fixed text below.
        co_return dskChildRefusal(failure.message());
    } catch (...) {
    }
    co_return dskChildRefusal(QStringLiteral("没有发出去"));
}

} // namespace

QCoro::Task<Json> dskServeChildPhrases(QString method, ConversationSummary row, Json arguments, DskChildServeOps ops)
{
    if (method == kDskChildPhrases && ops.listPhrases)
        co_return co_await serveChildPhraseList(std::move(ops));
    if (method == kDskChildPhraseImage && ops.listPhrases)
        co_return co_await serveChildPhrasePicture(childArgumentText(arguments, "id"), std::move(ops));
    if (method == kDskChildSendImage && ops.sendImage)
        co_return co_await serveChildPicture(std::move(row), std::move(arguments), std::move(ops));
    // Reached for an unknown method and for a known one whose operation is not set.
    co_return dskChildRefusal(QStringLiteral("主窗不认识这个请求"));
}

} // namespace orvane
