/*
 * Keeps the list of incoming friend requests and the one opened for viewing, and talks to the core
 * client about both. load() fetches and sorts the list, then reports through changed() and the two
 * callbacks; decide() sends an accept or reject and then calls load() to pick up the new state.
 * Both are coroutines that may resume after the object is destroyed, so they check a QPointer
 * before touching members again.
 */
#include "desktop/panes/contacts/dsk_new_friends_controller.h"

#include "contacts/friend_request_rules.h"
#include "contacts/person_name_book.h"
#include "core/api/core_client.h"

#include <QPointer>
#include <algorithm>

namespace orvane {
namespace {

const QString kNewFriendsPending = QStringLiteral("pending");

} // namespace

DskNewFriendsController::DskNewFriendsController(DskNewFriendsInputs inputs, QObject *parent)
    : QObject(parent), inputs_(std::move(inputs))
{
}

QCoro::Task<void> DskNewFriendsController::load()
{
    QPointer<DskNewFriendsController> self(this);
    // The latest call owns the result: if load 1 is still waiting when load 2 starts, generation_
    // is 2 and load 1 drops its answer.
    const quint64 generation = ++generation_;
    const std::shared_ptr<CoreClient> core = inputs_.core;
    QList<FriendRequestItem> items;
    bool failed = !core;
    if (core) {
        try {
            // Only the first page: the pane shows the newest 50.
            auto request = core->friendRequestsList(inputs_.session.token, QStringLiteral("in"), 50, QString());
            items = (co_await std::move(request)).items;
        } catch (...) {
            failed = true;
        }
    }
    // A newer load (after a decision) wins over an older one still on its way.
    if (!self || generation != generation_)
        co_return;
    // A failure leaves items_ alone, so rows from an earlier load stay.
    if (failed) {
        loading_ = false;
        error_ = kLoadFailed;
        Q_EMIT changed();
        co_return;
    }
    std::sort(items.begin(), items.end(), compareFriendRequestsNewestFirst);
    items_ = std::move(items);
    loading_ = false;
    error_.reset();
    QList<qint64> pending;
    for (const FriendRequestItem &item : std::as_const(items_)) {
        if (item.status == kNewFriendsPending)
            pending.append(item.id);
    }
    Q_EMIT changed();
    if (inputs_.onPendingCount)
        inputs_.onPendingCount(int(pending.size()));
    if (inputs_.onPendingIds)
        inputs_.onPendingIds(pending);
}

void DskNewFriendsController::select(qint64 id)
{
    selectedId_ = id;
    drawerOpen_ = true;
    Q_EMIT changed();
}

// selectedId_ is kept; drawerOpen_ alone hides the card, and the early return spares listeners a
// needless changed().
void DskNewFriendsController::closeDrawer()
{
    if (!drawerOpen_)
        return;
    drawerOpen_ = false;
    Q_EMIT changed();
}

std::optional<FriendRequestItem> DskNewFriendsController::drawerItem() const
{
    if (!drawerOpen_ || !selectedId_)
        return std::nullopt;
    for (const FriendRequestItem &item : items_) {
        if (item.id == *selectedId_)
            return item;
    }
    return std::nullopt;
}

QCoro::Task<void> DskNewFriendsController::decide(bool accept)
{
    // A copy, not a reference into items_: a load that finishes during the wait replaces that
    // list.
    const std::optional<FriendRequestItem> item = drawerItem();
    if (busy_ || !item || item->status != kNewFriendsPending || !inputs_.core)
        co_return;
    // Set before the first suspension, so a second click returns at the check above.
    busy_ = true;
    Q_EMIT changed();
    QPointer<DskNewFriendsController> self(this);
    // Held locally so that the client outlives the wait even if this object does not.
    const std::shared_ptr<CoreClient> core = inputs_.core;
    const QString token = inputs_.session.token;
    bool failed = false;
    try {
        auto call = accept ? core->friendRequestAccept(token, item->id) : core->friendRequestReject(token, item->id);
        co_await std::move(call);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    busy_ = false;
    if (failed) {
        // The card stays open so that the user can try again.
        Q_EMIT changed();
        // Sent after changed(), when listeners have already seen busy_ cleared.
        Q_EMIT snack(kDecideFailed);
        co_return;
    }
    drawerOpen_ = false;
    Q_EMIT changed();
    // items_ is not edited here; the decided request gets its new status from the fresh list.
    co_await load();
}

QString DskNewFriendsController::nameOf(const FriendRequestItem &item) const
{
    return friendRequestChainName(item, inputs_.names ? *inputs_.names : PersonNameBook::instance());
}

QString DskNewFriendsController::cardNameOf(const FriendRequestItem &item) const
{
    const QString nickname = item.nickname.value_or(QString()).trimmed();
    return nickname.isEmpty() ? nameOf(item) : nickname;
}

QString DskNewFriendsController::stateText(const QString &status)
{
    if (status == kNewFriendsPending)
        return QStringLiteral("请求添加你为好友");
    if (status == QLatin1String("accepted"))
        return QStringLiteral("已通过");
    if (status == QLatin1String("rejected"))
        return QStringLiteral("已拒绝");
    return status;
}

} // namespace orvane

#include "moc_dsk_new_friends_controller.cpp"
