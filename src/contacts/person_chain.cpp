#include "contacts/person_chain.h"

#include "contacts/person_name_book.h"
#include "core/records/person_names.h"

namespace orvane {

std::optional<QString> personChainLabel(const QString &accid, const std::optional<QString> &nickname,
                                        const std::optional<QString> &remark, const std::optional<QString> &teamNick,
                                        const PersonNameBook &book)
{
    // A remark the user gave wins over every name the person chose.
    for (const std::optional<QString> &candidate :
         {remark, book.remarkOf(accid), teamNick, nickname, book.nicknameOf(accid)})
        if (auto usable = usablePersonLabel(candidate, accid))
            return usable;
    return std::nullopt;
}

std::optional<QString> personChainLabel(const QString &accid, const std::optional<QString> &nickname,
                                        const std::optional<QString> &remark, const std::optional<QString> &teamNick)
{
    return personChainLabel(accid, nickname, remark, teamNick, PersonNameBook::instance());
}

QString personChainName(const QString &accid, const std::optional<QString> &nickname,
                        const std::optional<QString> &remark, const std::optional<QString> &teamNick,
                        const PersonNameBook &book)
{
    return personChainLabel(accid, nickname, remark, teamNick, book).value_or(kDefaultPersonName);
}

QString personChainName(const QString &accid, const std::optional<QString> &nickname,
                        const std::optional<QString> &remark, const std::optional<QString> &teamNick)
{
    return personChainName(accid, nickname, remark, teamNick, PersonNameBook::instance());
}

} // namespace orvane
