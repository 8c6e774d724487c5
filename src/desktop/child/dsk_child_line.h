#pragma once

#include "core/transport/errors.h"
#include "core/base/json.h"

#include <QString>
#include <optional>

namespace orvane {

struct ChatMessage;

// One message as a child chat window shows it.
struct DskChildLine
{
    QString id; // never empty
    QString text;
    bool mine = false; // sent by the signed-in account

    // {"id", "text", "mine"}
    Json toJson() const;
    // A map whose "id" is a non-empty text, "text" a text and "mine" a boolean; else none.
    static std::optional<DskChildLine> parse(const Json &value);

    bool operator==(const DskChildLine &) const = default;
};

// A failure whose message is the text the child window shows.
class DskChildFailure : public Failure
{
public:
    using Failure::Failure;
};

// What a child window shows for a message; empty for one it leaves out (notices and the like).
QString dskChildLineText(const ChatMessage &message);

} // namespace orvane
