#pragma once

#include <QString>
#include <optional>

namespace orvane {

inline const QString kDefaultPersonName = QStringLiteral("用户");

// Whether a label only repeats the account id: equal after trimming, or both internal ids
// ("ov" and six or more digits) that differ only in letter case. Blank texts never match.
bool nameIsAccid(const QString &name, const QString &accid);

// The trimmed label, unless it is blank, the placeholder "用户" or the account id itself.
std::optional<QString> usablePersonLabel(const std::optional<QString> &label, const QString &accid);

// The one naming rule for people: the usable remark, else the usable name, else "用户".
QString personDisplayName(const QString &accid, const std::optional<QString> &name,
                          const std::optional<QString> &remark);

} // namespace orvane
