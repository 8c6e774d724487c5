#pragma once

#include "core/async/deadline.h"
#include "core/transport/errors.h"
#include "core/base/time_source.h"
#include "im/session/nim_session_support.h"
#include "im/read/nim_conversation_mapping.h"
#include "imsdk/nim_conversation.h"
#include "imsdk/nim_message.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <optional>
#include <type_traits>

namespace orvane {

// The step names that the read port's failure texts carry.
namespace nim_step {
inline const QString kConversationList = QStringLiteral("会话列表");
inline const QString kLookup = QStringLiteral("查询会话");
inline const QString kHistory = QStringLiteral("历史");
inline const QString kUnread = QStringLiteral("未读");
inline const QString kMarkRead = QStringLiteral("已读");
inline const QString kClearUnread = QStringLiteral("清空未读");
inline const QString kStickTop = QStringLiteral("置顶");
inline const QString kDelete = QStringLiteral("删除会话");
inline const QString kMute = QStringLiteral("免打扰");
} // namespace nim_step

namespace nim_read {

// Fails with "NIM <step> 失败 code=<code> <details>" unless `ok`; a 403 also makes the
// process-wide IM-sync 403 note.
void ensure(bool ok, const QString &step, int code, const std::optional<QString> &details);

// The texts of a read or cloud step that did not answer in time.
QString cloudTimeoutText();
QString localTimeoutText();

// Whether the failure is a read or cloud step that did not answer in time.
bool isReadTimeout(const std::exception_ptr &failure);

// Awaits the operation for at most 3 s; on expiry fails with a state error of `text`.
template<typename T>
QCoro::Task<T> capWith(QCoro::Task<T> operation, QString text, TimerSource *timers)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await withTimeout(std::move(operation), kNimBoundedWait, text, *timers);
            co_return;
        } else {
            co_return co_await withTimeout(std::move(operation), kNimBoundedWait, text, *timers);
        }
    } catch (const TimeoutException &) {
    }
    throw StateError(text);
}

} // namespace nim_read

// Waits at most 3 s for a call of the cloud conversation service; on expiry it fails with
// "NIM 云端超时 code=0 超过3s" while the call goes on by itself.
template<typename T>
QCoro::Task<T> capNimCloud(QCoro::Task<T> operation, TimerSource &timers = systemTimers())
{
    return nim_read::capWith<T>(std::move(operation), nim_read::cloudTimeoutText(), &timers);
}

// The same bound for a read of the SDK's local database ("NIM 本地超时 code=0 超过3s").
template<typename T>
QCoro::Task<T> capNimLocal(QCoro::Task<T> operation, TimerSource &timers = systemTimers())
{
    return nim_read::capWith<T>(std::move(operation), nim_read::localTimeoutText(), &timers);
}

// What follows the first "code=<digits>" of the failure's text, trimmed; "unknown" without
// such a code or with nothing after it.
QString nimFailureDesc(const std::exception_ptr &failure);
// The failure's code is 191006: the conversation does not exist.
bool nimConversationAlreadyGone(const std::exception_ptr &failure);

// The kind name of an SDK message type: "image", "audio", "video", "location", "file",
// "notice", "tip", or "text" for text and the kinds shown as text; none for an unknown value.
std::optional<QString> nimMessageKindName(std::optional<NimMessageType> type);

// What the conversation mapping reads of one SDK conversation, seen by this account; the
// conversation's own creation time stands in for the time of a last message it lacks.
NimConversationFields nimConversationFieldsOf(const NimConversation &conversation, const QString &selfAccid);

// Process-wide record of the read port's conversation listings: how many finished, and
// whether the last one had a confirmed list of joined teams. A reader compares the count
// before and after its own listing to learn that listing's basis.
class NimListReconcileMark
{
public:
    static NimListReconcileMark &instance();

    quint64 count() const { return count_; }
    bool basis() const { return basis_; }
    void note(bool basis);

private:
    quint64 count_ = 0;
    bool basis_ = false;
};

} // namespace orvane
