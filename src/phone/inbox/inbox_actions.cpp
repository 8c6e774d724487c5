// The row actions of the conversation list: stick to top, mute, hide and delete. Each changes
// the page's own state at once, then tells the IM service and the product server.
#include "phone/inbox/inbox_state.h"

#include "core/api/core_client.h"
#include "core/base/redact.h"
#include "core/transport/errors.h"
#include "core/transport/network_link.h"
#include "im/hidden/hidden_controller.h"
#include "im/hidden/hidden_keys.h"
#include "im/housekeeping/conv_cloud_delete_commit.h"
#include "im/housekeeping/conv_cloud_delete_queue.h"
#include "im/read/chat_read_provider.h"
#include "im/read/data_source.h"
#include "im/read/nim_read_port.h"
#include "im/read/read_sync.h"
#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_session.h"
#include "im/session/nim_session_support.h"

#include <QDebug>
#include <QPointer>

namespace orvane {

namespace {

// Empty for a team row without a team id; toggleMute and setMuted both test for that before asking
// the IM service.
QString peerIdOf(const ConversationSummary &row)
{
    return row.peer.isTeam() ? row.peer.teamId.value_or(QString()) : row.peer.accid;
}

// The type written inside the row's IM conversation id wins over the kind of peer. Only when that
// id is absent, empty or does not parse does the kind decide: 2 for a team, 1 otherwise.
int nimTypeCodeOf(const ConversationSummary &row)
{
    if (row.nimConversationId && !row.nimConversationId->isEmpty()) {
        if (const std::optional<ParsedNimConversationId> parsed = parseNimConversationId(*row.nimConversationId))
            return parsed->type;
    }
    return row.peer.isTeam() ? 2 : 1;
}

std::optional<QString> hiddenKeyOfRow(const ConversationSummary &row) { return hiddenConversationKeyOf(row); }

} // namespace

// Promises removal on other devices only when requests can go out now: with offline false but
// sendHeld true, the text still says that the cloud part follows later.
QString deleteChatConfirmNotice(bool offline, bool sendHeld)
{
    if (!offline && !sendHeld)
        return QStringLiteral("将同时从云端移除，其他设备也会消失");
    return QStringLiteral("将先从本机移除，联网后同步从云端删除");
}

// The sheet gets the row with the page's overrides laid over it, while the actions get the plain
// row and apply the overrides afresh, so a state changed while the sheet was open still counts.
// Dismissal, "cancel" and an unknown choice do nothing.
QCoro::Task<void> InboxPageState::showActions(ConversationSummary row)
{
    if (!screen_.showActions)
        co_return;
    QPointer<InboxPageState> self(this);
    const std::optional<QString> choice = co_await screen_.showActions(applyLocal(row));
    if (!self || !attached() || !choice)
        co_return;
    if (*choice == QLatin1String("delete")) {
        const bool confirmed = co_await confirmDeleteChat();
        if (self && attached() && confirmed)
            co_await deleteConversation(row);
    } else if (*choice == QLatin1String("stick")) {
        co_await toggleStick(row);
    } else if (*choice == QLatin1String("mute")) {
        co_await toggleMute(row);
    } else if (*choice == QLatin1String("hide")) {
        co_await hideConversation(row);
    }
}

// Flips the pin as shown now, overrides included, and saves it locally before looking for the IM
// side. A row with no IM id, or a missing read port, keeps the local pin and ends there.
QCoro::Task<void> InboxPageState::toggleStick(ConversationSummary row)
{
    QPointer<InboxPageState> self(this);
    const bool next = !applyLocal(row).stickTop;
    stickOverrides_.insert(row.id, next);
    rebuild();
    persistStickTops();
    const std::shared_ptr<NimSession> nim = args_.nim;
    NimConversationIdLookup lookup;
    if (nim) {
        lookup = [nim](QString target, int type) {
            return nim->conversationIds().officialNimConversationId(std::move(target), type);
        };
    }
    const std::optional<QString> nimId = co_await nimConversationIdForMark(row, lookup);
    if (!self || !nimId || nimId->isEmpty())
        co_return;
    const std::shared_ptr<NimReadPort> port = args_.reads->readPort();
    if (!port)
        co_return;
    // Held by shared pointer so the inner coroutine can still write to it if it outlives this
    // frame. That coroutine takes its values as parameters, which are copied into its own frame;
    // lambda captures would vanish with the closure.
    auto done = std::make_shared<bool>(false);
    const bool localOnly = args_.reads->mode() == OvixDataSource::Local;
    co_await awaitAtMost(
        [](std::shared_ptr<NimReadPort> port, QString id, bool localOnly, bool next,
           std::shared_ptr<bool> done) -> QCoro::Task<void> {
            co_await port->stickTopConversation(id, localOnly, next);
            *done = true;
        }(port, *nimId, localOnly, next, done),
        {}, services_.timers);
    // The local pin stays either way; the IM side catches up on a later change.
    if (!*done)
        qDebug().noquote() << QStringLiteral("云信置顶失败，已保留本地置顶");
}

// Unmuting a hidden conversation also unhides it, because hiding muted it: both go through
// commitHiddenLink with setMuted as the mute step. Other changes call setMuted alone, which
// withdraws its override on an attached page before it throws, so only the note is left to show
// here.
QCoro::Task<void> InboxPageState::toggleMute(ConversationSummary row)
{
    QPointer<InboxPageState> self(this);
    const bool next = !applyLocal(row).muted;
    if (peerIdOf(row).isEmpty()) {
        snack(QStringLiteral("缺少对端账号，无法设置免打扰"));
        co_return;
    }
    const std::optional<QString> key = hiddenKeyOfRow(row);
    if (!next && key && args_.hidden && args_.hidden->contains(*key)) {
        // The stamp goes first, so that syncHiddenMute does not take an unmuted reading for an
        // echo of the page's own hide.
        hiddenMuteStamps_.remove(*key);
        const bool ok = co_await commitHiddenLink(args_.hidden, false, *key, [self, row](bool) -> QCoro::Task<void> {
            if (!self)
                throw StateError(kHiddenMuteUnboundText);
            co_await self->setMuted(row, false);
        });
        if (!ok && self && attached())
            snack(QStringLiteral("没有取消隐藏"));
        co_return;
    }
    bool failed = false;
    try {
        co_await setMuted(row, next);
    } catch (const std::exception &) {
        failed = true;
    }
    if (failed && self && attached())
        snack(QStringLiteral("免打扰没有改成"));
}

// Shows the new state through an override before asking the IM service. On failure the original
// exception reaches the caller, who decides what to tell the user. An empty peer throws before
// anything has changed.
QCoro::Task<void> InboxPageState::setMuted(ConversationSummary row, bool muted)
{
    const QString peer = peerIdOf(row);
    if (peer.isEmpty())
        throw StateError(QStringLiteral("peer"));
    QPointer<InboxPageState> self(this);
    muteOverrides_.insert(row.id, muted);
    rebuild();
    emitUnreadSplit();
    std::exception_ptr failure;
    try {
        const std::shared_ptr<NimReadPort> port = args_.reads->readPort();
        if (!port)
            throw StateError(QStringLiteral("免打扰没有改成"));
        co_await port->setConversationMuted(muted, nimTypeCodeOf(row), peer, row.peer.isTeam());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    if (self && attached()) {
        // Without the override the row shows its own mute value again, and the chat's unread count
        // moves back between the unmuted and muted totals.
        muteOverrides_.remove(row.id);
        rebuild();
        emitUnreadSplit();
    }
    std::rethrow_exception(failure);
}

// Looks for a listed row first, because going through setMuted also updates the override and the
// unread split. A key without a row goes straight to the port.
QCoro::Task<void> InboxPageState::setMutedByKey(QString key, bool muted)
{
    for (const ConversationRow &row : rows()) {
        const std::optional<QString> own = hiddenConversationKeyForPeer(
            row->peer.isTeam() ? row->peer.teamId.value_or(QString()) : row->peer.accid, row->peer.isTeam());
        if (own == key) {
            co_await setMuted(*row, muted);
            co_return;
        }
    }
    // The key is taken apart here: "team:123" gives type 2 and target "123". section() from field
    // 1 keeps later colons, so "team:a:b" gives "a:b". Without the "team:" prefix the type is 1.
    const bool isTeam = key.startsWith(QLatin1String("team:"));
    const QString target = key.section(QLatin1Char(':'), 1);
    const std::shared_ptr<NimReadPort> port = args_.reads->readPort();
    if (!port)
        throw StateError(kHiddenMuteUnboundText);
    co_await port->setConversationMuted(muted, isTeam ? 2 : 1, target, isTeam);
}

// Needs both a hidden key and a controller. The stamp is set before the commit, whose mute step
// already changes the row, and is withdrawn when the commit fails. On success it stays, and
// syncHiddenMute lets it age out.
QCoro::Task<void> InboxPageState::hideConversation(ConversationSummary row)
{
    QPointer<InboxPageState> self(this);
    const std::optional<QString> key = hiddenKeyOfRow(row);
    if (!key || !args_.hidden) {
        snack(QStringLiteral("没有藏起来"));
        co_return;
    }
    // Hiding mutes too; the stamp keeps that own change from reading as an unmute elsewhere.
    hiddenMuteStamps_.insert(*key, now());
    const bool ok = co_await commitHiddenLink(args_.hidden, true, *key, [self, row](bool) -> QCoro::Task<void> {
        if (!self)
            throw StateError(kHiddenMuteUnboundText);
        co_await self->setMuted(row, true);
    });
    if (ok || !self)
        co_return;
    hiddenMuteStamps_.remove(*key);
    if (attached())
        snack(QStringLiteral("没有藏起来"));
}

QCoro::Task<bool> InboxPageState::confirmDeleteChat()
{
    if (!screen_.confirmDelete)
        co_return false;
    co_return co_await screen_.confirmDelete(deleteChatConfirmNotice(args_.offline, networkLink().sendHeld()));
}

void InboxPageState::armPendingHide(const ConversationSummary &row)
{
    pendingHideIds_.insert(row.id);
    if (const std::optional<QString> key = hiddenKeyOfRow(row))
        pendingHideKeys_.insert(row.id, *key);
}

// Takes back what armPendingHide marked, and the settled mark too, so a chat restored after a
// failed delete is no longer held as hidden.
void InboxPageState::clearPendingHide(qint64 id)
{
    pendingHideIds_.remove(id);
    pendingHideKeys_.remove(id);
    settledHideIds_.remove(id);
}

// The row leaves the list first, then the IM conversation is removed or queued, then the product
// server is told. A std::exception from the requests puts the row back.
QCoro::Task<void> InboxPageState::deleteConversation(ConversationSummary row)
{
    QPointer<InboxPageState> self(this);
    QList<ConversationSummary> current = conversationValues(rows());
    // The position comes from the current rows, as the list may have changed since the sheet
    // opened. A row that is no longer listed ends the delete; otherwise the index is kept for a
    // restore.
    qsizetype index = -1;
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (current.at(i).id == row.id) {
            index = i;
            break;
        }
    }
    if (index < 0)
        co_return;
    const ConversationSummary removed = current.takeAt(index);
    armPendingHide(removed);
    commitRows(current);
    emitUnreadSplit();
    if (screen_.nextFrame)
        co_await screen_.nextFrame();
    if (!self || !attached())
        co_return;

    // Copied into locals, because the queue bookkeeping after the server's answer runs even if the
    // page was destroyed during the request.
    const std::shared_ptr<NimReadPort> port = args_.reads->readPort();
    const std::shared_ptr<CoreClient> client = args_.client;
    const QString token = args_.account.token;
    const std::shared_ptr<ConvCloudDeleteQueue> queue = cloudDeletes();
    bool queued = false;
    bool failed = false;
    try {
        const std::shared_ptr<NimSession> nim = args_.nim;
        NimConversationIdLookup lookup;
        if (nim) {
            lookup = [nim](QString target, int type) {
                return nim->conversationIds().officialNimConversationId(std::move(target), type);
            };
        }
        const QString nimId = (co_await nimConversationIdForMark(removed, lookup)).value_or(QString()).trimmed();
        if (!self)
            co_return;
        if (!nimId.isEmpty()) {
            const bool online = !args_.offline && !networkLink().sendHeld();
            const UserCloudDelete result = co_await commitUserCloudDelete(
                [port, nimId](bool localOnly) -> QCoro::Task<void> {
                    if (!port)
                        throw StateError(QStringLiteral("删除失败"));
                    co_await port->deleteConversation(nimId, localOnly);
                },
                nimId, online, queue, services_.timers);
            if (!self)
                co_return;
            if (result == UserCloudDelete::Failed)
                throw StateError(QStringLiteral("删除失败"));
            queued = result == UserCloudDelete::Queued;
            // Ids below 1 skip the server step further down, so the queue is told here, with a
            // flag for whether the IM side has already removed the conversation.
            if (removed.id < 1 && queue)
                co_await queue->enqueue(nimId, result == UserCloudDelete::Removed);
        }
        if (removed.id > 0) {
            // A coroutine may not co_await inside a catch handler, so the exception is stored and
            // the queue is tidied after the block.
            std::exception_ptr coreFailure;
            try {
                co_await client->deleteConversation(token, removed.id);
            } catch (...) {
                coreFailure = std::current_exception();
            }
            if (coreFailure) {
                // The chat is about to return to the list, so its queued cloud delete must not
                // stay behind.
                if (queued && queue)
                    co_await queue->forget(nimId);
                std::rethrow_exception(coreFailure);
            }
            if (queued && queue)
                co_await queue->markCoreDone(nimId);
        }
        if (!self)
            co_return;
        // Reached only once the requests needed have succeeded or been queued. The mute stamp and
        // the hidden state then go with the chat.
        settledHideIds_.insert(removed.id);
        if (const std::optional<QString> key = hiddenKeyOfRow(removed)) {
            hiddenMuteStamps_.remove(*key);
            if (args_.hidden)
                args_.hidden->unhideLocal(*key);
        }
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed) {
        clearPendingHide(removed.id);
        if (!attached())
            co_return;
        QList<ConversationSummary> now = conversationValues(rows());
        // The list may have shrunk during the requests: a row taken from index 7 goes in at index
        // 5, the end, when five rows are left.
        now.insert(std::min(index, now.size()), removed);
        commitRows(now);
        emitUnreadSplit();
        snack(QStringLiteral("删除失败，已恢复该聊天"));
        co_return;
    }
    if (!attached())
        co_return;
    snack(queued ? QStringLiteral("已在本机删除；云端同步将在联网后完成") : QStringLiteral("已删除"));
    co_await reload(true);
}

} // namespace orvane
