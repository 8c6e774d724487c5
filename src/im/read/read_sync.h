#pragma once

#include "im/send/message_merge.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
struct ConversationSummary;

// Message ids of the IM service and of the product server are compared and reported as
// decimal texts, never as numbers: the service's ids exceed what a double holds exactly.

// The trimmed text when it is a positive decimal integer without leading zeros.
std::optional<QString> digitIdText(const std::optional<QString> &text);
// A product-server id that lost precision on its way: as long as the server id, at least
// 16 digits, and yet different.
bool precisionDamagedId(const QString &decimalId, const QString &serverIdText);
// The larger of two digit id texts; none when neither is one.
std::optional<QString> preferReadServerId(const std::optional<QString> &a, const std::optional<QString> &b);

inline constexpr int kMaxReadCandidates = 8;

// The ids worth reporting as the read cursor, most preferred first, at most 8 and distinct.
QStringList readReportCandidates(const ChatHistory &messages, const std::optional<QString> &lastServerMsgId);
// The first candidate.
std::optional<QString> chatReadCursor(const ChatHistory &messages, const std::optional<QString> &lastServerMsgId);
// Whether a new read report is due on a page.
bool chatReadNeedsMark(bool markedBefore, const std::optional<QString> &lastCursor,
                       const std::optional<QString> &cursor);

using ReadMarkOperation = std::function<QCoro::Task<void>(QString candidate)>;
using ReadRetryTest = std::function<bool(const std::exception_ptr &error)>;

// Tries the candidates in order (at most 8 attempts) until one is taken; a failure moves on
// only when the retry test says so. Never fails.
QCoro::Task<void> markReadFallingBack(QStringList candidates, ReadMarkOperation mark, ReadRetryTest retry);

// A product-server failure with status 400: the server did not know that message id.
bool isCoreBadRequest(const std::exception_ptr &error);
// The read cursor reported to the product server's read mark, moving to the next candidate
// on a 400 answer only. Never fails.
QCoro::Task<void> markCoreReadFallingBack(std::shared_ptr<CoreClient> client, QString token, qint64 conversationId,
                                          QStringList candidates);

// The steps of marking an opened conversation read, handed in by the chat screen.
struct OpenedReadSteps
{
    std::function<QCoro::Task<void>()> reportCore;              // read cursor to the product server
    std::function<QCoro::Task<void>()> markIm;                  // the IM service: cloud, then local
    std::function<void()> reportList;                           // the host conversation list
    std::function<QCoro::Task<void>(bool force)> refreshReceipts; // own messages' receipts
};

// Runs the steps in that fixed order, each waited for; a failed report or IM mark is only
// logged, so the list report and the receipt refresh always run.
QCoro::Task<void> settleOpenedRead(OpenedReadSteps steps);

// What the IM conversation id utility answers for a target and a type (1 one to one,
// 2 team); none when it knows no id.
using NimConversationIdLookup = std::function<QCoro::Task<std::optional<QString>>(QString target, int type)>;

// The IM conversation id under which a row is marked read: its own when that parses, else
// the id of its peer account or team; none when the row has neither.
QCoro::Task<std::optional<QString>> nimConversationIdForMark(ConversationSummary row, NimConversationIdLookup lookup);

} // namespace orvane
