#pragma once

#include <QString>
#include <optional>

namespace orvane {

class PersonNameBook;

// What the signed-in user calls a person, or none: the given remark, else the remark the
// book keeps; then the given team nickname, the given nickname, the nickname the book keeps.
// Blanks, "用户" and the account id itself never count.
std::optional<QString> personChainLabel(const QString &accid, const std::optional<QString> &nickname,
                                        const std::optional<QString> &remark, const std::optional<QString> &teamNick,
                                        const PersonNameBook &book);
std::optional<QString> personChainLabel(const QString &accid, const std::optional<QString> &nickname = std::nullopt,
                                        const std::optional<QString> &remark = std::nullopt,
                                        const std::optional<QString> &teamNick = std::nullopt);

// personChainLabel, or "用户" when it finds nothing.
QString personChainName(const QString &accid, const std::optional<QString> &nickname,
                        const std::optional<QString> &remark, const std::optional<QString> &teamNick,
                        const PersonNameBook &book);
QString personChainName(const QString &accid, const std::optional<QString> &nickname = std::nullopt,
                        const std::optional<QString> &remark = std::nullopt,
                        const std::optional<QString> &teamNick = std::nullopt);

} // namespace orvane
