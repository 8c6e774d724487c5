/*
 * Builds the JSON text of requests, answers and pushes, and parses received text back into a
 * WireFrame. The builders assemble a Json object and share one dump step. The parser checks size,
 * then JSON shape, then the id, and only then picks the kind by which member is present: method
 * first, then event, then code. Data members are moved out of the parsed tree into the frame, and
 * a failed check ends the parse with a reason and no frame.
 */
#include "imsdk_wire/wire_frame.h"

#include "core/base/json_in.h"
#include "imsdk_wire/wire_codec.h"

namespace orvane {

WireAnswer WireAnswer::success(Json data)
{
    WireAnswer answer;
    answer.data = std::move(data);
    return answer;
}

WireAnswer WireAnswer::failure(int code, QString desc)
{
    WireAnswer answer;
    answer.code = code;
    answer.desc = std::move(desc);
    // A failure still travels with a "data" member, because wireAnswerText writes it
    // unconditionally; here it is null.
    answer.data = nullptr;
    return answer;
}

namespace {

QByteArray wireText(const Json &frame)
{
    // Invalid UTF-8 in a text cannot come from QString; replace rather than throw regardless.
    return QByteArray::fromStdString(frame.dump(-1, ' ', false, Json::error_handler_t::replace));
}

bool wireFail(QString *error, const char *why)
{
    if (error)
        *error = QString::fromLatin1(why);
    return false;
}

} // namespace

QByteArray wireRequestText(qint64 id, const QString &method, const Json &params)
{
    return wireText(Json{{"id", id}, {"method", method.toStdString()}, {"params", params}});
}

QByteArray wireAnswerText(qint64 id, const WireAnswer &answer)
{
    Json frame{{"id", id}, {"code", answer.code}};
    // An empty desc is left out, and the parser then leaves the field at its empty default, so
    // both sides end up with the same answer.
    if (!answer.desc.isEmpty())
        frame["desc"] = answer.desc.toStdString();
    frame["data"] = answer.data;
    return wireText(frame);
}

QByteArray wirePushText(const QString &event, const Json &data)
{
    return wireText(Json{{"event", event.toStdString()}, {"data", data}});
}

std::optional<WireFrame> parseWireFrame(const QByteArray &text, QString *error)
{
    // The limit is inclusive and is tested before any parsing: 1048576 bytes pass, 1048577 are
    // refused.
    if (text.size() > kWireMaxFrameBytes) {
        wireFail(error, "frame too large");
        return std::nullopt;
    }
    std::optional<Json> parsed = parseJsonIn(text);
    if (!parsed || !parsed->is_object()) {
        wireFail(error, "not a JSON object");
        return std::nullopt;
    }
    Json &json = *parsed;
    WireFrame frame;
    const auto id = json.find("id");
    if (id != json.end()) {
        // Read as a checked integer: a value past qint64 must not wrap onto another id.
        if (!fromWire(*id, frame.id)) {
            wireFail(error, "id is not an integer");
            return std::nullopt;
        }
    }
    // An object carrying both method and code is taken as a request, because this test comes
    // first.
    if (const auto method = json.find("method"); method != json.end()) {
        if (id == json.end() || !method->is_string()) {
            wireFail(error, "a request needs an integer id and a method name");
            return std::nullopt;
        }
        frame.kind = WireFrame::Kind::Request;
        frame.name = QString::fromStdString(method->get<std::string>());
        const auto params = json.find("params");
        // Absent and null params both become an empty object, so a request's body is an object
        // either way; an array or a number fails the check below.
        frame.body = params == json.end() || params->is_null() ? Json::object() : std::move(*params);
        if (!frame.body.is_object()) {
            wireFail(error, "params is not an object");
            return std::nullopt;
        }
        return frame;
    }
    if (const auto event = json.find("event"); event != json.end()) {
        if (!event->is_string()) {
            wireFail(error, "event is not a name");
            return std::nullopt;
        }
        frame.kind = WireFrame::Kind::Push;
        frame.name = QString::fromStdString(event->get<std::string>());
        const auto data = json.find("data");
        // The shape of push data is not checked here; readWirePush does that once the event is
        // known.
        frame.body = data == json.end() ? Json() : std::move(*data);
        return frame;
    }
    // What is left must be an answer, which needs both id and code. As an example of a code past
    // int, 4294967496 cut to 32 bits would read as 200.
    const auto code = json.find("code");
    // A code past int must not truncate onto success.
    if (id == json.end() || code == json.end() || !fromWire(*code, frame.answer.code)) {
        wireFail(error, "neither a request, an answer nor a push");
        return std::nullopt;
    }
    frame.kind = WireFrame::Kind::Answer;
    // A desc of another type is ignored instead of failing the frame, unlike a bad method or
    // event.
    if (const auto desc = json.find("desc"); desc != json.end() && desc->is_string())
        frame.answer.desc = QString::fromStdString(desc->get<std::string>());
    const auto data = json.find("data");
    frame.answer.data = data == json.end() ? Json() : std::move(*data);
    return frame;
}

} // namespace orvane
