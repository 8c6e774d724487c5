/*
 * Runs the actions a user takes on conversation rows: pin, mute, delete, pop out, clear and
 * rename. Pin, mute and delete share one shape: the list changes at once, the slow work is
 * awaited, and a failure puts the old row back. Rows are matched by winPeerKey(), and a change
 * builds a new list, assigns it to rows_ and calls rebuild(). The home can be destroyed during an
 * await, so code that touches it afterwards tests a QPointer first, and mounted() too before it
 * changes or shows something.
 */
#include "desktop/live/dsk_live_home.h"

#include "core/api/core_client.h"
#include "core/transport/network_link.h"
#include "desktop/live/dsk_delete_conversation.h"
#include "desktop/live/dsk_peer_key.h"
#include "im/housekeeping/conv_cloud_delete_queue.h"
#include "im/read/chat_read_provider.h"
#include "im/read/nim_read_port.h"
#include "im/read/read_sync.h"
#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_session.h"

#include <QPointer>
#include <utility>

namespace orvane {

inline const QString kDskMuteFailedText = QStringLiteral("免打扰没有改成");

// Silent once the home is unmounted. The object itself must still exist, which is why late callers
// test their QPointer before calling.
void DskLiveHome::showSnack(const QString &text)
{
    if (mounted())
        Q_EMIT snack(text);
}

// Returns a copy, so the caller's row stays valid when an action swaps out rows_ during a later
// await.
std::optional<ConversationSummary> DskLiveHome::rowOf(const QString &key) const
{
    for (const DskRow &row : rows_)
        if (winPeerKey(*row) == key)
            return *row;
    return std::nullopt;
}

// Sorts again after the swap, since a changed field such as stickTop may move the row. Also serves
// as the undo step: stick() and mute() call it a second time with the untouched row.
void DskLiveHome::replace(const QString &key, ConversationSummary row)
{
    if (!mounted())
        return;
    rows_ = sortConversationRows(dskReplacePeerRow(rows_, shareConversationRow(std::move(row)), key));
    rebuild();
}

// Undoes dropPeerRows() for remove(), using the index the row had before it was dropped.
void DskLiveHome::restore(qsizetype index, DskRow row)
{
    if (!mounted())
        return;
    // The selection is not restored and the list is not sorted again.
    DskRows restored = rows_;
    // The list may have shrunk during the await, and inserting past the end is invalid: index 5 in
    // a list that now holds 3 rows becomes 3, the end.
    restored.insert(std::min(index, restored.size()), std::move(row));
    rows_ = std::move(restored);
    rebuild();
}

// Removes every row with this key, not just the first. If that conversation was selected,
// selectedKey_ and openedRow_ are cleared together, so later calls for the opened row find nothing
// to act on.
void DskLiveHome::dropPeerRows(const QString &key)
{
    DskRows kept;
    kept.reserve(rows_.size());
    for (const DskRow &row : std::as_const(rows_))
        if (winPeerKey(*row) != key)
            kept.append(row);
    rows_ = std::move(kept);
    if (selectedKey_ == key) {
        selectedKey_.reset();
        openedRow_.reset();
    }
    rebuild();
}

// An injected port wins over the provider's. The result may be null; mute() and remove() then
// leave their callback empty.
std::shared_ptr<NimReadPort> DskLiveHome::readPort() const
{
    if (deps_.readPort)
        return deps_.readPort;
    return args_.reads ? args_.reads->readPort() : nullptr;
}

DskNimIdSource DskLiveHome::nimIds() const
{
    if (deps_.nimIds)
        return deps_.nimIds;
    // The lookup holds the session by shared_ptr and captures nothing of this home, so the
    // returned source stays usable in a coroutine that outlives it. With no session the lookup is
    // passed on empty.
    const std::shared_ptr<NimSession> nim = args_.nim;
    NimConversationIdLookup lookup;
    if (nim) {
        lookup = [nim](QString target, int type) {
            return nim->conversationIds().officialNimConversationId(std::move(target), type);
        };
    }
    return [lookup](ConversationSummary row) { return nimConversationIdForMark(std::move(row), lookup); };
}

std::shared_ptr<ConvCloudDeleteQueue> DskLiveHome::cloudDeletes() const
{
    return deps_.cloudDeletes ? deps_.cloudDeletes() : activeConvCloudDeleteQueue();
}

// Either condition is enough: with args_.offline set, sends are held even while the link reports
// no hold.
bool DskLiveHome::sendHeld() const
{
    return args_.offline || networkLink().sendHeld();
}

QCoro::Task<void> DskLiveHome::onMenu(QString key, DskThreadMenu choice)
{
    // The choice toggles the state the row has now, not the one shown when the menu opened: a row
    // with muted true leads to mute(row, false).
    const std::optional<ConversationSummary> row = rowOf(key);
    if (!row || !mounted())
        co_return;
    switch (choice) {
    case DskThreadMenu::stick:
        co_await stick(*row, !row->stickTop);
        break;
    case DskThreadMenu::mute:
        co_await mute(*row, !row->muted);
        break;
    case DskThreadMenu::remove:
        co_await remove(*row);
        break;
    case DskThreadMenu::popout:
        if (const auto open = deps_.openWindow) {
            QCoro::Task<void> opening = open(QStringLiteral("chat:") + key, dskPeerTitle(row->peer, entryContext()));
            co_await std::move(opening);
        }
        break;
    }
}

// The row is taken by value because it serves twice: as the source of the changed copy and as the
// state to go back to on failure.
QCoro::Task<void> DskLiveHome::stick(ConversationSummary row, bool stickTop)
{
    const QString key = winPeerKey(row);
    replace(key, row.copyWith({.stickTop = stickTop}));
    QPointer<DskLiveHome> self(this);
    bool failed = false;
    try {
        QCoro::Task<void> applying =
            dskApplyStick(row, stickTop, args_.session.accid, args_.stickTop, nimIds(), readPort());
        co_await std::move(applying);
    } catch (...) {
        failed = true;
    }
    // No message: the row only shows as it was.
    if (failed && self)
        replace(key, row);
}

// Two kinds of failure end differently: a false result puts the row back silently, while an
// exception puts it back and also shows a message.
QCoro::Task<void> DskLiveHome::mute(ConversationSummary row, bool muted)
{
    const QString key = winPeerKey(row);
    replace(key, row.copyWith({.muted = muted}));
    QPointer<DskLiveHome> self(this);
    const std::shared_ptr<NimReadPort> port = readPort();
    DskMuteCall setMuted;
    if (port) {
        setMuted = [port](bool value, int type, QString peerId, bool team) {
            return port->setConversationMuted(value, type, std::move(peerId), team);
        };
    }
    bool applied = false;
    bool failed = false;
    try {
        QCoro::Task<bool> applying = dskApplyMute(row, muted, std::move(setMuted));
        applied = co_await std::move(applying);
    } catch (...) {
        failed = true;
    }
    if (!self || !mounted())
        co_return;
    if (!applied)
        replace(key, row);
    if (failed)
        showSnack(kDskMuteFailedText);
}

// The given row supplies just the key. The row that is deleted, and restored if need be, is the
// one rows_ holds now, which may be newer.
QCoro::Task<void> DskLiveHome::remove(ConversationSummary given)
{
    const QString key = winPeerKey(given);
    qsizetype index = -1;
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (winPeerKey(*rows_.at(i)) == key) {
            index = i;
            break;
        }
    }
    if (index < 0 || !mounted())
        co_return;
    // The row and its index must be taken before dropPeerRows(), as restore() needs both.
    const DskRow row = rows_.at(index);
    dropPeerRows(key);

    DskDeleteRequest request;
    request.row = *row;
    // The callbacks hold the port, the core client and a copy of the token themselves, so the
    // deletion can go on without reading this home.
    if (const std::shared_ptr<NimReadPort> port = readPort()) {
        request.imDelete = [port](QString nimId, bool localOnly) {
            return port->deleteConversation(std::move(nimId), localOnly);
        };
    }
    if (const std::shared_ptr<CoreClient> core = args_.core) {
        request.coreDelete = [core, token = args_.session.token](qint64 id) {
            return core->deleteConversation(token, id);
        };
    }
    request.nimIdSource = nimIds();
    request.online = !sendHeld();
    request.queue = cloudDeletes();
    request.timers = &timers_;

    QPointer<DskLiveHome> self(this);
    std::optional<DskDeleteResult> result;
    try {
        QCoro::Task<DskDeleteResult> deleting = dskDeleteConversation(std::move(request));
        result = co_await std::move(deleting);
    } catch (...) {
    }
    if (!self || !mounted())
        co_return;
    // No result means the deletion threw; that is handled like a reported failure.
    if (!result || result->outcome == UserCloudDelete::Failed) {
        restore(index, row);
        showSnack(kDskDeleteFailedText);
        co_return;
    }
    showSnack(result->deferred ? kDskDeleteDeferredText : kDskDeletedText);
}

QCoro::Task<void> DskLiveHome::muteOpened(bool muted)
{
    if (!openedRow_)
        co_return;
    // mute() receives its own copy, so openedRow_ may be reset while it waits. The wanted state
    // comes from the caller here instead of being toggled.
    co_await mute(*openedRow_, muted);
}

ChatClearServices DskLiveHome::clearServices() const
{
    ChatClearServices services;
    if (args_.nim)
        services.clearIm = clearYunxinHistoryWith(args_.nim->sdk());
    services.nimId = nimIds();
    services.queue = cloudDeletes();
    services.online = !sendHeld();
    services.timers = &timers_;
    services.clock = &clock_;
    return services;
}

// The key is worked out now and the home is tested at call time, so the callback may run after the
// home is gone and then does nothing.
std::function<void()> DskLiveHome::clearedCallback(const ConversationSummary &row)
{
    const QPointer<DskLiveHome> self(this);
    return [self, key = winPeerKey(row)] {
        if (self && self->mounted())
            self->dropPeerRows(key);
    };
}

QCoro::Task<void> DskLiveHome::clearOpened()
{
    const auto clear = deps_.clearConversationHistory;
    if (!openedRow_ || !clear || !mounted())
        co_return;
    // Copied because the cleared callback can reset openedRow_ through dropPeerRows() while the
    // clearing still runs.
    const ConversationSummary row = *openedRow_;
    const QPointer<DskLiveHome> self(this);
    DskClearHistoryCall call;
    call.row = row;
    call.core = args_.core;
    call.readPort = readPort();
    call.session = args_.session;
    call.snack = [self](const QString &text) {
        if (self)
            self->showSnack(text);
    };
    call.cleared = clearedCallback(row);
    call.services = clearServices();
    QCoro::Task<void> clearing = clear(std::move(call));
    co_await std::move(clearing);
}

// Renames without sorting, so rows keep their places. openedRow_ has to change along with rows_,
// or later actions on the opened conversation would carry the old name.
void DskLiveHome::applyOpenedTeamName(QString name)
{
    if (!mounted() || !openedRow_)
        return;
    PeerInfo peer = openedRow_->peer;
    peer.name = name;
    const QString key = winPeerKey(*openedRow_);
    const DskRow renamed = shareConversationRow(openedRow_->copyWith({.peer = peer}));
    DskRows updated = rows_;
    for (DskRow &row : updated)
        if (winPeerKey(*row) == key)
            row = renamed;
    rows_ = std::move(updated);
    openedRow_ = *renamed;
    rebuild();
}

} // namespace orvane
