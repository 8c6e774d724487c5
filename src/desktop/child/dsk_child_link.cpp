/*
 * Puts a child window's requests to the main window and turns the answer maps into lines, phrases
 * or picture bytes. A request builds a payload carrying the window id, awaits the ask function and
 * hands the answer to a parser, which throws DskChildFailure with the text to show when the answer
 * is not ok. Reading a phrase picture is the exception and yields nothing instead of failing. In a
 * list answer a malformed element is dropped and the rest kept; in a send answer a malformed line
 * is a failure.
 */
#include "desktop/child/dsk_child_link.h"

#include "desktop/child/dsk_child_serve.h"

namespace orvane {

namespace {

// Only a boolean true counts: a missing "ok", 1 or "true" is a refusal. An ok answer is also known
// to be an object, which the parsers rely on when they look up keys.
bool childAnswerOk(const Json &answer)
{
    if (!answer.is_object())
        return false;
    const auto ok = answer.find("ok");
    return ok != answer.end() && ok->is_boolean() && ok->get<bool>();
}

// The answer's own error text when it gives a non-blank one.
DskChildFailure childError(const Json &answer, const QString &fallback)
{
    if (answer.is_object()) {
        const auto error = answer.find("error");
        if (error != answer.end()) {
            const QString text = jsonText(*error).trimmed();
            if (!text.isEmpty())
                return DskChildFailure(text);
        }
    }
    return DskChildFailure(fallback);
}

// Each method copies ask_ into a local before awaiting. The copy lives in the coroutine frame, so
// the function and its captures last until the answer comes even if the link is destroyed
// meanwhile; no member is touched after the await.
class RemoteChildLink final : public DskChildLink
{
public:
    RemoteChildLink(DskParentAsk ask, QString windowId) : ask_(std::move(ask)), windowId_(std::move(windowId)) {}

    QCoro::Task<QList<DskChildLine>> snapshot() override
    {
        Json payload = Json::object();
        payload["windowId"] = utf8(windowId_);
        const DskParentAsk ask = ask_;
        co_return dskChildLinesFrom(co_await ask(kDskChildSnapshot, std::move(payload)));
    }

    QCoro::Task<DskChildLine> send(QString text) override
    {
        Json payload = Json::object();
        payload["windowId"] = utf8(windowId_);
        payload["text"] = utf8(text);
        const DskParentAsk ask = ask_;
        co_return dskChildSentFrom(co_await ask(kDskChildSend, std::move(payload)));
    }

    QCoro::Task<QList<CommonPhrase>> phrases() override
    {
        Json payload = Json::object();
        payload["windowId"] = utf8(windowId_);
        const DskParentAsk ask = ask_;
        co_return dskChildPhrasesFrom(co_await ask(kDskChildPhrases, std::move(payload)));
    }

    QCoro::Task<std::optional<QByteArray>> phrasePicture(QString id) override
    {
        Json payload = Json::object();
        payload["windowId"] = utf8(windowId_);
        payload["id"] = utf8(id);
        const DskParentAsk ask = ask_;
        Json answer;
        try {
            answer = co_await ask(kDskChildPhraseImage, std::move(payload));
        } catch (...) {
            co_return std::nullopt;
        }
        if (!childAnswerOk(answer))
            co_return std::nullopt;
        const auto data = answer.find("data");
        if (data == answer.end() || !data->is_string())
            co_return std::nullopt;
        // Strict decoding: a character outside the base64 alphabet gives no picture rather than a
        // damaged one.
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(data->get<std::string>()),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.isEmpty())
            co_return std::nullopt;
        co_return decoded.decoded;
    }

    QCoro::Task<DskChildLine> sendPicture(QByteArray bytes, QString name) override
    {
        Json payload = Json::object();
        payload["windowId"] = utf8(windowId_);
        payload["name"] = utf8(name);
        payload["data"] = bytes.toBase64().toStdString();
        const DskParentAsk ask = ask_;
        co_return dskChildSentFrom(co_await ask(kDskChildSendImage, std::move(payload)));
    }

private:
    DskParentAsk ask_;
    QString windowId_;
};

} // namespace

QCoro::Task<QList<CommonPhrase>> DskChildLink::phrases()
{
    // The co_return below makes this a coroutine, so the failure is stored in the task and
    // surfaces where the caller awaits it, not at the call.
    throw DskChildFailure(QStringLiteral("主窗不认识这个请求"));
    co_return {};
}

QCoro::Task<std::optional<QByteArray>> DskChildLink::phrasePicture(QString)
{
    co_return std::nullopt;
}

QCoro::Task<DskChildLine> DskChildLink::sendPicture(QByteArray, QString)
{
    throw DskChildFailure(QStringLiteral("主窗不认识这个请求"));
    co_return {};
}

std::shared_ptr<DskChildLink> remoteDskChildLink(DskParentAsk ask, QString windowId)
{
    return std::make_shared<RemoteChildLink>(std::move(ask), std::move(windowId));
}

QList<DskChildLine> dskChildLinesFrom(const Json &answer)
{
    if (!childAnswerOk(answer))
        throw childError(answer, QStringLiteral("主窗没有给出消息"));
    QList<DskChildLine> lines;
    const auto found = answer.find("lines");
    // An ok answer without a "lines" array reads as no lines, not as a failure.
    if (found == answer.end() || !found->is_array())
        return lines;
    for (const Json &element : *found) {
        if (std::optional<DskChildLine> line = DskChildLine::parse(element))
            lines.append(std::move(*line));
    }
    return lines;
}

DskChildLine dskChildSentFrom(const Json &answer)
{
    if (!childAnswerOk(answer))
        throw childError(answer, QStringLiteral("没有发出去"));
    const auto sent = answer.find("sent");
    // A null or incomplete "sent" also ends as none, since parse() takes only a full line map.
    std::optional<DskChildLine> line = sent != answer.end() ? DskChildLine::parse(*sent) : std::nullopt;
    if (!line)
        throw DskChildFailure(QStringLiteral("主窗没有交回这条消息"));
    return *line;
}

QList<CommonPhrase> dskChildPhrasesFrom(const Json &answer)
{
    if (!childAnswerOk(answer))
        throw childError(answer, QStringLiteral("主窗没有给出常用话术"));
    QList<CommonPhrase> phrases;
    const auto items = answer.find("items");
    if (items == answer.end() || !items->is_array())
        return phrases;
    for (const Json &item : *items) {
        if (std::optional<CommonPhrase> phrase = CommonPhrase::fromJson(item))
            phrases.append(std::move(*phrase));
    }
    // Sorted on this side rather than taking the order of the answer.
    sortCommonPhrases(phrases);
    return phrases;
}

} // namespace orvane
