/*
 * Reports a conversation as read: loaded messages become an ordered list of candidate ids, which
 * are tried one after another, and the follow-up steps of an opened chat are then run in a fixed
 * order. chatReadCursor takes the first of the same candidates, and chatReadNeedsMark compares it
 * with the last cursor to decide whether a new mark is due. Server ids are checked and compared as
 * decimal text, so no integer type limits their size. Marking failures are swallowed or logged,
 * not passed on.
 */
#include "im/read/read_sync.h"

#include "core/api/core_client.h"
#include "core/transport/core_exception.h"
#include "core/base/debug_log.h"
#include "core/transport/errors.h"

#include <QRegularExpression>
#include <algorithm>

namespace orvane {

namespace {

class ReadCandidateList
{
public:
    // Keeps insertion order, which is the order of attempts; absent ids, repeats and ids past the
    // limit are dropped silently.
    void add(const std::optional<QString> &id)
    {
        if (id && ids_.size() < kMaxReadCandidates && !ids_.contains(*id))
            ids_.append(*id);
    }
    bool full() const { return ids_.size() >= kMaxReadCandidates; }
    const QStringList &ids() const { return ids_; }

private:
    QStringList ids_;
};

QCoro::Task<void> readCoreMarkOnce(std::shared_ptr<CoreClient> client, QString token, qint64 conversationId,
                                   QString candidate)
{
    co_await client->markRead(token, conversationId, candidate);
}

} // namespace

std::optional<QString> digitIdText(const std::optional<QString> &text)
{
    // No leading zero is let through, which preferReadServerId relies on to compare by length: "
    // 42 " gives "42", while "0" and "007" give none.
    static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]*$"));
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (!digits.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed;
}

bool precisionDamagedId(const QString &decimalId, const QString &serverIdText)
{
    // Example: 9007199254740992 against 9007199254740993 counts as damaged, both having 16 digits.
    // Shorter ids or ids of unequal length do not, and how close the values are is not tested.
    return decimalId.size() == serverIdText.size() && decimalId.size() >= 16 && decimalId != serverIdText;
}

std::optional<QString> preferReadServerId(const std::optional<QString> &a, const std::optional<QString> &b)
{
    const std::optional<QString> x = digitIdText(a);
    const std::optional<QString> y = digitIdText(b);
    if (!x)
        return y;
    if (!y)
        return x;
    // Without leading zeros, the longer text is the larger number; at equal length the
    // text order is the numeric order.
    if (x->size() != y->size())
        return x->size() > y->size() ? x : y;
    return QString::compare(*x, *y, Qt::CaseSensitive) < 0 ? y : x;
}

QStringList readReportCandidates(const ChatHistory &messages, const std::optional<QString> &lastServerMsgId)
{
    std::optional<QString> newestServerId;
    for (auto it = messages.crbegin(); it != messages.crend() && !newestServerId; ++it)
        newestServerId = digitIdText((*it)->serverMsgId);

    ReadCandidateList candidates;
    // The larger server id leads. With last id 900 and a newest core-backed message of id 7 and
    // server id 900, the list starts 900, 7; the second 900 is a duplicate.
    candidates.add(preferReadServerId(lastServerMsgId, newestServerId));
    for (auto it = messages.crbegin(); it != messages.crend() && !candidates.full(); ++it) {
        const ChatMessage &message = **it;
        const std::optional<QString> serverId = digitIdText(message.serverMsgId);
        if (message.coreBacked && message.id > 0) {
            const QString decimal = QString::number(message.id);
            if (!(serverId && precisionDamagedId(decimal, *serverId)))
                candidates.add(digitIdText(decimal));
        }
        candidates.add(serverId);
    }
    return candidates.ids();
}

std::optional<QString> chatReadCursor(const ChatHistory &messages, const std::optional<QString> &lastServerMsgId)
{
    const QStringList candidates = readReportCandidates(messages, lastServerMsgId);
    if (candidates.isEmpty())
        return std::nullopt;
    return candidates.first();
}

bool chatReadNeedsMark(bool markedBefore, const std::optional<QString> &lastCursor,
                       const std::optional<QString> &cursor)
{
    if (!markedBefore)
        return true;
    // After the first mark, a blank cursor asks for nothing, while a different one asks again,
    // even if it is smaller.
    const QString next = cursor.value_or(QString()).trimmed();
    return !next.isEmpty() && next != lastCursor.value_or(QString()).trimmed();
}

QCoro::Task<void> markReadFallingBack(QStringList candidates, ReadMarkOperation mark, ReadRetryTest retry)
{
    const qsizetype attempts = std::min<qsizetype>(candidates.size(), kMaxReadCandidates);
    for (qsizetype i = 0; i < attempts; ++i) {
        std::exception_ptr error;
        try {
            co_await mark(candidates.at(i));
            co_return;
        } catch (...) {
            error = std::current_exception();
        }
        bool tryNext = false;
        try {
            tryNext = retry && retry(error);
        } catch (...) {
            tryNext = false;
        }
        // Ends quietly: without a retry test the first failure is the last attempt, and the
        // awaiter is not told that nothing was marked.
        if (!tryNext)
            co_return;
    }
}

bool isCoreBadRequest(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const CoreException &core) {
        // Only a 400 leads to the next candidate; other statuses and exception types stop the run.
        return core.status() == 400;
    } catch (...) {
        return false;
    }
}

QCoro::Task<void> markCoreReadFallingBack(std::shared_ptr<CoreClient> client, QString token, qint64 conversationId,
                                          QStringList candidates)
{
    if (!client || conversationId <= 0)
        co_return;
    // The lambda is no coroutine itself: it passes copies into readCoreMarkOnce, whose frame keeps
    // client and token alive while the request is suspended.
    ReadMarkOperation mark = [client, token, conversationId](QString candidate) {
        return readCoreMarkOnce(client, token, conversationId, std::move(candidate));
    };
    co_await markReadFallingBack(candidates, std::move(mark), &isCoreBadRequest);
}

QCoro::Task<void> settleOpenedRead(OpenedReadSteps steps)
{
    // The product server always hears first, then the IM service; neither may hold up the
    // list report and the receipt refresh.
    if (steps.reportCore) {
        try {
            co_await steps.reportCore();
        } catch (const std::exception &e) {
            debugLog(QStringLiteral("read report skipped: ") + failureText(e));
        } catch (...) {
        }
    }
    if (steps.markIm) {
        try {
            co_await steps.markIm();
        } catch (const std::exception &e) {
            debugLog(QStringLiteral("IM read mark skipped: ") + failureText(e));
        } catch (...) {
        }
    }
    // Errors from here on are not caught and reach the awaiter; a throw from reportList also keeps
    // the receipt refresh from running.
    if (steps.reportList)
        steps.reportList();
    if (steps.refreshReceipts)
        co_await steps.refreshReceipts(false);
}

} // namespace orvane
