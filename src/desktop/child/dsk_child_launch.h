#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

// What a child chat window is started with: the multi-window host passes it as the third
// command-line argument of the child engine ("multi_window", the host's window id, this JSON).
struct DskChildLaunch
{
    QString kind = QStringLiteral("chat");
    QString windowId;
    QString title;

    // Compact JSON, keys in the order kind, windowId, title: the main side finds a child by
    // searching its launch text for "windowId":"<id>", so the form must not vary.
    QString encode() const;

    static bool isChildArgs(const QStringList &arguments);
    // The launch of the third argument; without a valid one, a chat launch whose window id is
    // the second argument (or empty) and whose title is empty.
    static DskChildLaunch fromArgs(const QStringList &arguments);
    static std::optional<DskChildLaunch> parse(const QString &text);

    bool operator==(const DskChildLaunch &) const = default;
};

} // namespace orvane
