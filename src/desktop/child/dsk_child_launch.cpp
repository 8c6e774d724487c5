/*
 * Turns a child window's launch into JSON text and back, and picks the launch out of a command
 * line. parse() is strict about the kind and lenient about the other two keys; fromArgs() falls
 * back to the bare second argument when parse() gives nothing.
 */
#include "desktop/child/dsk_child_launch.h"

#include "core/base/json.h"
#include "core/base/json_in.h"

namespace orvane {

namespace {
const QString kDskChildArgsMarker = QStringLiteral("multi_window");
}

QString DskChildLaunch::encode() const
{
    Json out = Json::object();
    out["kind"] = utf8(kind);
    out["windowId"] = utf8(windowId);
    out["title"] = utf8(title);
    return qs(out.dump());
}

bool DskChildLaunch::isChildArgs(const QStringList &arguments)
{
    return !arguments.isEmpty() && arguments.first() == kDskChildArgsMarker;
}

DskChildLaunch DskChildLaunch::fromArgs(const QStringList &arguments)
{
    // Only a rejected text leads to the fallback: with "multi_window", "3" and {"kind":"chat"} the
    // window id is empty, not "3".
    if (arguments.size() > 2) {
        if (auto launch = parse(arguments.at(2)))
            return *launch;
    }
    DskChildLaunch fallback;
    // value() yields an empty string when there is no second argument.
    fallback.windowId = arguments.value(1);
    return fallback;
}

std::optional<DskChildLaunch> DskChildLaunch::parse(const QString &text)
{
    const std::optional<Json> value = parseJsonIn(text.trimmed());
    if (!value || !value->is_object())
        return std::nullopt;
    const auto kind = value->find("kind");
    if (kind == value->end() || !kind->is_string() || kind->get<std::string>() != "chat")
        return std::nullopt;
    const auto textOf = [&value](const char *key) {
        const auto found = value->find(key);
        return found != value->end() && found->is_string() ? qs(found->get<std::string>()) : QString();
    };
    // kind keeps its default, "chat", the one value that gets this far.
    DskChildLaunch launch;
    launch.windowId = textOf("windowId");
    launch.title = textOf("title");
    return launch;
}

} // namespace orvane
