#pragma once

#include "chat/chat_alert_store.h"
#include "core/records/conversation_summary.h"
#include "desktop/ports/dsk_port_records.h"
#include "notices/notify_switches.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class DskPrefStore;

// The rows of a refreshed list that bring a new incoming message, compared with the list
// before: a row seen for the first time with unread messages; a row whose unread grew; a row
// still unread (not less than before) whose last message advanced and was not sent by the user.
QList<ConversationSummary> dskIncomingRows(const QList<ConversationSummary> &previous,
                                           const QList<ConversationSummary> &rows);

struct DskMessageAlertDeps
{
    // The signed-in account, whose stored alert choices apply.
    QString account;
    // The title a notification names a conversation by; the peer's own title when none.
    std::function<QString(const ConversationSummary &row)> titleOf;
    // The message sound for one conversation (the sound service decides by the muted flag,
    // the conversation's switches and the foreground).
    std::function<void(bool muted, ChatAlertPrefs prefs)> playMessage;
    // Raises one desktop notification.
    std::function<void(DskNotice notice)> notify;
    std::function<bool()> foreground;
    // The key of the conversation open on screen; none when nothing is.
    std::function<std::optional<QString>()> onScreen;
    ChatAlertStore *alerts = nullptr;            // the process-wide store when none
    NotifySwitches switches;                     // "通知响铃", "通知显示消息详情", "免打扰"
    std::shared_ptr<DskPrefStore> prefs;         // the "桌面通知" switch; on when none
};

// After each refresh of a face's conversation list: the message sound for a conversation that brought
// a new message (unless it is the chat on screen in the foreground, or the switches hold it
// back), and, while the window is in the background with "桌面通知" on and outside a
// do-not-disturb period, one desktop notification per such conversation whose banner switch is
// on. The first list after sign-in alerts nothing.
class DskMessageAlerts final : public QObject
{
    Q_OBJECT
public:
    explicit DskMessageAlerts(DskMessageAlertDeps deps, QObject *parent = nullptr);

    // The list as it is now; the face calls it after each refresh.
    void noteRows(const QList<ConversationSummary> &rows);

private:
    QCoro::Task<void> alert(ConversationSummary row, bool onScreen);

    DskMessageAlertDeps deps_;
    QList<ConversationSummary> previous_;
    bool primed_ = false;
};

} // namespace orvane
