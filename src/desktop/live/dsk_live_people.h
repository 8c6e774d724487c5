#pragma once

#include "core/records/friend_records.h"
#include "desktop/shell/dsk_boards_people.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

class DskLiveHome;

// The people behind the contacts pane and the person cards of the live home: the roster as
// persons, cards fetched from the product server, remarks saved during this run (shown at
// once, before the next load) and messaging a person. Results that arrive after the live
// home is gone or stopped change nothing.
class DskLivePeople final : public QObject
{
    Q_OBJECT
public:
    static inline const QString kNotSignedIn = QStringLiteral("没有登录");
    static inline const QString kOpenFailed = QStringLiteral("没有打开会话");

    explicit DskLivePeople(DskLiveHome &home, QObject *parent = nullptr);

    // Shows a short text to the user; none shows nothing.
    void setSnack(std::function<void(const QString &)> snack) { snack_ = std::move(snack); }

    // The roster of the last load, in roster order, with this run's remarks.
    QList<DskPerson> people() const;
    // The friend with this run's remark for its account, when one was saved.
    FriendInfo withRemark(const FriendInfo &person) const;
    // Fails with the server's failure, or kNotSignedIn without an account id; an empty text
    // clears the remark. Gives the stored remark.
    QCoro::Task<QString> saveRemark(DskPerson person, QString text);
    // The person's card with this run's remark; never fails.
    QCoro::Task<DskPerson> resolvePerson(DskPerson person);
    QCoro::Task<DskPerson> fetchPerson(DskPerson person);
    // The peer key of the person's conversation, opened on the server when no row has it;
    // none when it could not be opened. Never fails.
    QCoro::Task<std::optional<QString>> messagePerson(DskPerson person);

Q_SIGNALS:
    // A remark was saved: the boards change.
    void changed();

private:
    bool mounted() const;

    QPointer<DskLiveHome> home_;
    QHash<QString, QString> remarks_; // account id to the remark saved in this run
    std::function<void(const QString &)> snack_;
};

} // namespace orvane
