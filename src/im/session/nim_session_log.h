#pragma once

#include <QString>
#include <exception>
#include <optional>

namespace orvane {

// The two log-line forms of IM SDK calls. Both lines go through debugLog, which masks
// secrets before anything is written.

// White space runs become one blank, the ends are trimmed, and a text longer than 180
// characters keeps its first 180 followed by "…".
QString nimOneLine(const QString &text);

// The code of a failure: a product-server failure's code text (or its status), an SDK
// failure's code, else the digits after the first "code=" in the failure's text; "unknown"
// when there are none.
QString failureCodeOf(const std::exception_ptr &error);
// The description of a failure: a product-server failure's message, else what follows
// "code=<digits>" in its text, else its whole text; "unknown" when empty.
QString failureDescOf(const std::exception_ptr &error);

// "<operation> code=<code> desc=<description>".
QString nimFailureLine(const QString &operation, std::optional<int> code = std::nullopt,
                       const std::optional<QString> &desc = std::nullopt, const std::exception_ptr &error = {});
void logNimFailure(const QString &operation, std::optional<int> code = std::nullopt,
                   const std::optional<QString> &desc = std::nullopt, const std::exception_ptr &error = {});

// The operations and phases of the call line.
inline const QString kNimCallSend = QStringLiteral("发送");
inline const QString kNimCallRecall = QStringLiteral("撤回");
inline const QString kNimCallEdit = QStringLiteral("改消息");
inline const QString kNimPhaseEnter = QStringLiteral("进入");
inline const QString kNimPhaseSuccess = QStringLiteral("成功");
inline const QString kNimPhaseFailure = QStringLiteral("失败");

// "nim <operation> <phase> conv=<id> client=<id> server=<id> code=<code> desc=<text>".
QString nimCallLine(const std::optional<QString> &clientId, std::optional<int> code,
                    const std::optional<QString> &conversationId, const std::optional<QString> &desc,
                    const QString &operation, const QString &phase, const std::optional<QString> &serverId);
void logNimCall(const std::optional<QString> &clientId, const std::optional<QString> &conversationId,
                const QString &operation, const QString &phase, std::optional<int> code = std::nullopt,
                const std::optional<QString> &desc = std::nullopt,
                const std::optional<QString> &serverId = std::nullopt);

} // namespace orvane
