#pragma once

#include "contacts/contact_index.h"
#include "contacts/friends_badge.h"
#include "core/records/auth_records.h"
#include "core/records/friend_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
class PersonNameBook;

using FriendSection = ContactSection<FriendInfo>;

// What the contacts directory uses of the process; tests hand in their own.
struct ContactsDeps
{
    FriendsBadge *badge = nullptr;      // the process's badge when none
    PersonNameBook *names = nullptr;    // the process's name book when none
    std::function<QString()> collation; // the application's language choice when none
    // The IM events that make the directory read itself again; none: it reads on its own cues only.
    FriendEventSubscriber subscribeEvents;
};

// The user's friends in letter sections, as the contacts directory shows them. Every read
// replaces the whole list; when reads overlap, only the latest started one changes what is
// shown. A complete list also goes to the name book, as long as the session it was read for is
// the book's.
class ContactsState final : public QObject
{
    Q_OBJECT

public:
    enum class Body { loading, failed, empty, list };

    ContactsState(std::shared_ptr<CoreClient> client, SessionInfo session, ContactsDeps deps = {},
                  QObject *parent = nullptr);
    ~ContactsState() override;

    // The first read, the badge's refresh and the IM events; `active` as the host first says.
    void start(bool active);
    // Reads every friend again. A quiet read keeps the shown list while it runs, and a failed
    // quiet read keeps it too.
    QCoro::Task<void> reload(bool quiet = false);
    // The host shows the directory or another face: coming back reads quietly and refreshes the
    // friend-request badge.
    void setActive(bool active);
    bool active() const { return active_; }

    const QList<FriendInfo> &friends() const { return friends_; }
    const QList<FriendSection> &sections() const { return sections_; }
    bool loading() const { return loading_; }
    const std::optional<QString> &error() const { return error_; }
    Body body() const;
    // The index bar's letters: "★" first when there are starred friends.
    QStringList indexLetters() const;
    bool hasSection(const QString &letter) const;
    // "zh" or "en", as the language choice says now.
    QString collation() const;
    const std::shared_ptr<CoreClient> &client() const { return client_; }
    const SessionInfo &session() const { return session_; }
    FriendsBadge *badge() const { return badge_; }

Q_SIGNALS:
    void changed();
    // Something about the friends changed elsewhere; the directory reads itself again.
    void friendChanged();

private:
    void subscribeEvents();
    void refreshBadge();

    std::shared_ptr<CoreClient> client_;
    SessionInfo session_;
    QPointer<FriendsBadge> badge_;
    PersonNameBook *names_;
    std::function<QString()> collation_;
    FriendEventSubscriber subscribe_;
    QList<QMetaObject::Connection> eventLinks_;
    QList<FriendInfo> friends_;
    QList<FriendSection> sections_;
    bool loading_ = true;
    std::optional<QString> error_;
    bool active_ = false;
    quint64 generation_ = 0;
    // The newest read that gave the name book its list; shared with reads still running, which
    // may end after the directory is gone.
    std::shared_ptr<quint64> namedUpTo_ = std::make_shared<quint64>(0);
};

} // namespace orvane
