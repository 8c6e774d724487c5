/*
 * Turns successive conversation lists into message sounds and desktop notifications. noteRows
 * keeps the latest list, compares it with the one before through dskIncomingRows and starts an
 * alert for each unmuted row with news. alert then reads the stored choices and switches step by
 * step, and may end at several of them. It works on its own copy of the row, so a later refresh
 * does not change what it reports.
 */
#include "desktop/live/dsk_message_alerts.h"

#include "chat/chat_clear_store.h"
#include "desktop/host/dsk_pref_store.h"
#include "desktop/live/dsk_list_entry.h"
#include "desktop/live/dsk_peer_key.h"
#include "desktop/panes/me/dsk_settings_state.h"
#include "notices/message_alert_rows.h"
#include "notices/message_notify.h"

#include <utility>

namespace orvane {

QList<ConversationSummary> dskIncomingRows(const QList<ConversationSummary> &previous,
                                           const QList<ConversationSummary> &rows)
{
    QList<ConversationSummary> incoming;
    for (const ConversationSummary &row : rows) {
        // A row without an earlier state is passed on as a null pointer, which marks it as new to
        // the list.
        const std::optional<ConversationSummary> before = previousConversation(previous, row);
        if (bringsNewMessage(before ? &*before : nullptr, row))
            incoming.append(row);
    }
    return incoming;
}

DskMessageAlerts::DskMessageAlerts(DskMessageAlertDeps deps, QObject *parent)
    : QObject(parent), deps_(std::move(deps))
{
    if (!deps_.alerts)
        deps_.alerts = &ChatAlertStore::instance();
}

void DskMessageAlerts::noteRows(const QList<ConversationSummary> &rows)
{
    // Swapped before the early return below, so the first list still becomes the base for the
    // second.
    const QList<ConversationSummary> previous = std::exchange(previous_, rows);
    // The first list is what was there before this session looked: nothing in it is news.
    if (!primed_) {
        primed_ = true;
        return;
    }
    // Asked once per refresh, so all its alerts share one answer; the foreground is asked later,
    // inside each alert.
    const std::optional<QString> openKey = deps_.onScreen ? deps_.onScreen() : std::nullopt;
    for (const ConversationSummary &row : dskIncomingRows(previous, rows)) {
        if (row.muted)
            continue;
        // Not awaited: alerts for several rows can overlap while they wait for stored values.
        alert(row, openKey && *openKey == winPeerKey(row));
    }
}

QCoro::Task<void> DskMessageAlerts::alert(ConversationSummary row, bool onScreen)
{
    // The object can be destroyed during any co_await, so self is tested after each one before a
    // member is used.
    QPointer<DskMessageAlerts> self(this);
    const ChatAlertPrefs prefs = co_await deps_.alerts->load(deps_.account, chatClearKeyOf(row));
    if (!self)
        co_return;
    const NotifyAllowance allowed = co_await deps_.switches.allowance();
    if (!self)
        co_return;
    const bool foreground = deps_.foreground && deps_.foreground();
    // The chat the user is reading in front of them needs no cue.
    if (!(foreground && onScreen) && allowed.sound && deps_.playMessage)
        deps_.playMessage(row.muted, prefs);
    // Stricter than the sound: with the window in front and another chat open, the sound may play
    // but no notification is raised.
    if (foreground || !allowed.notification || !prefs.banner || !deps_.notify)
        co_return;
    bool desktopNotify = true;
    if (const std::shared_ptr<DskPrefStore> store = deps_.prefs) {
        const std::optional<QString> stored = co_await store->read(kDskNotifyDesktopKey);
        if (!self)
            co_return;
        // Only a stored "0" switches notifications off; a missing value leaves them on.
        desktopNotify = stored.value_or(QString()) != QStringLiteral("0");
    }
    const std::optional<MessageNotifyTarget> target = messageNotifyTargetOf(row);
    if (!desktopNotify || !target)
        co_return;
    DskNotice notice;
    notice.title = deps_.titleOf ? deps_.titleOf(row) : row.peer.title();
    // Without details the notification names the conversation only.
    notice.body = allowed.details ? dskConversationPreview(row) : QString();
    notice.tap = messageNotifyTap(*target);
    deps_.notify(std::move(notice));
}

} // namespace orvane

#include "moc_dsk_message_alerts.cpp"
