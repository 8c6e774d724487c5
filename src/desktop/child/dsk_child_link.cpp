#include "desktop/child/dsk_child_link.h"

#include "desktop/child/dsk_child_serve.h"

namespace orvane {

namespace {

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

private:
    DskParentAsk ask_;
    QString windowId_;
};

} // namespace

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
    std::optional<DskChildLine> line = sent != answer.end() ? DskChildLine::parse(*sent) : std::nullopt;
    if (!line)
        throw DskChildFailure(QStringLiteral("主窗没有交回这条消息"));
    return *line;
}

} // namespace orvane
