#pragma once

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

} // namespace orvane
