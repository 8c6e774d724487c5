/*
 * Loads the friends a picker offers and works out what it should draw. load() fills friends_,
 * shown() derives the rows from it on each call, and body() chooses between spinner, failure, list
 * and empty text. The selection travels in a circle: click() leaves args_.selected alone and
 * reports a new one through the callback, and the page hands it back through setSelected(). The
 * setters emit stateChanged only for a real change.
 */
#include "friends/contact_multi_picker_state.h"

#include "core/api/core_client.h"
#include "friends/friend_picker_state.h"

#include <QPointer>
#include <QSet>

namespace orvane {

ContactMultiPickerState::ContactMultiPickerState(ContactMultiPickerArgs args, QObject *parent)
    : QObject(parent), args_(std::move(args))
{
}

QCoro::Task<void> ContactMultiPickerState::load()
{
    QPointer<ContactMultiPickerState> self(this);
    // Each load takes a new number, and an answer whose number is no longer current is dropped. Of
    // two overlapping loads only the later one counts, in whatever order they finish.
    const quint64 generation = ++generation_;
    loading_ = true;
    error_.reset();
    Q_EMIT stateChanged();
    QList<FriendInfo> friends;
    bool failed = false;
    try {
        // No collation: the embedding page shows the friends in the server's order.
        friends = co_await readPickerFriends(args_.client, args_.session.token, QString());
    } catch (...) {
        failed = true;
    }
    if (!self || self->generation_ != generation)
        co_return;
    // A failed read keeps the friends an earlier read gave.
    if (failed)
        self->error_ = kLoadFailed;
    else
        self->friends_ = std::move(friends);
    self->loading_ = false;
    Q_EMIT self->stateChanged();
}

void ContactMultiPickerState::setSelected(const QStringList &selected)
{
    if (selected == args_.selected)
        return;
    args_.selected = selected;
    Q_EMIT stateChanged();
}

void ContactMultiPickerState::setEnabled(bool enabled)
{
    if (enabled == args_.enabled)
        return;
    args_.enabled = enabled;
    Q_EMIT stateChanged();
}

void ContactMultiPickerState::setFilter(const QString &text)
{
    if (text == filter_)
        return;
    filter_ = text;
    Q_EMIT stateChanged();
}

void ContactMultiPickerState::click(const QString &accid)
{
    if (!args_.enabled || accid.trimmed().isEmpty())
        return;
    QStringList next = args_.selected;
    // removeAll() returns how many it removed, and zero means the account was not selected. From
    // [a, b], a click on a gives [b] and a click on c gives [a, b, c].
    if (!next.removeAll(accid))
        next.append(accid);
    QList<FriendInfo> picked;
    for (const QString &id : std::as_const(next)) {
        for (const FriendInfo &person : std::as_const(friends_)) {
            if (person.accid == id) {
                picked.append(person);
                break;
            }
        }
    }
    if (args_.changed)
        args_.changed(picked);
}

QList<FriendInfo> ContactMultiPickerState::shown() const
{
    const QString needle = filter_.trimmed().toLower();
    const QString self = args_.session.accid.trimmed();
    QSet<QString> seen;
    QList<FriendInfo> shown;
    for (const FriendInfo &person : friends_) {
        const QString accid = person.accid.trimmed();
        if (accid.isEmpty() || accid == self || seen.contains(accid))
            continue;
        // The id is marked before the filter runs, so the first record of an account decides: a
        // later duplicate stays hidden even if only its name matches.
        seen.insert(accid);
        if (!needle.isEmpty() && !person.displayName().toLower().contains(needle) && !accid.toLower().contains(needle))
            continue;
        shown.append(person);
    }
    return shown;
}

ContactMultiPickerState::Body ContactMultiPickerState::body() const
{
    if (loading_)
        return Body::loading;
    // A failed reload with friends from an earlier load still shows the list; error() keeps the
    // text.
    if (error_ && friends_.isEmpty())
        return Body::failed;
    return shown().isEmpty() ? Body::empty : Body::list;
}

QString ContactMultiPickerState::emptyText() const
{
    return filter_.trimmed().isEmpty() ? QStringLiteral("没有可邀请的联络人") : QStringLiteral("没有匹配的联络人");
}

} // namespace orvane

#include "moc_contact_multi_picker_state.cpp"
