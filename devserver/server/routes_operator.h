#pragma once

#include <QString>

namespace orvane {

struct DevContext;

// The administrator's side of operator notices and feedback: the console and the admin socket
// call these, no route does. Each answers one line for the administrator.

// Publishes a notice from a JSON object: "title" (1 to 100 characters), and optionally
// "summary", "body_text", "body_html" and "images" (at most 9 http or https addresses).
QString devPublishNotice(DevContext &context, const QString &json);
// Sets a feedback's status ("pending", "accepted", "fixed" or "rejected") and the operators'
// note (empty: none).
QString devSetFeedbackStatus(DevContext &context, qint64 id, const QString &status, const QString &note);

} // namespace orvane
