#include "contacts/friend_request_rules.h"

#include "contacts/person_name_book.h"
#include "core/records/friend_records.h"
#include "core/records/person_names.h"

namespace orvane {

bool compareFriendRequestsNewestFirst(const FriendRequestItem &a, const FriendRequestItem &b)
{
    if (a.createdAt != b.createdAt)
        return a.createdAt > b.createdAt;
    return a.id > b.id;
}

QString friendRequestChainName(const QString &accid, const std::optional<QString> &email,
                               const std::optional<QString> &nickname, const std::optional<QString> &remark,
                               const PersonNameBook &book)
{
    const auto usable = [&accid](const std::optional<QString> &label) { return usablePersonLabel(label, accid); };
    if (const auto given = usable(remark))
        return *given;
    if (const auto stored = usable(book.remarkOf(accid)))
        return *stored;
    if (const auto name = usable(nickname))
        return *name;
    if (const auto stored = usable(book.nicknameOf(accid)))
        return *stored;
    const QString mail = email.value_or(QString()).trimmed();
    if (!mail.isEmpty() && !nameIsAccid(mail, accid))
        return mail;
    return kDefaultPersonName;
}

QString friendRequestChainName(const FriendRequestItem &item, const PersonNameBook &book)
{
    return friendRequestChainName(item.fromAccid, item.email, item.nickname, item.remark, book);
}

} // namespace orvane
