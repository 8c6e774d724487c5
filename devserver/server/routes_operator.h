#pragma once

#include "core/base/json.h"

#include <QString>
#include <QStringList>

namespace orvane {

struct DevContext;

// The administrator's side of operator notices, feedback and team upgrade requests: the console
// and the admin socket call these, no route does. Each answers one line for the administrator.

// Publishes a notice from a JSON object: "title" (1 to 100 characters), and optionally
// "summary", "body_text", "body_html" and "images" (at most 9 http or https addresses). Every
// signed-in account is sent the notice from the official account at once.
QString devPublishNotice(DevContext &context, const QString &json);
// Sends a broadcast {"text": ...} from the official account to every signed-in client.
QString devBroadcastText(DevContext &context, const QString &text);
// Replaces the sensitive-word list the server serves (words as the admin command checked
// them) and tells every signed-in account its new version from the official account.
QString devReplaceSensitiveWords(DevContext &context, const QStringList &words);
// Sets a feedback's status ("pending", "accepted", "fixed" or "rejected") and the operators'
// note (empty: none).
QString devSetFeedbackStatus(DevContext &context, qint64 id, const QString &status, const QString &note);
// Decides a pending team upgrade request with the administrator's note (empty: none). Approval
// moves the team to the requested level and raises its member limit to that level's; neither is
// ever lowered.
QString devDecideTeamUpgrade(DevContext &context, qint64 id, bool approve, const QString &note);
// Keeps a copy of the local file at `path` as the update package `name` (served at
// "/updates/<name>"), answering its size and SHA-256.
QString devStoreUpdatePackage(DevContext &context, const QString &name, const QString &path);
// Builds a small Debian package for `version` (empty: the running client's next patch
// version), keeps it and announces it as the release of platform "windows", channel "beta",
// with its size, SHA-256 and address on this server.
QString devPublishTestRelease(DevContext &context, const QString &version);
// Announces `manifest` as the release of a platform and channel, replacing the one before. Any
// JSON object with members is kept as it is, broken or not, so that a session can also try
// how the clients take a manifest they cannot use.
QString devSetUpdateRelease(DevContext &context, const QString &platform, const QString &channel, const Json &manifest);
// Takes the release of a platform and channel back: the service answers it has none.
QString devWithdrawUpdateRelease(DevContext &context, const QString &platform, const QString &channel);

} // namespace orvane
