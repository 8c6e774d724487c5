/*
 * The part of the live home that ties it to the hidden-conversation controller. Binding hands the
 * controller's account binding two callbacks, one that mutes a conversation and one that rebuilds
 * the list; the rebuild asks hiddenRow() where a row belongs. Hiding runs through
 * commitHiddenLink() and the controller's mute, which can come back here as muteHidden().
 */
#include "desktop/live/dsk_live_home.h"

#include "im/hidden/hidden_account_binding.h"

#include "core/transport/errors.h"
#include "desktop/live/dsk_peer_key.h"
#include "im/hidden/hidden_controller.h"
#include "im/hidden/hidden_keys.h"
#include "im/read/nim_read_port.h"

namespace orvane {
namespace {

// Not a coroutine, as it has no co_ keyword: the error is thrown at the call itself, before a task
// exists.
QCoro::Task<void> dskHiddenHomeGone() { throw StateError(QStringLiteral("主窗已关闭")); }

// A row for a key whose conversation is not in the list: enough for the IM mute switch.
ConversationSummary dskRowOfHiddenKey(const QString &key)
{
    ConversationSummary row;
    // The prefix decides the kind and is cut off: "team:42" gives team id "42" after 5 characters,
    // "p2p:amy" gives account "amy" after 4.
    if (key.startsWith(QLatin1String("team:"))) {
        row.peer.convType = QStringLiteral("team");
        row.peer.teamId = key.mid(5);
    } else {
        row.peer.accid = key.mid(4);
    }
    return row;
}

} // namespace

void DskLiveHome::bindHidden()
{
    HiddenConversationController *controller = deps_.hidden;
    if (!controller)
        return;
    hidden_ = controller;
    const QPointer<DskLiveHome> self(this);
    hiddenBinding_ = std::make_unique<HiddenAccountBinding>(
        controller, args_.session.accid, args_.session.token,
        [self](QString key, bool muted) {
            return self && self->mounted() ? self->muteHidden(std::move(key), muted) : dskHiddenHomeGone();
        },
        [this] { rebuild(); });
}

void DskLiveHome::unbindHidden()
{
    // From here on hiddenRow() answers false and setConversationHidden() refuses, as both test
    // these members.
    hidden_.clear();
    hiddenBinding_.reset();
}

bool DskLiveHome::hiddenRow(const ConversationSummary &row) const
{
    return hiddenBinding_ && hiddenBinding_->hides(row);
}

QCoro::Task<void> DskLiveHome::muteHidden(QString hiddenKey, bool muted)
{
    // A copy, not a reference into rows_: the list can be replaced while the mute call is awaited,
    // and this is the state to put back.
    std::optional<ConversationSummary> listed;
    for (const DskRow &row : std::as_const(rows_)) {
        if (hiddenConversationKeyOf(*row) == hiddenKey) {
            listed = *row;
            break;
        }
    }
    const ConversationSummary row = listed ? *listed : dskRowOfHiddenKey(hiddenKey);
    const QString key = winPeerKey(row);
    if (listed)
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
    // The error is held until the old row is back in the list, then passed on.
    std::exception_ptr failure;
    try {
        QCoro::Task<bool> applying = dskApplyMute(row, muted, std::move(setMuted));
        applied = co_await std::move(applying);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!applied && listed && self)
        self->replace(key, row);
    if (failure)
        std::rethrow_exception(failure);
    // A plain false becomes an error too, so the caller learns of both kinds of failure the same
    // way.
    if (!applied)
        throw StateError(QStringLiteral("免打扰没有改成"));
}

QCoro::Task<bool> DskLiveHome::setConversationHidden(QString hiddenKey, bool hidden)
{
    // A local guarded copy, so neither the call nor its mute callback reads a member of a home
    // that has gone meanwhile.
    const QPointer<HiddenConversationController> controller = hidden_;
    if (!controller || !mounted())
        co_return false;
    QPointer<DskLiveHome> self(this);
    const bool done = co_await commitHiddenLink(controller.data(), hidden, hiddenKey, [controller, hiddenKey](bool on) {
        return controller ? controller->applyMute(hiddenKey, on) : dskHiddenHomeGone();
    });
    if (!done && self)
        self->showSnack(hidden ? kHideFailedText : kUnhideFailedText);
    co_return done;
}

} // namespace orvane
