#pragma once

#include "contacts/friend_request_groups.h"
#include "core/records/auth_records.h"
#include "core/records/friend_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class Clock;
class CoreClient;
class FriendsBadge;

// Whether a request's sender can be opened as a person: 2 to 64 letters and digits.
bool isOvixPeerAccid(const QString &accid);

// Told the ids of the pending requests after every load of the requests page: they count as
// seen.
using FriendRequestsMarkRead = std::function<void(const QList<qint64> &pendingIds)>;

// The phone layout's read marks: the ids are marked read on the friends badge, which then
// counts again over the client.
FriendRequestsMarkRead friendsBadgeMarkRead(FriendsBadge &badge, std::shared_ptr<CoreClient> client, QString token);

// The requests the user received ("新的朋友"): one page of them, newest first, their pending
// ones counted as seen after every load, and the answer to one of them. An answer in flight
// holds its request: a second accept or reject of it sends nothing. Answers that arrive after
// it is gone, or after a newer load started, change nothing.
class FriendRequestsState final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 50;
    static inline const QString kAccepted = QStringLiteral("已同意");
    static inline const QString kRejected = QStringLiteral("已拒绝");

    // markRead: none marks the pending ids read on the process-wide friends badge.
    FriendRequestsState(std::shared_ptr<CoreClient> client, SessionInfo session, FriendRequestsMarkRead markRead = {},
                        const Clock *clock = nullptr, QObject *parent = nullptr);

    // Reads the received requests again; the list is empty while it runs.
    QCoro::Task<void> load();
    // Accepts or rejects the request, then loads again and says so; nothing while an answer
    // to it runs. A failure is said and the list stays.
    QCoro::Task<void> answer(qint64 id, bool accept);

    bool loading() const { return loading_; }
    const std::optional<QString> &error() const { return error_; }
    const QList<FriendRequestItem> &items() const { return items_; }
    // The periods of the list as of now on the local calendar.
    QList<FriendRequestTimeSection> sections() const;
    // The newest pending request, shown above the list.
    std::optional<FriendRequestItem> banner() const;
    // An answer to the request is on its way; true when it accepts.
    bool answering(qint64 id) const { return answering_.contains(id); }
    bool accepting(qint64 id) const { return answering_.value(id, false); }

Q_SIGNALS:
    void changed();
    void snack(const QString &text);

private:
    std::shared_ptr<CoreClient> client_;
    SessionInfo session_;
    FriendRequestsMarkRead markRead_;
    const Clock &clock_;
    QList<FriendRequestItem> items_;
    bool loading_ = true;
    std::optional<QString> error_;
    QHash<qint64, bool> answering_; // request id → accepts
    quint64 generation_ = 0;
};

} // namespace orvane
